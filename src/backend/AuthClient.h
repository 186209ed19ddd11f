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
    virtual QCoro::Task<Result<AuthUser>> signUp(const QString& email, const QString& password) = 0;
    virtual QCoro::Task<Result<AuthSession>> signInWithPassword(const QString& email,
                                                                const QString& password) = 0;
    virtual QCoro::Task<Status> signOut() = 0;
    // Changes the signed-in user's password.
    virtual QCoro::Task<Result<AuthUser>> updatePassword(const QString& newPassword) = 0;
    virtual std::optional<AuthUser> currentUser() const = 0;
    virtual std::optional<AuthSession> currentSession() const = 0;

Q_SIGNALS:
    void authStateChanged();
};

} // namespace velto
