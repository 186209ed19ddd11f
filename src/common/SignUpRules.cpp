/*
 * Checks sign-up input without keeping any state: each field rule returns a message to show, or
 * nothing when the value passes. The password rule and its live checklist share the same two
 * character patterns but not the same text, as one trims and the other does not. The last two
 * functions turn a moving page position into a page number and a current dot.
 */
#include "common/SignUpRules.h"

#include <QRegularExpression>

#include <cmath>

namespace velto {

namespace {

// A Latin capital, or an Arabic letter from ALEF WITH HAMZA ABOVE (U+0623) to YEH (U+064A).
const QRegularExpression& capitalPattern()
{
    // Used with contains(), so one matching character anywhere is enough. ALEF WITH MADDA ABOVE
    // (U+0622) lies just below the range and does not count.
    static const QRegularExpression re(QStringLiteral("[A-Z\u0623-\u064A]"));
    return re;
}

// ASCII digits only: \d would also accept the Arabic-Indic digits.
const QRegularExpression& digitPattern()
{
    static const QRegularExpression re(QStringLiteral("[0-9]"));
    return re;
}

} // namespace

const QStringList& governorates()
{
    static const QStringList list{
        QStringLiteral("بغداد"),  QStringLiteral("البصرة"),     QStringLiteral("نينوى"),
        QStringLiteral("أربيل"),  QStringLiteral("السليمانية"), QStringLiteral("النجف"),
        QStringLiteral("كربلاء"), QStringLiteral("الأنبار"),    QStringLiteral("بابل"),
        QStringLiteral("ديالى"),  QStringLiteral("ذي قار"),     QStringLiteral("كركوك"),
        QStringLiteral("المثنى"), QStringLiteral("ميسان"),      QStringLiteral("صلاح الدين"),
        QStringLiteral("واسط"),   QStringLiteral("دهوك"),       QStringLiteral("القادسية"),
    };
    return list;
}

std::optional<QString> validateNewPassword(const QString& password)
{
    const QString text = password.trimmed();
    // The tests run in order and the first failure gives the message. A blank followed by
    // "Abc1234" has 8 characters as typed, so the checklist marks the length as met, but 7 after
    // trimming, so it is refused here.
    if (text.size() < 8)
        return QStringLiteral("يجب أن تكون 8 أحرف على الأقل");
    if (!text.contains(capitalPattern()))
        return QStringLiteral("يفضل احتواءها على حرف كبير");
    if (!text.contains(digitPattern()))
        return QStringLiteral("يفضل احتواءها على رقم");
    return std::nullopt;
}

PasswordRulesState passwordRulesState(const QString& typed)
{
    return PasswordRulesState{typed.size() >= 8, typed.contains(digitPattern()),
                              typed.contains(capitalPattern())};
}

std::optional<QString> signUpNameRule(const QString& name)
{
    if (name.trimmed().size() < 3)
        return QStringLiteral("اكتب اسمك الكامل");
    return std::nullopt;
}

std::optional<QString> signUpGovernorateRule(const std::optional<QString>& governorate)
{
    if (!governorate || governorate->isEmpty())
        return QStringLiteral("اختر محافظتك");
    return std::nullopt;
}

std::optional<QString> signUpDistrictRule(const QString& district)
{
    if (district.trimmed().isEmpty())
        return QStringLiteral("اكتب منطقتك");
    return std::nullopt;
}

std::optional<QString> otpCodeRule(const QString& code)
{
    if (code.size() != 6)
        return QStringLiteral("أدخل 6 خانات");
    return std::nullopt;
}

int signUpPageAt(double position)
{
    // Halves round away from zero: 1.4 gives page 1 and 1.5 gives page 2.
    return int(std::lround(position));
}

bool isCurrentSignUpDot(int index, double position)
{
    // The strict comparison keeps two neighbouring dots from being current at once.
    return std::abs(double(index) - position) < 0.5;
}

} // namespace velto
