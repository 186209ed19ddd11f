#include "backend/remote/RemoteAuth.h"

#include "backend/ErrorCodes.h"
#include "core/Diagnostics.h"
#include "core/SignalWait.h"
#include "platform/PreferenceStore.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace velto::remote {

namespace {

// An access token this close to its end is renewed before a request uses it.
constexpr qint64 RenewAheadSeconds = 30;

AuthUser userFrom(const QJsonObject& user)
{
    return AuthUser{user.value(QLatin1String("id")).toVariant().toString(),
                    user.value(QLatin1String("email")).toString(),
                    user.value(QLatin1String("created_at")).toString()};
}

// The session object the server passes on from the database's sign-in functions.
Result<AuthSession> sessionFrom(const QByteArray& body)
{
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    AuthSession s;
    s.accessToken = o.value(QLatin1String("access_token")).toString();
    s.refreshToken = o.value(QLatin1String("refresh_token")).toString();
    s.expiresAt = qint64(o.value(QLatin1String("expires_at")).toDouble());
    s.user = userFrom(o.value(QLatin1String("user")).toObject());
    s.delegateId = o.value(QLatin1String("delegate_id")).toString();
    if (s.accessToken.isEmpty() || s.refreshToken.isEmpty() || s.user.id.isEmpty())
        return Error::of(errc::Internal, QStringLiteral("the server answered an incomplete session"));
    return s;
}

QByteArray jsonText(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A failure after which the server may still know the session: try again later.
bool isPassing(const Error& error)
{
    static const QStringList codes{QString(errc::Network), QStringLiteral("unavailable"),
                                   QStringLiteral("rate_limited"), QString(errc::Internal),
                                   QStringLiteral("57014")};
    return codes.contains(error.code);
}

} // namespace

RemoteAuth::RemoteAuth(const RemoteTransport& transport, PreferenceStore& prefs, QString storageKey,
                       QObject* parent)
    : AuthClient(parent), m_transport(transport), m_prefs(prefs), m_storageKey(std::move(storageKey))
{}

void RemoteAuth::restore()
{
    m_session.reset();
    m_checked = false;
    const QString text = m_prefs.text(m_storageKey);
    if (text.isEmpty())
        return;
    Result<AuthSession> stored = sessionFrom(text.toUtf8());
    if (!stored) {
        clearLocal();
        return;
    }
    m_session = std::move(stored).value();
}

void RemoteAuth::adopt(const AuthSession& session)
{
    m_session = session;
    m_checked = true;
    const QJsonObject user{{QStringLiteral("id"), session.user.id},
                           {QStringLiteral("email"), session.user.email},
                           {QStringLiteral("created_at"), session.user.createdAt}};
    QJsonObject o{{QStringLiteral("access_token"), session.accessToken},
                  {QStringLiteral("token_type"), QStringLiteral("bearer")},
                  {QStringLiteral("expires_in"), session.expiresAt - QDateTime::currentSecsSinceEpoch()},
                  {QStringLiteral("expires_at"), session.expiresAt},
                  {QStringLiteral("refresh_token"), session.refreshToken},
                  {QStringLiteral("user"), user}};
    if (!session.delegateId.isEmpty())
        o.insert(QStringLiteral("delegate_id"), session.delegateId);
    if (auto st = m_prefs.setText(m_storageKey, QString::fromUtf8(jsonText(o))); !st)
        diag::log(QStringLiteral("⚠️ تعذر حفظ جلسة الدخول: ") + st.error().message);
}

bool RemoteAuth::takeUpStored()
{
    if (!m_session)
        return false;
    const Result<AuthSession> stored = sessionFrom(m_prefs.text(m_storageKey).toUtf8());
    if (!stored || stored->refreshToken == m_session->refreshToken || stored->user.id != m_session->user.id)
        return false;
    m_session = *stored;
    m_checked = true;
    return true;
}

void RemoteAuth::clearLocal()
{
    // The preferences are forgotten only when they keep this session (or none that can be read):
    // another client sharing them may keep a newer one there.
    const Result<AuthSession> stored = sessionFrom(m_prefs.text(m_storageKey).toUtf8());
    if (!m_session || !stored || stored->refreshToken == m_session->refreshToken)
        (void)m_prefs.remove(m_storageKey);
    m_session.reset();
}

void RemoteAuth::forgetSession()
{
    const bool had = m_session.has_value();
    clearLocal();
    m_checked = true; // nothing left to check
    if (had)
        Q_EMIT authStateChanged();
}

QString RemoteAuth::accessToken() const
{
    return m_session ? m_session->accessToken : QString();
}

bool RemoteAuth::accessExpired() const
{
    return m_session && m_session->expiresAt - RenewAheadSeconds <= QDateTime::currentSecsSinceEpoch();
}

std::optional<AuthUser> RemoteAuth::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

std::optional<AuthSession> RemoteAuth::currentSession() const
{
    return m_session;
}

Result<AuthSession> RemoteAuth::takeSession(const Result<net::HttpReply>& reply)
{
    if (!reply)
        return reply.error();
    Result<AuthSession> session = sessionFrom(reply->body);
    if (!session)
        return session.error();
    adopt(*session);
    Q_EMIT authStateChanged();
    return session;
}

QCoro::Task<Result<AuthSession>> RemoteAuth::startSession(QString path, QString query,
                                                          QJsonObject credentials)
{
    QPointer<RemoteAuth> self(this);
    const QByteArray body = jsonText(credentials);
    const QByteArray method("POST");
    // As nobody: a stored session, good or not, has no say in a new one.
    const Result<net::HttpReply> reply = co_await m_transport.send(method, path, QString(), body, query);
    if (!self)
        co_return closedClient();
    co_return takeSession(reply);
}

QCoro::Task<Result<AuthUser>> RemoteAuth::signUp(const QString& email, const QString& password,
                                                 const QString& phoneProof)
{
    const QJsonObject credentials{{QStringLiteral("email"), email},
                                  {QStringLiteral("password"), password},
                                  {QStringLiteral("phone_proof"), phoneProof}};
    const Result<AuthSession> session =
        co_await startSession(QStringLiteral("/auth/v1/signup"), QString(), credentials);
    if (!session)
        co_return session.error();
    co_return session->user;
}

QCoro::Task<Result<AuthSession>> RemoteAuth::signInWithPassword(const QString& email, const QString& password)
{
    const QJsonObject credentials{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    co_return co_await startSession(QStringLiteral("/auth/v1/token"), QStringLiteral("grant_type=password"),
                                    credentials);
}

QCoro::Task<Result<AuthSession>> RemoteAuth::signInDelegate(const QString& username, const QString& password)
{
    if (!m_session)
        co_return Error::of(QLatin1StringView("session_not_found"), QStringLiteral("Auth session missing!"),
                            QStringLiteral("auth"));
    QPointer<RemoteAuth> self(this);
    const QJsonObject credentials{{QStringLiteral("username"), username},
                                  {QStringLiteral("password"), password}};
    const QByteArray body = jsonText(credentials);
    const QByteArray method("POST");
    // As the merchant: the server looks among this merchant's delegates and ends its session here.
    const Result<net::HttpReply> reply = co_await asCaller(method, QStringLiteral("/auth/v1/token"), body,
                                                           QStringLiteral("grant_type=delegate"));
    if (!self)
        co_return closedClient();
    co_return takeSession(reply);
}

QCoro::Task<Status> RemoteAuth::signOut()
{
    if (!m_session)
        co_return Status{};
    QPointer<RemoteAuth> self(this);
    // A token that has run out is renewed first, so that the server can end the session.
    co_await prepare();
    if (!self || !m_session)
        co_return Status{};
    const QString token = accessToken();
    // The device forgets the session even when the server cannot be told: its tokens are the
    // server's to expire.
    forgetSession();
    if (!self)
        co_return Status{};
    const QByteArray method("POST");
    const Result<net::HttpReply> reply =
        co_await m_transport.send(method, QStringLiteral("/auth/v1/logout"), token);
    if (!reply && reply.error().code != errc::Network && reply.error().code != errc::Unauthorized)
        co_return reply.error();
    co_return Status{};
}

QCoro::Task<Result<AuthUser>> RemoteAuth::updatePassword(const QString& currentPassword,
                                                         const QString& newPassword)
{
    if (!m_session)
        co_return Error::of(QLatin1StringView("session_not_found"), QStringLiteral("Auth session missing!"),
                            QStringLiteral("auth"));
    const QJsonObject change{{QStringLiteral("current_password"), currentPassword},
                             {QStringLiteral("password"), newPassword}};
    const QByteArray body = jsonText(change);
    const QByteArray method("PUT");
    const Result<net::HttpReply> reply = co_await asCaller(method, QStringLiteral("/auth/v1/user"), body);
    if (!reply)
        co_return reply.error();
    const QJsonObject o = QJsonDocument::fromJson(reply->body).object();
    // The server may answer the user alone or a session that holds it.
    co_return userFrom(o.contains(QLatin1String("user")) ? o.value(QLatin1String("user")).toObject() : o);
}

QCoro::Task<RemoteAuth::Renewal> RemoteAuth::renew()
{
    QPointer<RemoteAuth> self(this);
    if (m_renewing) {
        while (self && m_renewing)
            (void)co_await signalWithin(this, &RemoteAuth::renewalSettled, std::chrono::seconds(1));
        if (!self)
            co_return Renewal::Unreachable;
        const Renewal last = m_lastRenewal;
        co_return last;
    }
    if (!m_session)
        co_return Renewal::Ended;
    m_renewing = true;
    Renewal outcome = Renewal::Renewed;
    bool renewed = false;
    // A second round only after the session kept in the preferences was taken up with an access
    // token that has run out as well: its refresh token is renewed then.
    for (int round = 0; round < 2; ++round) {
        const QString refreshToken = m_session->refreshToken;
        const QJsonObject grant{{QStringLiteral("refresh_token"), refreshToken}};
        const QByteArray body = jsonText(grant);
        const QByteArray method("POST");
        const Result<net::HttpReply> reply =
            co_await m_transport.send(method, QStringLiteral("/auth/v1/token"), QString(), body,
                                      QStringLiteral("grant_type=refresh_token"));
        if (!self)
            co_return Renewal::Unreachable;
        if (!m_session || m_session->refreshToken != refreshToken) {
            // Signed out or in again meanwhile: the answer is of a session that is no more.
            outcome = m_session ? Renewal::Renewed : Renewal::Ended;
            break;
        }
        if (!reply && isPassing(reply.error())) {
            outcome = Renewal::Unreachable;
            break;
        }
        Result<AuthSession> session = reply ? sessionFrom(reply->body) : Result<AuthSession>(reply.error());
        if (session) {
            adopt(*session);
            renewed = true;
            outcome = Renewal::Renewed;
            break;
        }
        // The server took this refresh token already: from another client of these preferences,
        // which kept the session it got there.
        if (round == 0 && takeUpStored()) {
            renewed = true;
            outcome = Renewal::Renewed;
            if (!accessExpired())
                break;
            continue;
        }
        diag::log(QStringLiteral(
            "⚠️ الجلسة المحفوظة لم تعد صالحة، تم تجاهلها"));
        outcome = Renewal::Ended;
        renewed = false;
        break;
    }
    m_renewing = false;
    m_lastRenewal = outcome;
    Q_EMIT renewalSettled();
    if (self && outcome == Renewal::Ended)
        forgetSession();
    if (self && renewed)
        Q_EMIT sessionRenewed();
    co_return outcome;
}

QCoro::Task<> RemoteAuth::prepare()
{
    if (!m_session)
        co_return;
    QPointer<RemoteAuth> self(this);
    if (accessExpired()) {
        (void)co_await renew();
        co_return;
    }
    if (m_checked)
        co_return;
    // A session taken up from the preferences may have been ended elsewhere (a password changed
    // on another device): the server says whether it still knows the token, once.
    m_checked = true;
    const QString token = m_session->accessToken;
    const QByteArray method("GET");
    const Result<net::HttpReply> user =
        co_await m_transport.send(method, QStringLiteral("/auth/v1/user"), token);
    if (!self || user)
        co_return;
    if (user.error().code == errc::Unauthorized) {
        if (accessToken() == token)
            (void)co_await renew();
    } else if (isPassing(user.error())) {
        m_checked = false;
    }
}

QCoro::Task<RemoteAuth::Renewal> RemoteAuth::renewRefused(QString token)
{
    if (!m_session)
        co_return Renewal::Ended;
    if (accessToken() != token)
        co_return Renewal::Renewed;
    co_return co_await renew();
}

QCoro::Task<QString> RemoteAuth::usableToken()
{
    QPointer<RemoteAuth> self(this);
    co_await prepare();
    if (!self)
        co_return QString();
    co_return accessToken();
}

QCoro::Task<Result<net::HttpReply>> RemoteAuth::asCaller(QByteArray method, QString path, QByteArray body,
                                                         QString query)
{
    QPointer<RemoteAuth> self(this);
    co_await prepare();
    if (!self)
        co_return closedClient();
    const QString token = accessToken();
    Result<net::HttpReply> reply = co_await m_transport.send(method, path, token, body, query);
    if (!self)
        co_return closedClient();
    if (reply || token.isEmpty() || reply.error().code != errc::Unauthorized)
        co_return reply;
    // The server no longer takes the token: one renewal (unless another request just made one)
    // and one more try.
    const Renewal renewal = co_await renewRefused(token);
    if (!self)
        co_return closedClient();
    if (renewal == Renewal::Unreachable)
        co_return Error::of(errc::Network, QStringLiteral("the session could not be renewed"));
    if (renewal == Renewal::Ended)
        co_return reply;
    const QString renewed = accessToken();
    Result<net::HttpReply> again = co_await m_transport.send(method, path, renewed, body, query);
    if (!self)
        co_return closedClient();
    if (!again && again.error().code == errc::Unauthorized && accessToken() == renewed)
        forgetSession();
    co_return again;
}

} // namespace velto::remote
