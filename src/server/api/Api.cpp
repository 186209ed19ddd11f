#include "server/api/Api.h"

#include "backend/ErrorCodes.h"
#include "backend/Wire.h"
#include "server/api/Answers.h"
#include "server/api/AuthRoutes.h"
#include "server/api/DataRoutes.h"
#include "server/pg/PgPool.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>

namespace velto::server {

namespace {

// The bucket an address counts in: an IPv4 address (also when written as IPv6), or the /64
// network of an IPv6 address, whose last 64 bits a device picks as it likes.
QString addressKey(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(ip4).toString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        Q_IPV6ADDR bytes = address.toIPv6Address();
        for (int i = 8; i < 16; ++i)
            bytes[i] = 0;
        return QHostAddress(bytes).toString() + QStringLiteral("/64");
    }
    return address.toString();
}

// A secret or a person's address as a bucket's key: its digest, so the limiter holds neither.
QString digestKey(const char* kind, const QString& text)
{
    return QLatin1String(kind) +
           QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

HttpResponse limited(int retryAfter)
{
    HttpResponse response =
        errorAnswer(Error::of(apierr::RateLimited, QStringLiteral("too many requests, try again later")));
    response.headers.append({QByteArrayLiteral("Retry-After"), QByteArray::number(std::max(1, retryAfter))});
    return response;
}

Error notFound()
{
    return Error::of(apierr::NotFound, QStringLiteral("no such address"));
}

Error wrongMethod()
{
    return Error::of(apierr::MethodNotAllowed, QStringLiteral("the address does not take this method"));
}

// The e-mail a sign-in body names, as the database compares it; empty when there is none.
QString signInEmail(const QByteArray& body)
{
    const Result<QJsonObject> fields = bodyObject(body);
    if (!fields)
        return {};
    return fields->value(QLatin1String("email")).toString().trimmed().toLower();
}

} // namespace

Api::Api(const ServerSettings& settings, PgPool& pool, QObject* parent)
    : QObject(parent), m_settings(settings), m_pool(pool)
{}

QHostAddress Api::clientAddress(const HttpRequest& request) const
{
    if (m_settings.trustForwardedFor && m_settings.trustedProxies.contains(request.peer)) {
        // The proxy appends the address it saw to what the device sent: only the last is its own.
        QByteArray forwarded;
        for (const auto& [name, value] : request.headers)
            if (name == "x-forwarded-for")
                forwarded = value;
        if (!forwarded.isEmpty()) {
            const QHostAddress last(QString::fromLatin1(forwarded.split(',').last().trimmed()));
            if (!last.isNull())
                return last;
        }
    }
    return request.peer;
}

bool Api::refuse(const QString& key, const RateLimiter::Rule& rule, int* retryAfter)
{
    return !m_limiter.take(key, rule, retryAfter);
}

QCoro::Task<HttpResponse> Api::handle(HttpRequest request)
{
    QElapsedTimer clock;
    clock.start();
    const bool log = m_settings.logRequests;
    const QByteArray method = request.method;
    const QString path = request.path;
    const Result<HttpResponse> answer = co_await dispatch(std::move(request));
    HttpResponse response = answer ? *answer : errorAnswer(answer.error());
    // The address and its method only: a query, a header or a body may carry a secret.
    if (log)
        qInfo("%s %s %d %lld ms", QUrl::toPercentEncoding(QString::fromLatin1(method)).constData(),
              QUrl::toPercentEncoding(path, "/").constData(), response.status, qint64(clock.elapsed()));
    co_return response;
}

// Everything here that reads the Api is done before the first wait: the request's run goes on
// with the pool alone (but for a sign-in's token of failures, given back through a guard).
QCoro::Task<Result<HttpResponse>> Api::dispatch(HttpRequest request)
{
    PgPool& pool = m_pool;
    const ServerSettings& limits = m_settings;
    const QString address = addressKey(clientAddress(request));
    int retry = 0;
    if (refuse(QStringLiteral("a:") + address, limits.requestsPerAddress, &retry))
        co_return limited(retry);

    const QString token = QString::fromUtf8(request.bearer());
    const QByteArray method = request.method;
    const QStringList parts = request.path.split(QLatin1Char('/')); // "", area, version, …

    if (request.path == QLatin1String("/health")) {
        if (method != "GET")
            co_return wrongMethod();
        const Status up = co_await pool.ping();
        if (!up)
            co_return up.error();
        co_return jsonAnswer(QByteArrayLiteral("{\"ok\":true}"));
    }
    if (parts.size() < 4 || !parts[0].isEmpty() || parts[3].isEmpty())
        co_return notFound();
    const QString area = parts[1] + QLatin1Char('/') + parts[2];

    if (area == QLatin1String("rest/v1")) {
        const bool rpc = parts[3] == QLatin1String("rpc");
        if (parts.size() != (rpc ? 5 : 4) || (rpc && parts[4].isEmpty()))
            co_return notFound();
        if (method != "POST")
            co_return wrongMethod();
        const QString writes = digestKey("w:", token);
        if (rpc) {
            if (!token.isEmpty() && refuse(writes, limits.writesPerAccount, &retry))
                co_return limited(retry);
            co_return co_await data::procedure(pool, token, parts[4], std::move(request.body));
        }
        Result<Query> query = wire::decodeQuery(parts[3], request.body);
        if (!query)
            co_return query.error();
        if (query->kind != QueryKind::Select && !token.isEmpty() &&
            refuse(writes, limits.writesPerAccount, &retry))
            co_return limited(retry);
        co_return co_await data::table(pool, token, std::move(*query), limits.maxRows);
    }

    if (area == QLatin1String("auth/v1")) {
        if (parts.size() != 4)
            co_return notFound();
        const QString& what = parts[3];
        const bool signUp = what == QLatin1String("signup");
        const bool tokenGrant = what == QLatin1String("token");
        if (signUp || tokenGrant || what == QLatin1String("logout")) {
            if (method != "POST")
                co_return wrongMethod();
        } else if (what == QLatin1String("user")) {
            if (method != "GET" && method != "PUT")
                co_return wrongMethod();
        } else {
            co_return notFound();
        }
        const QString grant = request.queryItem(QStringLiteral("grant_type"));
        if (tokenGrant && grant != QLatin1String("password") && grant != QLatin1String("refresh_token") &&
            grant != QLatin1String("delegate"))
            co_return Error::of(errc::ParseError, QStringLiteral("unsupported grant_type"));
        if (tokenGrant && grant == QLatin1String("delegate")) {
            // A delegate's password is tried at the pace of any sign-in from the address.
            if (refuse(QStringLiteral("s:") + address, limits.signInsPerAddress, &retry))
                co_return limited(retry);
            co_return co_await auth::signInDelegate(pool, token, std::move(request.body));
        }
        if (signUp || (tokenGrant && grant == QLatin1String("password"))) {
            // Password guessing: attempts per address, and per account whatever the address.
            if (refuse(QStringLiteral("s:") + address, limits.signInsPerAddress, &retry))
                co_return limited(retry);
            // And the sign-ins an address had refused for their password, whichever accounts
            // they named: a token is taken before the attempt and given back unless it fails.
            const QString failures = QStringLiteral("f:") + address;
            if (!signUp && refuse(failures, limits.failedSignInsPerAddress, &retry))
                co_return limited(retry);
            const QString email = signInEmail(request.body);
            if (!email.isEmpty() && refuse(digestKey("e:", email), limits.signInsPerEmail, &retry)) {
                if (!signUp)
                    m_limiter.giveBack(failures);
                co_return limited(retry);
            }
            if (signUp)
                co_return co_await auth::signUp(pool, token, std::move(request.body));
            const QPointer<Api> self(this);
            Result<HttpResponse> answer = co_await auth::signIn(pool, token, std::move(request.body));
            if (self && (answer || !auth::isFailedSignIn(answer.error())))
                self->m_limiter.giveBack(failures);
            co_return answer;
        }
        if (tokenGrant)
            co_return co_await auth::refresh(pool, std::move(request.body));
        if (what == QLatin1String("logout"))
            co_return co_await auth::signOut(pool, token);
        if (method == "PUT")
            co_return co_await auth::updatePassword(pool, token, std::move(request.body));
        co_return co_await auth::currentUser(pool, token);
    }

    if (area == QLatin1String("functions/v1")) {
        if (method != "POST")
            co_return wrongMethod();
        const QString name = parts[3];
        const QString subPath =
            parts.size() > 4 ? QLatin1Char('/') + parts.mid(4).join(QLatin1Char('/')) : QString();
        // Each code sent is a text message someone pays for and a guess at a code checked.
        if (name == QLatin1String("otp") &&
            refuse(QStringLiteral("o:") + address, limits.otpPerAddress, &retry))
            co_return limited(retry);
        co_return co_await data::function(pool, token, name, subPath, std::move(request.body));
    }
    co_return notFound();
}

} // namespace velto::server
