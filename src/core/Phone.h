#pragma once

#include <QString>

#include <optional>

namespace velto {

// Iraqi mobile numbers: national (10 digits starting with 7), stored ("+964" + national),
// display ("0" + national) and the login e-mail ("964" + national + "@" + domain).

QString normalizeIraqiPhone(const QString& text);
std::optional<QString> toStoredIraqiPhone(const QString& text);
QString withCountryCode(const QString& fieldText);
QString phoneForDisplay(const QString& phone);
QString phoneToLoginEmail(const QString& phone, const QString& loginEmailDomain);

// The phone rules: a message, or nothing when the text passes.
std::optional<QString> loginPhoneRule(const QString& text);
std::optional<QString> signUpPhoneRule(const QString& text);
std::optional<QString> profilePhoneRule(const QString& text);

} // namespace velto
