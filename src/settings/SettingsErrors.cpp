/*
 * Compares the error's code with three known causes, each with its own sentence; every other code
 * falls through to a general could-not-save, try-again text.
 */
#include "settings/SettingsErrors.h"

#include "backend/ErrorCodes.h"

namespace velto::settings {

QString writeFailureText(const Error& error)
{
    if (error.code == errc::Network)
        return QStringLiteral("لا يوجد اتصال بالإنترنت");
    if (error.code == errc::Unauthorized)
        return QStringLiteral("المستخدم غير مسجل دخول");
    if (error.code == errc::PermissionDenied)
        return QStringLiteral("لا تملك صلاحية على هذه البيانات");
    return QStringLiteral("تعذر الحفظ، يرجى المحاولة مرة أخرى");
}

} // namespace velto::settings
