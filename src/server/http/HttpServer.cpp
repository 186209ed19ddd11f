#include "server/http/HttpServer.h"

#include "backend/ErrorCodes.h"
#include "backend/Wire.h"
#include "server/http/HttpParser.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace velto::server {

namespace {

const QLatin1StringView Unavailable("unavailable");

// A connection that was answered and is to end, or that was refused, gets this long to take
// its last bytes.
constexpr int LingerMs = 5000;

// Answers not yet taken by a client past which its next request waits: one that pipelines
// requests and never reads cannot fill the server's memory.
constexpr qint64 WriteBacklog = 4 * 1024 * 1024;

// What Qt reads ahead of the parser: a whole header block fits, a flood does not.
qint64 readAhead(const HttpLimits& limits)
{
    return qMax<qint64>(64 * 1024, qint64(limits.maxHeaderBytes) + 1);
}

// One address whether it arrived on an IPv4 or an IPv6 socket.
QHostAddress normalized(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(ip);
    QHostAddress out = address;
    out.setScopeId({});
    return out;
}

QString peerKey(const QHostAddress& address, quint16 port)
{
    return address.toString() + QLatin1Char(' ') + QString::number(port);
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray httpDate()
{
    return QLocale::c()
               .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
               .toLatin1() +
           " GMT";
}

bool isHeaderText(const QByteArray& text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

// How the peer finds where an answer's body ends.
enum class Framing
{
    Length,    // Content-Length
    Chunked,   // Transfer-Encoding: chunked (a stream to HTTP/1.1)
    UntilClose // the connection's end (a stream to HTTP/1.0)
};

// The header block of one answer. The server's own headers come first; a handler's header of the
// same name, one that would change the framing, or one that would break the block, is left out.
QByteArray head(const HttpResponse& response, bool keepAlive, Framing framing)
{
    QByteArray out;
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    if (framing == Framing::Length)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    else if (framing == Framing::Chunked)
        out += "Transfer-Encoding: chunked\r\n";
    out += "Date: " + httpDate() + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto& [name, value] : response.headers) {
        const QByteArray lower = name.toLower();
        if (lower == "content-type" || lower == "content-length" || lower == "transfer-encoding" ||
            lower == "date" || lower == "connection")
            continue;
        if (name.isEmpty() || !isHeaderText(name) || name.contains(':') || !isHeaderText(value))
            continue;
        out += name + ": " + value + "\r\n";
    }
    out += "\r\n";
    return out;
}

// The header block and body of an answer that is not streamed.
QByteArray serialize(const HttpResponse& response, bool keepAlive, bool withBody)
{
    QByteArray out = head(response, keepAlive, Framing::Length);
    if (withBody)
        out += response.body;
    return out;
}

// What the socket holds that the peer has not taken yet (over TLS: before and after encryption).
qint64 pendingBytes(const QTcpSocket* socket)
{
    qint64 pending = socket->bytesToWrite();
    if (const auto* tls = qobject_cast<const QSslSocket*>(socket))
        pending += tls->encryptedBytesToWrite();
    return pending;
}

HttpResponse errorResponse(int status, QLatin1StringView code, const QString& message)
{
    HttpResponse response;
    response.status = status;
    response.body = wire::encodeError(Error::of(code, message));
    return response;
}

bool tokenListHas(const QByteArray& value, const QByteArray& token)
{
    for (const QByteArray& part : value.split(','))
        if (part.trimmed().toLower() == token)
            return true;
    return false;
}

// HTTP/1.1 keeps a connection unless it says "close"; HTTP/1.0 keeps it only when it asks.
bool keepsAlive(const HttpRequest& request)
{
    const QByteArray connection = request.header("connection");
    if (tokenListHas(connection, "close"))
        return false;
    return request.version == "HTTP/1.1" || tokenListHas(connection, "keep-alive");
}

void linger(QTcpSocket* socket)
{
    QTimer::singleShot(LingerMs, socket, [socket] { socket->abort(); });
    socket->disconnectFromHost();
}

} // namespace

// One client connection: reads its requests one at a time, byte-exactly, answers each before it
// reads the next, and keeps the connection's time limits.
class HttpConnection : public QObject
{
public:
    HttpConnection(HttpServer& server, QTcpSocket* socket, const QHostAddress& peer)
        : QObject(&server), m_server(server), m_socket(socket), m_peer(peer),
          m_parser(HttpParser::Limits{server.m_limits.maxBodyBytes, server.m_limits.maxHeaderBytes})
    {
        m_socket->setParent(this);
        m_socket->setReadBufferSize(readAhead(server.m_limits));
        m_idle.setSingleShot(true);
        m_idle.setInterval(server.m_limits.idleSeconds * 1000);
        m_slow.setSingleShot(true);
        m_slow.setInterval(server.m_limits.requestSeconds * 1000);
        m_streamLimit.setSingleShot(true);
        // A coarse timer may fire up to 5% early: a stream within its limit is not cut.
        m_streamLimit.setTimerType(Qt::PreciseTimer);
        m_streamLimit.setInterval(server.m_limits.streamSeconds * 1000);
        connect(&m_idle, &QTimer::timeout, this, [this] { m_socket->abort(); });
        connect(&m_slow, &QTimer::timeout, this, [this] { m_socket->abort(); });
        connect(&m_streamLimit, &QTimer::timeout, this, [this] { m_socket->abort(); });
        connect(m_socket, &QIODevice::readyRead, this, &HttpConnection::pump);
        connect(m_socket, &QIODevice::bytesWritten, this, [this] {
            // A client still taking its answer is not idle. While a stream runs, the idle time
            // counts only while some of it waits for the peer: a producer slow to write is not
            // the peer's fault, and the stream's own limit bounds it.
            if (m_streaming) {
                if (pendingBytes(m_socket) > 0)
                    m_idle.start();
                else
                    m_idle.stop();
            } else if (m_idle.isActive()) {
                m_idle.start();
            }
            pump();
        });
        connect(m_socket, &QAbstractSocket::disconnected, this, &HttpConnection::end);
        m_idle.start();
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            QMetaObject::invokeMethod(this, &HttpConnection::end, Qt::QueuedConnection);
        else if (m_socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, &HttpConnection::pump, Qt::QueuedConnection);
    }
    ~HttpConnection() override { m_server.m_connections.remove(this); }

private:
    class Stream;

    void end()
    {
        m_closing = true;
        m_idle.stop();
        m_slow.stop();
        deleteLater();
    }

    void finish()
    {
        m_closing = true;
        m_idle.stop();
        m_slow.stop();
        linger(m_socket);
    }

    void pump()
    {
        while (!m_busy && !m_closing && m_socket->bytesToWrite() <= WriteBacklog) {
            if (m_parser.state() == HttpParser::State::Done) {
                serve(m_parser.take());
                return;
            }
            const qint64 available = m_socket->bytesAvailable();
            if (available <= m_peeked)
                return;
            if (!m_slow.isActive()) {
                // A request's first byte: from here it has requestSeconds to arrive whole.
                m_idle.stop();
                m_slow.start();
            }
            // Peeked, not read: an upgrade's head stays in the socket for the WebSocket handshake.
            const QByteArray bytes = m_socket->peek(available);
            const bool inHead = m_parser.state() == HttpParser::State::Head;
            const qsizetype used = m_parser.feed(QByteArrayView(bytes).sliced(m_peeked));
            if (m_parser.state() == HttpParser::State::Failed) {
                const HttpParser::Failure& f = m_parser.failure();
                send(errorResponse(f.status, f.code, f.message), false, true);
                finish();
                return;
            }
            if (m_parser.state() == HttpParser::State::Head) {
                m_peeked += used;
                continue;
            }
            if (inHead && m_server.isUpgrade(m_parser.head())) {
                upgrade();
                return;
            }
            m_socket->skip(m_peeked + used);
            m_peeked = 0;
        }
    }

    QCoro::Task<> serve(HttpRequest request);

    void send(const HttpResponse& response, bool keepAlive, bool withBody)
    {
        m_socket->write(serialize(response, keepAlive, withBody));
    }

    void startStream()
    {
        m_streaming = true;
        m_idle.stop();
        m_streamLimit.start();
    }

    // The stream's end: its last chunk when all of it went; whether it did.
    bool finishStream(Stream& out);

    // A stream wrote: the peer has idleSeconds to take something of it.
    void streamed()
    {
        if (!m_idle.isActive() && pendingBytes(m_socket) > 0)
            m_idle.start();
    }

    void upgrade()
    {
        m_closing = true;
        m_idle.stop();
        m_slow.stop();
        disconnect(m_socket, nullptr, this, nullptr);
        QTcpSocket* socket = m_socket;
        HttpRequest request = m_parser.take();
        request.peer = m_peer;
        m_server.handOff(socket, request);
        deleteLater();
    }

    HttpServer& m_server;
    QTcpSocket* m_socket;
    QHostAddress m_peer;
    HttpParser m_parser;
    qsizetype m_peeked = 0; // bytes of the head the parser took from a peek, still in the socket
    QTimer m_idle;
    QTimer m_slow;
    QTimer m_streamLimit; // a streamed answer's whole time
    bool m_busy = false;
    bool m_closing = false;
    bool m_streaming = false;
};

// A streamed answer's body on its connection. It lives in the frame of the request it answers,
// which may outlive the connection: it reaches the connection only through a guard. Without a
// connection (gone, or a HEAD request's answer) it is closed from the start.
class HttpConnection::Stream final : public ResponseStream
{
public:
    Stream() = default;
    Stream(HttpConnection* connection, bool chunked)
        : m_connection(connection), m_chunked(chunked),
          m_backlog(connection->m_server.m_limits.streamBacklogBytes),
          m_deadline(qint64(connection->m_server.m_limits.streamSeconds) * 1000, Qt::PreciseTimer)
    {}

    // A producer of an answer nobody takes still runs, so that it lets go of what it holds.
    static QCoro::Task<> runClosed(const HttpResponse::Producer& producer)
    {
        Stream closed;
        co_await producer(closed);
    }

    bool open() const override
    {
        return m_connection && !m_connection->m_closing &&
               m_connection->m_socket->state() == QAbstractSocket::ConnectedState && !m_deadline.hasExpired();
    }

    QCoro::Task<bool> write(QByteArray chunk) override
    {
        if (!open())
            co_return false;
        if (chunk.isEmpty())
            co_return true; // an empty chunk would end the body
        QTcpSocket* socket = m_connection->m_socket;
        if (m_chunked) {
            socket->write(QByteArray::number(chunk.size(), 16) + "\r\n");
            socket->write(chunk);
            socket->write("\r\n");
        } else {
            socket->write(chunk);
        }
        m_connection->streamed();
        // Back-pressure: the producer waits for a slow reader instead of filling memory.
        while (open() && pendingBytes(m_connection->m_socket) > m_backlog)
            co_await progress();
        co_return open();
    }

    void abort() override
    {
        if (open())
            m_connection->m_socket->abort();
    }

    // The last chunk, when the body went whole.
    bool finish()
    {
        if (!open())
            return false;
        if (m_chunked)
            m_connection->m_socket->write("0\r\n\r\n");
        return true;
    }

private:
    // Until the peer takes some of the answer, the connection ends, or the stream's time is up.
    QCoro::Task<> progress()
    {
        QTcpSocket* socket = m_connection->m_socket;
        QTimer wake;
        wake.setSingleShot(true);
        const auto now = [&wake] { wake.start(0); };
        QObject::connect(socket, &QIODevice::bytesWritten, &wake, now);
        QObject::connect(socket, &QAbstractSocket::disconnected, &wake, now);
        QObject::connect(socket, &QObject::destroyed, &wake, now);
        if (auto* tls = qobject_cast<QSslSocket*>(socket))
            QObject::connect(tls, &QSslSocket::encryptedBytesWritten, &wake, now);
        constexpr qint64 Hour = 60 * 60 * 1000;
        const qint64 left = m_deadline.remainingTime(); // negative: no limit
        wake.start(int(left < 0 ? Hour : qBound<qint64>(1, left, Hour)));
        co_await wake;
    }

    QPointer<HttpConnection> m_connection;
    bool m_chunked = false;
    qint64 m_backlog = 0;
    QDeadlineTimer m_deadline;
};

QCoro::Task<> HttpConnection::serve(HttpRequest request)
{
    m_slow.stop();
    m_busy = true;
    request.peer = m_peer;
    bool keepAlive = keepsAlive(request);
    const bool chunked = request.version == "HTTP/1.1";
    const bool withBody = request.method != "HEAD";
    QPointer<HttpConnection> self(this);
    // A copy: the handler's closure lives as long as this request does.
    const HttpServer::Handler handler = m_server.m_handler;
    // Kept to the end: a producer's closure lives as long as its stream does.
    const HttpResponse response = co_await handler(std::move(request));
    if (!self || m_closing) {
        if (response.stream)
            co_await Stream::runClosed(response.stream);
        co_return;
    }
    if (!response.stream) {
        send(response, keepAlive, withBody);
    } else {
        // Without chunks the body ends where the connection does.
        keepAlive = keepAlive && chunked;
        m_socket->write(head(response, keepAlive, chunked ? Framing::Chunked : Framing::UntilClose));
        if (!withBody) {
            co_await Stream::runClosed(response.stream);
            if (!self || m_closing)
                co_return;
        } else {
            startStream();
            // The producer runs to its end even when the connection goes meanwhile; the
            // stream then answers false and touches nothing of it.
            Stream out(this, chunked);
            co_await response.stream(out);
            if (!self)
                co_return;
            const bool whole = finishStream(out);
            if (m_closing)
                co_return;
            if (!whole) {
                // Cut off: a peer must not take a part for the whole answer.
                m_socket->abort();
                co_return;
            }
        }
    }
    m_busy = false;
    if (!keepAlive) {
        finish();
        co_return;
    }
    m_idle.start();
    // Queued: a run of pipelined requests answered at once does not nest.
    QMetaObject::invokeMethod(this, &HttpConnection::pump, Qt::QueuedConnection);
}

bool HttpConnection::finishStream(Stream& out)
{
    const bool whole = out.finish();
    m_streaming = false;
    m_streamLimit.stop();
    m_idle.stop();
    return whole;
}

HttpServer::HttpServer(HttpLimits limits, Handler handler, QObject* parent)
    : QObject(parent), m_limits(limits), m_handler(std::move(handler))
{}

HttpServer::~HttpServer()
{
    close();
}

void HttpServer::setWebSocketHandler(const QString& path, WebSocketHandler handler)
{
    Upgrade& upgrade = m_upgrades[path];
    if (!upgrade.server) {
        upgrade.server = new QWebSocketServer(QStringLiteral("velto"), QWebSocketServer::NonSecureMode, this);
        upgrade.server->setHandshakeTimeout(m_limits.requestSeconds * 1000);
        QWebSocketServer* server = upgrade.server;
        connect(server, &QWebSocketServer::newConnection, this, [this, server] { onUpgraded(server); });
    }
    upgrade.handler = std::move(handler);
}

Status HttpServer::listen(const QHostAddress& address, quint16 port, const QString& certFile,
                          const QString& keyFile)
{
    if (m_listener)
        return Error::of(errc::Internal, QStringLiteral("the server is listening already"));
    QTcpServer* listener = nullptr;
    if (certFile.isEmpty()) {
        listener = new QTcpServer(this);
    } else {
        QFile cert(certFile);
        QFile key(keyFile);
        if (!cert.open(QIODevice::ReadOnly))
            return Error::of(errc::Internal, QStringLiteral("cannot read the certificate file ") + certFile);
        if (!key.open(QIODevice::ReadOnly))
            return Error::of(errc::Internal, QStringLiteral("cannot read the key file ") + keyFile);
        const QList<QSslCertificate> chain = QSslCertificate::fromData(cert.readAll(), QSsl::Pem);
        const QByteArray keyPem = key.readAll();
        QSslKey privateKey(keyPem, QSsl::Rsa, QSsl::Pem);
        if (privateKey.isNull())
            privateKey = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
        if (chain.isEmpty() || privateKey.isNull())
            return Error::of(errc::Internal, QStringLiteral("the certificate or the key is not PEM"));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(privateKey);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        auto* secure = new QSslServer(this);
        secure->setSslConfiguration(tls);
        secure->setHandshakeTimeout(m_limits.requestSeconds * 1000);
        listener = secure;
    }
    // A TLS connection is pending once its handshake is done.
    connect(listener, &QTcpServer::pendingConnectionAvailable, this, &HttpServer::onNewConnections);
    if (!listener->listen(address, port)) {
        const QString why = listener->errorString();
        delete listener;
        return Error::of(errc::Internal, QStringLiteral("cannot listen: ") + why);
    }
    m_listener = listener;
    return {};
}

quint16 HttpServer::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

void HttpServer::close()
{
    if (m_listener) {
        m_listener->close();
        delete m_listener;
        m_listener = nullptr;
    }
    const QSet<HttpConnection*> open = m_connections;
    for (HttpConnection* connection : open)
        delete connection;
    const auto handshakes = m_handshakes;
    m_handshakes.clear();
    for (const Handshake& h : handshakes)
        if (h.socket) {
            h.socket->abort();
            h.socket->deleteLater();
        }
}

void HttpServer::onNewConnections()
{
    while (m_listener && m_listener->hasPendingConnections())
        if (QTcpSocket* socket = m_listener->nextPendingConnection())
            admit(socket);
}

void HttpServer::admit(QTcpSocket* socket)
{
    const QHostAddress peer = normalized(socket->peerAddress());
    const bool proxy = m_limits.proxies.contains(peer);
    if (m_total >= m_limits.maxConnections ||
        (!proxy && m_perAddress.value(peer) >= m_limits.maxConnectionsPerAddress)) {
        refuse(socket);
        return;
    }
    ++m_total;
    if (!proxy)
        ++m_perAddress[peer];
    // Counted until the socket goes, through an upgrade too.
    connect(socket, &QObject::destroyed, this, [this, peer, proxy] {
        --m_total;
        if (proxy)
            return;
        auto it = m_perAddress.find(peer);
        if (it != m_perAddress.end() && --*it <= 0)
            m_perAddress.erase(it);
    });
    m_connections.insert(new HttpConnection(*this, socket, peer));
}

void HttpServer::refuse(QTcpSocket* socket)
{
    socket->setParent(this);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    const HttpResponse busy =
        errorResponse(503, Unavailable, QStringLiteral("too many connections, try again later"));
    socket->write(serialize(busy, false, true));
    linger(socket);
}

bool HttpServer::isUpgrade(const HttpRequest& request) const
{
    return request.method == "GET" && m_upgrades.contains(request.path) &&
           tokenListHas(request.header("upgrade"), "websocket");
}

void HttpServer::handOff(QTcpSocket* socket, const HttpRequest& upgrade)
{
    QWebSocketServer* server = m_upgrades.value(upgrade.path).server;
    const QString key = peerKey(socket->peerAddress(), socket->peerPort());
    m_handshakes.insert(key, Handshake{socket, upgrade});
    socket->setParent(server);
    // A handshake Qt refused, or one that never ended: the socket is nobody's after it.
    connect(socket, &QAbstractSocket::disconnected, this, [this, key, socket = QPointer<QTcpSocket>(socket)] {
        const auto it = m_handshakes.constFind(key);
        if (it == m_handshakes.constEnd() || it->socket != socket)
            return;
        m_handshakes.erase(it);
        if (socket)
            socket->deleteLater();
    });
    server->handleConnection(socket);
}

void HttpServer::onUpgraded(QWebSocketServer* server)
{
    while (server->hasPendingConnections()) {
        QWebSocket* socket = server->nextPendingConnection();
        if (!socket)
            continue;
        const auto it = m_handshakes.constFind(peerKey(socket->peerAddress(), socket->peerPort()));
        if (it == m_handshakes.constEnd()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const HttpRequest upgrade = it->request;
        m_handshakes.erase(it);
        socket->setParent(nullptr);
        const WebSocketHandler handler = m_upgrades.value(upgrade.path).handler;
        handler(socket, upgrade);
    }
}

} // namespace velto::server
