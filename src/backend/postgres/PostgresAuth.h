#pragma once

#include "backend/AuthClient.h"
#include "backend/postgres/PgConnection.h"

#include <functional>

namespace velto {
class PreferenceStore;
} // namespace velto

namespace velto::pg {

// Accounts and sessions of the shared backend through the server's auth functions. The
// signed-in session is kept in the preference store under the same key, and in the same form,
// as the embedded store keeps it, and taken up again at start.
class PostgresAuth : public AuthClient
{
    Q_OBJECT
public:
    // `call` runs one statement on the client's connection as the current caller.
    using Call = std::function<QCoro::Task<Result<PgResult>>(QString sql, QVariantList params)>;

    PostgresAuth(Call call, PreferenceStore& prefs, QString storageKey, QObject* parent = nullptr);

    // Takes up the stored session (the server checks it at the first statement).
    void restore();

    QCoro::Task<Result<AuthUser>> signUp(const QString& email, const QString& password) override;
    QCoro::Task<Result<AuthSession>> signInWithPassword(const QString& email,
                                                        const QString& password) override;
    QCoro::Task<Status> signOut() override;
    QCoro::Task<Result<AuthUser>> updatePassword(const QString& newPassword) override;
    std::optional<AuthUser> currentUser() const override;
    std::optional<AuthSession> currentSession() const override;

    // The access token statements go with ("" = nobody).
    QString accessToken() const;
    // Whether the access token has run out (or is about to), by this machine's clock: the
    // server, whose clock decides, set its end.
    bool accessExpired() const;
    // A new access token through the refresh token; a session the server no longer knows ends
    // here (signed out, authStateChanged). False when there is no usable session any more.
    QCoro::Task<bool> refresh();
    // Forgets the session on this device (the account itself was removed).
    void forgetSession();

    const QString& storageKey() const { return m_storageKey; }

private:
    QCoro::Task<Result<AuthSession>> startSession(QString function, QString email, QString password);
    void adopt(const AuthSession& session);
    void clearLocal();

    Call m_call;
    PreferenceStore& m_prefs;
    QString m_storageKey;
    std::optional<AuthSession> m_session;
};

// The server's auth refusal (raised with its code as the message) as the embedded store's error.
Error authError(const Error& serverError);

} // namespace velto::pg
