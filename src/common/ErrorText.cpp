/*
 * Logs an error in full and picks the one Arabic sentence the merchant reads for it. The order of
 * the tests matters: an Arabic message wins over the text of its code, and the general sentence is
 * left for what no test matched.
 */
#include "common/ErrorText.h"

#include "backend/ErrorCodes.h"
#include "core/Diagnostics.h"

namespace velto {

namespace {

bool isArabic(const QString& text)
{
    // One Arabic letter is enough, so a mixed text passes as well; digits and punctuation alone do
    // not.
    for (const QChar c : text)
        if (c.script() == QChar::Script_Arabic && c.isLetter())
            return true;
    return false;
}

} // namespace

QString errorDescription(const Error& error)
{
    // Logged before any return, because the details never reach the returned text.
    diag::log(
        QStringLiteral("⚠️ ") + error.toString() +
        (error.details.isEmpty() ? QString() : QStringLiteral(" (") + error.details + QLatin1Char(')')));
    if (isArabic(error.message))
        return error.message;
    if (error.code == errc::Network)
        return QStringLiteral("لا يوجد اتصال بالإنترنت");
    if (error.code == errc::Timeout)
        return QStringLiteral("انتهت مهلة الاتصال، تحقق من الإنترنت وحاول مرة أخرى");
    if (error.code == errc::Unauthorized)
        return QStringLiteral("المستخدم غير مسجل دخول");
    if (error.code == errc::PermissionDenied)
        return QStringLiteral("لا تملك صلاحية لهذا الإجراء");
    if (isTooManyAttempts(error))
        return tooManyAttemptsText();
    return QStringLiteral("تعذر إتمام العملية، يرجى المحاولة مرة أخرى");
}

bool isTooManyAttempts(const Error& error)
{
    return error.code == errc::TooManyAttempts || error.code == errc::RateLimited;
}

QString tooManyAttemptsText()
{
    return QStringLiteral("محاولات كثيرة، حاول مرة أخرى بعد قليل");
}

} // namespace velto
