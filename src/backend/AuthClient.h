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
    // A delegate's session: the delegate it was opened for (`user` is the delegate's merchant).
    // Empty for any other session.
    QString delegateId;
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
    // A delegate of the signed-in merchant signs in on the merchant's device, by its user name and
    // password: the merchant's session ends here and the delegate's takes its place, and may do a
    // delegate's work only. A name and password of no active delegate of the merchant are refused
    // ("invalid_credentials"), and so is a device without a merchant's session
    // ("session_not_found").
    virtual QCoro::Task<Result<AuthSession>> signInDelegate(const QString& username,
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
