/*
 * Checks the server's address, builds the request addresses under it and turns each exchange into
 * either a 2xx reply or an Error. serverAddress comes first: the constructor takes its QUrl as
 * given and checks nothing. send() then folds the kinds of failure together, so that callers see
 * errc::Network both for a server that did not answer and for one that reports itself unavailable,
 * and the server's own error otherwise.
 */
#include "backend/remote/RemoteTransport.h"

#include "backend/ErrorCodes.h"
#include "backend/Wire.h"

namespace velto::remote {

namespace {

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1"))
        return true;
    // 127.0.0.0/8, written as four decimal parts.
    const QStringList parts = host.split(QLatin1Char('.'));
    // Counting the parts refuses names that merely begin like the loopback range:
    // 127.0.0.1.example.com has six, and 127.0.0.example fails at the number below.
    if (parts.size() != 4 || parts.first() != QLatin1String("127"))
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255 || part.size() > 3)
            return false;
    }
    return true;
}

Error badAddress(const QString& url, const QString& why)
{
    return Error::of(QLatin1StringView("backend"),
                     QStringLiteral("velto-server's address %1 %2").arg(url, why));
}

} // namespace

Result<QUrl> RemoteTransport::serverAddress(const QString& url)
{
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty())
        return badAddress(url, QStringLiteral("is not an address (https://host[:port])"));
    // Requests append their path and set their query on this address, and the token travels in a
    // header, so none of these parts has a use here.
    if (!address.userInfo().isEmpty() || address.hasQuery() || address.hasFragment())
        return badAddress(url, QStringLiteral("may hold only a scheme, a host, a port and a path"));
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return address;
    if (scheme == QLatin1String("http")) {
        if (isLoopback(address.host()))
            return address;
        return badAddress(url, QStringLiteral("must be https:// (http:// is taken for this machine only)"));
    }
    return badAddress(url, QStringLiteral("must start with https://"));
}

RemoteTransport::RemoteTransport(QUrl server, net::Network& network, std::chrono::milliseconds timeout)
    : m_server(std::move(server)), m_network(network), m_timeout(timeout)
{}

QUrl RemoteTransport::address(const QString& path, const QString& query) const
{
    QUrl url = m_server;
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    // Setting an empty, non-null query would leave a bare ? at the end of the address.
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

QUrl RemoteTransport::webSocketAddress() const
{
    QUrl url = address(QStringLiteral("/realtime/v1/websocket"), {});
    url.setScheme(url.scheme().toLower() == QLatin1String("https") ? QStringLiteral("wss")
                                                                   : QStringLiteral("ws"));
    return url;
}

// The arguments are taken by value because the coroutine's frame must own them while it is
// suspended; references could outlive the caller's strings.
QCoro::Task<Result<net::HttpReply>> RemoteTransport::send(QByteArray method, QString path, QString token,
                                                          QByteArray body, QString query) const
{
    net::HttpExchange request;
    request.method = std::move(method);
    request.url = address(path, query);
    request.headers.append({QByteArray("Accept"), QByteArray("application/json")});
    if (!body.isEmpty())
        request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    if (!token.isEmpty())
        request.headers.append({QByteArray("Authorization"), "Bearer " + token.toUtf8()});
    request.body = std::move(body);
    request.timeout = m_timeout;
    // Taken out of the member before the wait, as `this` may be gone when the answer comes. After
    // co_await only locals are used.
    net::Network& network = m_network;
    Result<net::HttpReply> reply = co_await network.exchange(std::move(request));
    if (!reply) {
        // A time-out, a refused connection or a certificate that does not verify: the screens show
        // their connection message; what happened stays in the details.
        const Error& failure = reply.error();
        co_return Error::of(errc::Network, QStringLiteral("velto-server did not answer"),
                            failure.details.isEmpty()
                                ? failure.message
                                : failure.message + QStringLiteral(": ") + failure.details);
    }
    // A redirect that reaches this point is an error too: 204 passes, 304 does not.
    if (reply->status < 200 || reply->status > 299) {
        Error refused = wire::decodeError(reply->status, reply->body);
        // The server is there but its database is not (or it has no connection to spare): for the
        // screens that is the same as a server out of reach.
        if (refused.code == QLatin1String("unavailable"))
            co_return Error::of(errc::Network, QStringLiteral("velto-server cannot reach its database"),
                                refused.message);
        co_return refused;
    }
    co_return reply;
}

bool isPathName(const QString& name)
{
    if (name.isEmpty() || name.size() > 63)
        return false;
    // isLetterOrNumber also accepts letters of other scripts, so the bound of 127 is what limits
    // names to ASCII. "a/b", "..", "a%2Fb" and "é" are all refused.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127)
            return false;
    return true;
}

Error closedClient()
{
    return Error::of(errc::Network, QStringLiteral("the client was closed while its request ran"));
}

} // namespace velto::remote
