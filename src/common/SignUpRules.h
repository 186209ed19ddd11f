#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velto {

// The building blocks shared by the merchant's and the portal's sign-up: the governorate list,
// the new-password rule and its checklist, and the rules of the wizard's fields.

// The 18 governorates, in the order the drop-downs offer them.
const QStringList& governorates();

// The new-password rule, on the text trimmed at both ends: at least 8 characters, a Latin
// capital or an Arabic letter, a digit. A message, or nothing when the password is accepted.
std::optional<QString> validateNewPassword(const QString& password);

// The three chips of the checklist, tested on the text exactly as typed (not trimmed), so
// blanks at the ends count towards the length.
struct PasswordRulesState
{
    bool longEnough = false; // "8 أحرف او ارقام على الأقل"
    bool hasDigit = false;   // "تحتوي على رقم"
    bool hasCapital = false; // "تحتوي على حرف كبير"
    bool operator==(const PasswordRulesState&) const = default;
};
PasswordRulesState passwordRulesState(const QString& typed);

// The chips' labels, in the checklist's order.
inline constexpr const char* kPasswordRuleLongEnough = "8 أحرف او ارقام على الأقل";
inline constexpr const char* kPasswordRuleDigit = "تحتوي على رقم";
inline constexpr const char* kPasswordRuleCapital = "تحتوي على حرف كبير";

// Field rules of the wizard's pages.
std::optional<QString> signUpNameRule(const QString& name);
std::optional<QString> signUpGovernorateRule(const std::optional<QString>& governorate);
std::optional<QString> signUpDistrictRule(const QString& district);
std::optional<QString> otpCodeRule(const QString& code);

// The wizard's pages: phone and password, the code, the personal data.
inline constexpr int kSignUpPageCount = 3;

// The current page while the page view moves: its position rounded to a whole number.
int signUpPageAt(double position);
// Whether dot `index` of the step indicator is the current one at `position`.
bool isCurrentSignUpDot(int index, double position);

} // namespace velto
