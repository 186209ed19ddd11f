#pragma once

#include "core/Result.h"
#include "core/RowMap.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::app {

// What the wizard's pages gathered for a new merchant.
struct NewMerchant
{
    QString phone;       // stored form, "+964" and the national number
    QString email;       // the login e-mail of that phone
    QString password;    // trimmed
    QString displayName; // trimmed
    QString city;        // one of the governorates
    QString district;    // trimmed
    std::optional<QByteArray> photo;
};

// The `users_full_profile` row written at sign-up; entries without a value are left out.
RowMap merchantProfileRow(const NewMerchant& merchant, const QString& userId, const QDateTime& localNow);
// The `user_settings` row with every rule and home-page switch off.
RowMap defaultUserSettingsRow(const QString& userId);

// Creates the authentication account, the profile row and the settings row, and answers the
// new user's id. An earlier attempt may have stopped after the authentication account was made
// (a failed insert): the phone's e-mail is then taken, so a sign-up with the same e-mail and
// password signs in to that account instead and adds whichever row is still missing, rather
// than locking the phone out for good.
QCoro::Task<Result<QString>> registerMerchant(AppContext& context, NewMerchant merchant);

// Signs the new merchant in (when the sign-up did not already), checks the merchant profile and
// stores the identity. Answers the user id.
QCoro::Task<Result<QString>> signInNewMerchant(AppContext& context, QString email, QString password);

} // namespace velto::app
