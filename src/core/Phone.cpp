/*
 * Recognises Iraqi mobile numbers by length and leading digits and rewrites them between their
 * forms. Normalising and storing first drop everything but ASCII digits, so spacing and
 * punctuation do not change their result. The login and sign-up rules instead judge the trimmed
 * text as typed, and the profile rule asks toStoredIraqiPhone itself.
 */
#include "core/Phone.h"

#include "core/NumberText.h"

#include <QRegularExpression>

namespace velto {

namespace {

// Phone texts may carry spaces, dashes, brackets or a "+"; only the digits count.
using numbertext::asciiDigits;

// Thirteen digits are 964 plus ten national ones, whose first is the 7 in the prefix.
bool isInternational(const QString& digits)
{
    return digits.size() == 13 && digits.startsWith(QLatin1String("9647"));
}

bool isZeroNational(const QString& digits)
{
    return digits.size() == 11 && digits.startsWith(QLatin1String("07"));
}

} // namespace

// Both known prefixes are cut: 9647701234567 and 07701234567 give 7701234567. Digits of another
// shape come back unchanged, so the result is no proof of a valid number.
QString normalizeIraqiPhone(const QString& text)
{
    const QString digits = asciiDigits(text);
    if (isInternational(digits))
        return digits.mid(3);
    if (isZeroNational(digits))
        return digits.mid(1);
    return digits;
}

std::optional<QString> toStoredIraqiPhone(const QString& text)
{
    const QString digits = asciiDigits(text);
    if (isInternational(digits))
        return QLatin1Char('+') + digits;
    if (isZeroNational(digits))
        return QLatin1String("+964") + digits.mid(1);
    if (digits.size() == 10 && digits.startsWith(QLatin1Char('7')))
        return QLatin1String("+964") + digits;
    return std::nullopt;
}

QString withCountryCode(const QString& fieldText)
{
    // The field must hold the national part alone; a leading 0 or country code would stay in the
    // result.
    return QLatin1String("+964") + fieldText.trimmed();
}

QString phoneForDisplay(const QString& phone)
{
    if (phone.startsWith(QLatin1String("+964")))
        return QLatin1Char('0') + phone.mid(4);
    return phone;
}

QString phoneToLoginEmail(const QString& phone, const QString& loginEmailDomain)
{
    QString local = phone;
    local.remove(QLatin1Char('+'));
    return local + QLatin1Char('@') + loginEmailDomain;
}

std::optional<QString> loginPhoneRule(const QString& text)
{
    // [0-9] rather than \d: QRegularExpression's \d also takes Arabic-Indic digits.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:7[0-9]{9}|07[0-9]{9}|9647[0-9]{9}|\\+9647[0-9]{9})$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("أدخل رقم الهاتف");
    if (!pattern.match(trimmed).hasMatch())
        return QStringLiteral("أدخل رقم هاتف عراقي صالح");
    return std::nullopt;
}

std::optional<QString> signUpPhoneRule(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The length test comes first because front() needs a non-empty string.
    if (trimmed.size() != 10)
        return QStringLiteral("الرقم يجب أن يكون 10 خانات");
    if (trimmed.front() != QLatin1Char('7'))
        return QStringLiteral("يجب أن يبدأ بـ 7");
    return std::nullopt;
}

std::optional<QString> profilePhoneRule(const QString& text)
{
    if (!toStoredIraqiPhone(text))
        return QStringLiteral("رقم الهاتف غير صالح. اكتب 10 خانات تبدأ بـ 7.");
    return std::nullopt;
}

} // namespace velto
