/*
 * Keeps one client's login session and exchanges it with the server through SQL functions of the
 * velto schema, sent by the callable given at construction. Signing up and signing in share
 * startSession(), which decodes the reply, adopts the session and signals the change. The session
 * lives in memory and as JSON in the preferences; adopt() and clearLocal() write both, and
 * restore() loads the saved one and has to run before it is visible. accessExpired() says when
 * refresh() is due.
 */
#include "backend/postgres/PostgresAuth.h"

#include "backend/ErrorCodes.h"
#include "core/Diagnostics.h"
#include "platform/PreferenceStore.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace velto::pg {

namespace {

// An access token this close to its end is renewed before a statement uses it.
constexpr qint64 RenewAheadSeconds = 30;

const QString& sessionMissing()
{
    static const QString code = QStringLiteral("session_not_found");
    return code;
}

// A server refusal passes through authError() first. After that the reply must be exactly one row
// with a value that is not null.
Result<AuthSession> sessionFrom(const Result<PgResult>& reply)
{
    if (!reply)
        return authError(reply.error());
    if (reply->rows() != 1 || reply->isNull(0, 0))
        return Error::of(errc::Internal, QStringLiteral("the server answered no session"));
    const QJsonObject o = QJsonDocument::fromJson(reply->text(0, 0).toUtf8()).object();
    const QJsonObject user = o.value(QLatin1String("user")).toObject();
    AuthSession s;
    s.accessToken = o.value(QLatin1String("access_token")).toString();
    s.refreshToken = o.value(QLatin1String("refresh_token")).toString();
    // JSON numbers are doubles here, which hold Unix seconds exactly.
    s.expiresAt = qint64(o.value(QLatin1String("expires_at")).toDouble());
    // The id may come as a number or a string; going through a variant turns 42 into "42", where
    // toString() on the JSON value would give an empty string.
    s.user = AuthUser{user.value(QLatin1String("id")).toVariant().toString(),
                      user.value(QLatin1String("email")).toString(),
                      user.value(QLatin1String("created_at")).toString()};
    // A missing expires_at is not refused: it reads as 0, which accessExpired() takes as already
    // expired, so the session is due for renewal at once.
    if (s.accessToken.isEmpty() || s.refreshToken.isEmpty() || s.user.id.isEmpty())
        return Error::of(errc::Internal, QStringLiteral("the server answered an incomplete session"));
    return s;
}

} // namespace

Error authError(const Error& serverError)
{
    // The server raises its refusals as P0001 with the embedded store's code as the message.
    static const QHash<QString, QString> messages = {
        {QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials")},
        {QStringLiteral("user_already_exists"), QStringLiteral("User already registered")},
        {QStringLiteral("weak_password"), QStringLiteral("Password should be at least 6 characters.")},
        {QStringLiteral("email_address_invalid"),
         QStringLiteral("Unable to validate email address: invalid format")},
        {sessionMissing(), QStringLiteral("Auth session missing!")},
        {QStringLiteral("phone_not_verified"),
         QStringLiteral("The phone was not verified with a one-time code")},
    };
    const auto it = messages.constFind(serverError.message);
    // Both conditions are needed: the state P0001 and a known code as the message. So
    // weak_password becomes the error's code with a readable text, while a constraint violation or
    // an unlisted message is returned unchanged.
    if (serverError.code != QLatin1String("P0001") || it == messages.cend())
        return serverError;
    return Error{serverError.message, *it, QStringLiteral("auth")};
}

// No saved session is read here; that is left to restore().
PostgresAuth::PostgresAuth(Call call, PreferenceStore& prefs, QString storageKey, QObject* parent)
    : AuthClient(parent), m_call(std::move(call)), m_prefs(prefs), m_storageKey(std::move(storageKey))
{}

// Sends no signal, so a caller that needs to know asks for the session afterwards. An expired
// access token is still restored, because the refresh token may renew it.
void PostgresAuth::restore()
{
    m_session.reset();
    const QString text = m_prefs.text(m_storageKey);
    if (text.isEmpty())
        return;
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    AuthSession s;
    s.accessToken = o.value(QLatin1String("access_token")).toString();
    s.refreshToken = o.value(QLatin1String("refresh_token")).toString();
    s.expiresAt = qint64(o.value(QLatin1String("expires_at")).toDouble());
    const QJsonObject user = o.value(QLatin1String("user")).toObject();
    // The id is read as a plain string because adopt() saved it as one.
    s.user =
        AuthUser{user.value(QLatin1String("id")).toString(), user.value(QLatin1String("email")).toString(),
                 user.value(QLatin1String("created_at")).toString()};
    // Text that is not valid JSON parses to an empty object and ends here too, so a damaged entry
    // is removed and the client starts signed out.
    if (s.accessToken.isEmpty() || s.refreshToken.isEmpty() || s.user.id.isEmpty()) {
        clearLocal();
        return;
    }
    m_session = std::move(s);
}

// Memory is set first and a failed save is only logged, so the session works until the program
// ends but is not there at the next start. The signal is left to the callers, since a renewal does
// not need one.
void PostgresAuth::adopt(const AuthSession& session)
{
    m_session = session;
    const QJsonObject user{{QStringLiteral("id"), session.user.id},
                           {QStringLiteral("email"), session.user.email},
                           {QStringLiteral("created_at"), session.user.createdAt}};
    // expires_in is counted from the moment of saving and restore() ignores it; the absolute
    // expires_at is the value that is read back.
    const QJsonObject o{
        {QStringLiteral("access_token"), session.accessToken},
        {QStringLiteral("token_type"), QStringLiteral("bearer")},
        {QStringLiteral("expires_in"), session.expiresAt - QDateTime::currentSecsSinceEpoch()},
        {QStringLiteral("expires_at"), session.expiresAt},
        {QStringLiteral("refresh_token"), session.refreshToken},
        {QStringLiteral("user"), user}};
    if (auto st =
            m_prefs.setText(m_storageKey, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        !st)
        diag::log(QStringLiteral("⚠️ تعذر حفظ جلسة الدخول: ") + st.error().message);
}

void PostgresAuth::clearLocal()
{
    m_session.reset();
    (void)m_prefs.remove(m_storageKey);
}

// The signal goes out only if there was a session, so calling this twice announces one change. The
// state is cleared first, so listeners already find no session.
void PostgresAuth::forgetSession()
{
    const bool had = m_session.has_value();
    clearLocal();
    if (had)
        Q_EMIT authStateChanged();
}

QString PostgresAuth::accessToken() const
{
    return m_session ? m_session->accessToken : QString();
}

bool PostgresAuth::accessExpired() const
{
    // With expiresAt at 1000 this turns true at 970. Without a session it is false, as there is
    // nothing to renew.
    return m_session && m_session->expiresAt - RenewAheadSeconds <= QDateTime::currentSecsSinceEpoch();
}

std::optional<AuthUser> PostgresAuth::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

std::optional<AuthSession> PostgresAuth::currentSession() const
{
    return m_session;
}

// The arguments are taken by value so that they live in the coroutine while it waits for the
// server.
QCoro::Task<Result<AuthSession>> PostgresAuth::startSession(QString function, QString email, QString password)
{
    // The function name becomes part of the SQL text, so it must be a fixed name from this code
    // and never user input; the email and password travel as parameters.
    const QString sql =
        QStringLiteral("SELECT velto.%1(p_email => $1, p_password => $2)::text").arg(function);
    const QVariantList params{email, password};
    const Result<PgResult> reply = co_await m_call(sql, params);
    Result<AuthSession> session = sessionFrom(reply);
    if (!session)
        co_return session.error();
    // Adopted before the signal, so a listener that asks for the current session gets the new one.
    adopt(*session);
    Q_EMIT authStateChanged();
    co_return *session;
}

QCoro::Task<Result<AuthUser>> PostgresAuth::signUp(const QString& email, const QString& password)
{
    // A successful sign-up also signs the user in, as the server answers with a full session.
    auto session = co_await startSession(QStringLiteral("sign_up"), email, password);
    if (!session)
        co_return session.error();
    co_return session->user;
}

QCoro::Task<Result<AuthSession>> PostgresAuth::signInWithPassword(const QString& email,
                                                                  const QString& password)
{
    co_return co_await startSession(QStringLiteral("sign_in"), email, password);
}

QCoro::Task<Status> PostgresAuth::signOut()
{
    // Signing out without a session succeeds and sends nothing.
    if (!m_session)
        co_return Status{};
    const QString sql = QStringLiteral("SELECT velto.sign_out()");
    // Sent before the session is forgotten, while accessToken() still answers its token.
    const Result<PgResult> reply = co_await m_call(sql, {});
    // The device forgets the session even when the server could not be told: its token is
    // the server's to expire.
    forgetSession();
    // A network failure counts as success, since the device is signed out either way. Other
    // refusals are reported, although the local session is already gone.
    if (!reply && reply.error().code != errc::Network)
        co_return authError(reply.error());
    co_return Status{};
}

QCoro::Task<Result<AuthUser>> PostgresAuth::updatePassword(const QString& newPassword)
{
    // Without a session the error is made here, with the same code and text that authError() gives
    // for the server's own refusal.
    if (!m_session)
        co_return Error::of(QLatin1StringView("session_not_found"), QStringLiteral("Auth session missing!"),
                            QStringLiteral("auth"));
    const QString sql = QStringLiteral("SELECT velto.update_password(p_new_password => $1)::text");
    const QVariantList params{newPassword};
    const Result<PgResult> reply = co_await m_call(sql, params);
    if (!reply)
        co_return authError(reply.error());
    const QJsonObject o = QJsonDocument::fromJson(reply->text(0, 0).toUtf8()).object();
    // The server may answer the user alone or a session that holds it.
    const QJsonObject user =
        o.contains(QLatin1String("user")) ? o.value(QLatin1String("user")).toObject() : o;
    co_return AuthUser{user.value(QLatin1String("id")).toVariant().toString(),
                       user.value(QLatin1String("email")).toString(),
                       user.value(QLatin1String("created_at")).toString()};
}

// True means a new session is in place. False means there was none, the network failed and the old
// one is kept, or the server's answer ended it.
QCoro::Task<bool> PostgresAuth::refresh()
{
    if (!m_session)
        co_return false;
    const QString sql = QStringLiteral("SELECT velto.refresh_session(p_refresh_token => $1)::text");
    // Copied before the wait, so the request does not depend on the session staying unchanged
    // meanwhile.
    const QVariantList params{m_session->refreshToken};
    const Result<PgResult> reply = co_await m_call(sql, params);
    if (!reply && reply.error().code == errc::Network)
        co_return false; // the session may still be good: try again with the next statement
    Result<AuthSession> session = sessionFrom(reply);
    // Everything but a network failure ends the session, including an incomplete answer, and
    // forgetSession() tells the listeners.
    if (!session) {
        diag::log(QStringLiteral(
            "⚠️ الجلسة المحفوظة لم تعد صالحة، تم تجاهلها"));
        forgetSession();
        co_return false;
    }
    // No signal here: the user stays signed in and only the session's data is replaced.
    adopt(*session);
    co_return true;
}

} // namespace velto::pg
