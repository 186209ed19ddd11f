#pragma once

#include "backend/AuthClient.h"
#include "backend/remote/RemoteTransport.h"

#include <QJsonObject>

namespace velto {
class PreferenceStore;
} // namespace velto

namespace velto::remote {

// Accounts and sessions through velto-server's /auth/v1. The signed-in session is kept in the
// preference store under the same key, and in the same form, as the embedded store keeps it, and
// taken up again at start. Every request of the client goes through `asCaller`, which keeps the
// session usable: renewed ahead of its end, a stored one checked once, and a refused token
// renewed once before the session ends.
class RemoteAuth : public AuthClient
{
    Q_OBJECT
public:
    RemoteAuth(const RemoteTransport& transport, PreferenceStore& prefs, QString storageKey,
               QObject* parent = nullptr);

    // Takes up the stored session (checked with the server at the first request).
    void restore();

    QCoro::Task<Result<AuthUser>> signUp(const QString& email, const QString& password,
                                         const QString& phoneProof) override;
    QCoro::Task<Result<AuthSession>> signInWithPassword(const QString& email,
                                                        const QString& password) override;
    QCoro::Task<Result<AuthSession>> signInDelegate(const QString& username,
                                                    const QString& password) override;
    QCoro::Task<Status> signOut() override;
    QCoro::Task<Result<AuthUser>> updatePassword(const QString& currentPassword,
                                                 const QString& newPassword) override;
    std::optional<AuthUser> currentUser() const override;
    std::optional<AuthSession> currentSession() const override;

    // The access token requests go with ("" = nobody).
    QString accessToken() const;
    // Whether the access token has run out (or is about to), by this machine's clock: the
    // server, whose clock decides, set its end.
    bool accessExpired() const;

    enum class Renewal
    {
        Renewed,    // a new access token (or one another request just got)
        Ended,      // the server no longer knows the session: signed out here (authStateChanged)
        Unreachable // the server could not say; the session is kept for the next request
    };
    // New tokens through the refresh token; one renewal at a time, which every request that asks
    // meanwhile waits for (the server takes each refresh token once and answers a new one). A
    // refused refresh token may have been renewed already by another client of the same
    // preferences (a window sharing the session): the session they keep then goes on here.
    QCoro::Task<Renewal> renew();
    // The server refused `token`: a renewal, unless the session is another one by now (Renewed
    // when another request renewed it already, Ended when it has ended).
    QCoro::Task<Renewal> renewRefused(QString token);
    // The access token, renewed first when it has run out or a stored session was not checked yet.
    QCoro::Task<QString> usableToken();

    // One request as the signed-in caller (RemoteTransport::send). An answer 401 to a token is
    // followed by one renewal and one more try; when that fails too, the session ends.
    QCoro::Task<Result<net::HttpReply>> asCaller(QByteArray method, QString path, QByteArray body = {},
                                                 QString query = {});

    // Forgets the session on this device (the account itself was removed).
    void forgetSession();

    const QString& storageKey() const { return m_storageKey; }

Q_SIGNALS:
    // The session was renewed: the same account, a new access token.
    void sessionRenewed();
    // A renewal came to its end (every request waiting for it goes on).
    void renewalSettled();

private:
    QCoro::Task<> prepare();
    // `credentials` is the request's body.
    QCoro::Task<Result<AuthSession>> startSession(QString path, QString query, QJsonObject credentials);
    void adopt(const AuthSession& session);
    // The session a sign-in's reply answers, now this client's.
    Result<AuthSession> takeSession(const Result<net::HttpReply>& reply);
    // Takes up the session kept in the preferences when it is this one's account with another
    // refresh token (renewed by a client sharing them); false when there is none such.
    bool takeUpStored();
    void clearLocal();

    const RemoteTransport& m_transport;
    PreferenceStore& m_prefs;
    QString m_storageKey;
    std::optional<AuthSession> m_session;
    bool m_checked = false;
    bool m_renewing = false;
    Renewal m_lastRenewal = Renewal::Renewed;
};

} // namespace velto::remote
