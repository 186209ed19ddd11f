#pragma once

#include "common/Identity.h"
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

// What the wizard's pages gathered for a new account.
struct NewAccount
{
    IdentityKind kind = IdentityKind::Merchant;
    QString phone;       // stored form, "+964" and the national number
    QString phoneProof;  // what the check of the phone's one-time code answered
    QString email;       // the login e-mail of that phone
    QString password;    // trimmed
    QString displayName; // trimmed
    QString city;        // one of the governorates
    QString district;    // trimmed
    std::optional<QByteArray> photo;
};

// The profile row written at sign-up (`users_full_profile` or `Customer_full_profile`); entries
// without a value are left out. A portal customer starts as "ذكر", which the profile form changes.
RowMap signUpProfileRow(const NewAccount& account, const QString& userId, const QDateTime& localNow);
// The `user_settings` row with every rule and home-page switch off.
RowMap defaultUserSettingsRow(const QString& userId);

// Creates the authentication account, the profile row and, for a merchant, the settings row, and
// answers the new user's id. An earlier attempt may have stopped after the authentication account was made
// (a failed insert): the phone's e-mail is then taken, so a sign-up with the same e-mail and
// password signs in to that account instead and adds whichever row is still missing, rather
// than locking the phone out for good.
QCoro::Task<Result<QString>> registerAccount(AppContext& context, NewAccount account);

// Signs the new account in (when the sign-up did not already), checks its profile and stores the
// identity of its kind. Answers the user id. When the profile is missing the session is closed
// again, so no account is left signed in without the identity the start-up reads.
QCoro::Task<Result<QString>> signInNewAccount(AppContext& context, IdentityKind kind, QString email,
                                              QString password);

} // namespace velto::app
