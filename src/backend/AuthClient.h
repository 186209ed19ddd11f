#pragma once

#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace velto {

struct AuthUser
{
    QString id;
    QString email;
    QString createdAt;
};

struct AuthSession
{
    QString accessToken;
    QString refreshToken;
    qint64 expiresAt = 0; // seconds since the Unix epoch
    AuthUser user;
};

// The accounts of the data backend and the session of the signed-in user on this device.
class AuthClient : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Creates the account and answers the new user at once, signed in (no confirmation step).
    // Accounts are phones': `phoneProof` is what the verify of the phone's one-time code answered,
    // which the sign-up claims (one proof, one account), or "phone_not_verified".
    virtual QCoro::Task<Result<AuthUser>> signUp(const QString& email, const QString& password,
                                                 const QString& phoneProof) = 0;
    // After repeated wrong passwords the account refuses every sign-in for a while, the right
    // password too ("too_many_attempts").
    virtual QCoro::Task<Result<AuthSession>> signInWithPassword(const QString& email,
                                                                const QString& password) = 0;
    virtual QCoro::Task<Status> signOut() = 0;
    // Changes the signed-in user's password, for the holder of the current one: a wrong current
    // password is refused ("invalid_credentials") and changes nothing, and counts as a wrong
    // sign-in of the account.
    virtual QCoro::Task<Result<AuthUser>> updatePassword(const QString& currentPassword,
                                                         const QString& newPassword) = 0;
    virtual std::optional<AuthUser> currentUser() const = 0;
    virtual std::optional<AuthSession> currentSession() const = 0;

Q_SIGNALS:
    void authStateChanged();
};

} // namespace velto
