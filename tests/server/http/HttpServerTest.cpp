#include "server/http/HttpServer.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <memory>
#include <optional>

using namespace velto::server;

namespace {

HttpLimits smallLimits()
{
    HttpLimits limits;
    limits.maxBodyBytes = 1000;
    limits.maxHeaderBytes = 1024;
    limits.idleSeconds = 1;
    limits.requestSeconds = 2;
    limits.maxConnectionsPerAddress = 3;
    limits.maxConnections = 100;
    return limits;
}

struct Response
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers)
            if (key == name)
                return value;
        return {};
    }
    QString code() const
    {
        return QJsonDocument::fromJson(body).object().value(QLatin1String("code")).toString();
    }
    QString field(const char* name) const
    {
        return QJsonDocument::fromJson(body).object().value(QLatin1String(name)).toString();
    }
};

// A throwaway self-signed certificate for localhost and its key, for this test only.
const QByteArray kCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBfjCCASWgAwIBAgIUJOr8Eu0yjVlYvrMhFE5WiTPtKX8wCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJbG9jYWxob3N0MCAXDTI2MTIxNzIyNTU1M1oYDzIxMjYxMTIz
MjI1NTUzWjAUMRIwEAYDVQQDDAlsb2NhbGhvc3QwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQi0mWmkHAdwysX2b62ISI2QtUvJcOlJuPzUEM14wTKGKat29W46Xua
6d/Umd3GljD+75d4QUU1+/07tJ7fbwP4o1MwUTAdBgNVHQ4EFgQUwzHEMcSj5mZK
KEEsl7TlD30zp5owHwYDVR0jBBgwFoAUwzHEMcSj5mZKKEEsl7TlD30zp5owDwYD
VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNHADBEAiBrhP+/a+jU+hK/Xd2yzoM+
VUPWMhtU2bo3ByQZ0/42tgIgY7AcU/TK9ZW/zUVBXHEno44oUZZL6OxtGiXWD5fq
O0Y=
-----END CERTIFICATE-----
)";
const QByteArray kKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgSgkSZbmdhrtr2EAZ
giVzZgcTDW0q/5lDGfY3eBk8mc6hRANCAAQi0mWmkHAdwysX2b62ISI2QtUvJcOl
JuPzUEM14wTKGKat29W46Xua6d/Umd3GljD+75d4QUU1+/07tJ7fbwP4
-----END PRIVATE KEY-----
)";

// A raw connection to the server (TLS when asked), driven from the event loop the server shares.
class Client
{
public:
    explicit Client(bool tls = false)
    {
        if (tls) {
            auto* secure = new QSslSocket;
            secure->setPeerVerifyMode(QSslSocket::VerifyNone);
            m_secure = secure;
            m_socket.reset(secure);
        } else {
            m_socket = std::make_unique<QTcpSocket>();
        }
    }
    bool open(quint16 port)
    {
        if (m_secure) {
            m_secure->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            return QTest::qWaitFor([this] { return m_secure->isEncrypted(); }, 5000);
        }
        m_socket->connectToHost(QHostAddress::LocalHost, port);
        return QTest::qWaitFor([this] { return m_socket->state() == QAbstractSocket::ConnectedState; }, 3000);
    }
    void send(const QByteArray& bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    std::optional<Response> read(int timeoutMs = 3000)
    {
        std::optional<Response> out;
        (void)QTest::qWaitFor(
            [&] {
                m_buffer += m_socket->readAll();
                out = parse();
                return out.has_value();
            },
            timeoutMs);
        return out;
    }
    bool closedWithin(int ms)
    {
        return QTest::qWaitFor(
            [this] {
                m_buffer += m_socket->readAll();
                return m_socket->state() == QAbstractSocket::UnconnectedState;
            },
            ms);
    }
    QTcpSocket& socket() { return *m_socket; }

private:
    std::optional<Response> parse()
    {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return std::nullopt;
        Response r;
        const QList<QByteArray> lines = m_buffer.first(end).split('\n');
        r.status = lines.first().split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            r.headers.append({line.first(colon).toLower(), line.sliced(colon + 1).trimmed()});
        }
        const qsizetype length = r.header("content-length").toLongLong();
        if (m_buffer.size() < end + 4 + length)
            return std::nullopt;
        r.body = m_buffer.sliced(end + 4, length);
        m_buffer.remove(0, end + 4 + length);
        return r;
    }

    std::unique_ptr<QTcpSocket> m_socket;
    QSslSocket* m_secure = nullptr;
    QByteArray m_buffer;
};

QByteArray get(const QByteArray& path, const QByteArray& extra = {})
{
    return "GET " + path + " HTTP/1.1\r\nHost: test\r\n" + extra + "\r\n";
}

} // namespace

class HttpServerTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void answersAndKeepsTheConnection();
    void connectionCloseIsHonoured();
    void pipelinedRequestsAreAnsweredInOrder();
    void aBodyOverItsLimitIsRefusedBeforeItIsSent();
    void refusals_data();
    void refusals();
    void answersWaitForAClientThatDoesNotRead();
    void anIdleConnectionIsClosed();
    void aRequestTrickledInIsClosed();
    void anAddressHoldsItsShareOfConnections();
    void aConnectionDroppedDuringItsHandlerIsForgotten();
    void aWebSocketUpgradeReachesItsHandlerWithItsHeaders();
    void aRefusedHandshakeLeavesNothingOpen();
    void servesTlsAndUpgradesOverIt();

private:
    HttpServer::Handler echo();

    std::unique_ptr<HttpServer> m_server;
    int m_handled = 0;
    QList<QPair<QWebSocket*, HttpRequest>> m_upgraded;
};

// Echoes what it read; "/slow" answers after a while, "/hold" after a long while.
HttpServer::Handler HttpServerTest::echo()
{
    return [this](HttpRequest request) -> QCoro::Task<HttpResponse> {
        ++m_handled;
        const int pause = request.path == QLatin1String("/slow")   ? 300
                          : request.path == QLatin1String("/hold") ? 500
                                                                   : 0;
        if (pause > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(pause);
            co_await timer;
        }
        QJsonObject echo;
        echo.insert(QStringLiteral("method"), QString::fromLatin1(request.method));
        echo.insert(QStringLiteral("path"), request.path);
        echo.insert(QStringLiteral("body"), QString::fromUtf8(request.body));
        echo.insert(QStringLiteral("peer"), request.peer.toString());
        HttpResponse response;
        response.body = QJsonDocument(echo).toJson(QJsonDocument::Compact);
        if (request.path == QLatin1String("/big"))
            response.body = QByteArray(1024 * 1024, 'b');
        response.headers.append(qMakePair(QByteArray("X-Echo"), QByteArray("yes")));
        response.headers.append(qMakePair(QByteArray("X-Bad"), QByteArray("a\r\nSet-Cookie: x")));
        co_return response;
    };
}

void HttpServerTest::init()
{
    m_handled = 0;
    m_upgraded.clear();
    m_server = std::make_unique<HttpServer>(smallLimits(), echo());
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0).ok());
    QVERIFY(m_server->port() != 0);
}

void HttpServerTest::cleanup()
{
    for (const auto& [socket, request] : std::as_const(m_upgraded))
        delete socket;
    m_upgraded.clear();
    m_server.reset();
}

void HttpServerTest::answersAndKeepsTheConnection()
{
    Client client;
    QVERIFY(client.open(m_server->port()));
    client.send("POST /rest/v1/t?x=1 HTTP/1.1\r\nHost: test\r\nContent-Length: 5\r\n\r\nhello");
    const auto first = client.read();
    QVERIFY(first);
    QCOMPARE(first->status, 200);
    QCOMPARE(first->field("method"), QStringLiteral("POST"));
    QCOMPARE(first->field("path"), QStringLiteral("/rest/v1/t"));
    QCOMPARE(first->field("body"), QStringLiteral("hello"));
    QCOMPARE(first->field("peer"), QStringLiteral("127.0.0.1"));
    QCOMPARE(first->header("content-type"), QByteArray("application/json"));
    QCOMPARE(first->header("connection"), QByteArray("keep-alive"));
    QVERIFY(first->header("date").endsWith(" GMT"));
    QCOMPARE(first->header("x-echo"), QByteArray("yes"));
    // A header that would split the block is left out, not written.
    QVERIFY(first->header("x-bad").isEmpty());
    QVERIFY(first->header("set-cookie").isEmpty());

    client.send(get("/second"));
    const auto second = client.read();
    QVERIFY(second);
    QCOMPARE(second->field("path"), QStringLiteral("/second"));
    QCOMPARE(m_handled, 2);
}

void HttpServerTest::connectionCloseIsHonoured()
{
    Client client;
    QVERIFY(client.open(m_server->port()));
    client.send(get("/a", "Connection: close\r\n"));
    const auto response = client.read();
    QVERIFY(response);
    QCOMPARE(response->header("connection"), QByteArray("close"));
    QVERIFY(client.closedWithin(2000));
}

void HttpServerTest::pipelinedRequestsAreAnsweredInOrder()
{
    Client client;
    QVERIFY(client.open(m_server->port()));
    client.send(get("/slow") + get("/fast") + get("/slow"));
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        const auto response = client.read();
        QVERIFY(response);
        paths.append(response->field("path"));
    }
    QCOMPARE(paths, QStringList({"/slow", "/fast", "/slow"}));
}

void HttpServerTest::aBodyOverItsLimitIsRefusedBeforeItIsSent()
{
    Client client;
    QVERIFY(client.open(m_server->port()));
    client.send("POST /rest/v1/t HTTP/1.1\r\nHost: test\r\nContent-Length: 5000\r\n\r\n");
    const auto response = client.read();
    QVERIFY(response);
    QCOMPARE(response->status, 413);
    QCOMPARE(response->code(), QStringLiteral("payload_too_large"));
    QCOMPARE(response->header("connection"), QByteArray("close"));
    QVERIFY(client.closedWithin(2000));
    QCOMPARE(m_handled, 0);
}

void HttpServerTest::refusals_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("chunked") << QByteArray(
                                    "POST /x HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n")
                             << 411 << "length_required";
    QTest::newRow("header flood") << "GET / HTTP/1.1\r\nHost: t\r\nX-Flood: " + QByteArray(4000, 'a') << 413
                                  << "payload_too_large";
    QTest::newRow("malformed") << QByteArray("GET / HTTP/1.1\r\nX Y: 1\r\n\r\n") << 400 << "bad_request";
}

void HttpServerTest::refusals()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QString, code);
    Client client;
    QVERIFY(client.open(m_server->port()));
    client.send(request);
    const auto response = client.read();
    QVERIFY(response);
    QCOMPARE(response->status, status);
    QCOMPARE(response->code(), code);
    QVERIFY(client.closedWithin(2000));
    QCOMPARE(m_handled, 0);
}

void HttpServerTest::answersWaitForAClientThatDoesNotRead()
{
    Client client;
    QVERIFY(client.open(m_server->port()));
    // Qt would read into memory without end on the client's side.
    client.socket().setReadBufferSize(64 * 1024);
    QByteArray requests;
    for (int i = 0; i < 40; ++i)
        requests += get("/big");
    client.send(requests);
    QTest::qWait(500); // within the idle second: a client that takes nothing for that long is closed
    // Forty megabytes do not fit in the socket buffers: the server stopped answering.
    QVERIFY2(m_handled < 40, qPrintable(QString::number(m_handled)));
    client.socket().setReadBufferSize(0);
    for (int i = 0; i < 40; ++i) {
        const auto response = client.read(5000);
        QVERIFY(response);
        QCOMPARE(response->body.size(), 1024 * 1024);
    }
    QCOMPARE(m_handled, 40);
}

void HttpServerTest::anIdleConnectionIsClosed()
{
    Client silent;
    QVERIFY(silent.open(m_server->port()));
    Client answered;
    QVERIFY(answered.open(m_server->port()));
    answered.send(get("/a"));
    QVERIFY(answered.read());
    QVERIFY(!silent.closedWithin(500));
    QVERIFY(silent.closedWithin(2000));
    QVERIFY(answered.closedWithin(2000));
    QTRY_COMPARE(m_server->connectionCount(), 0);
}

void HttpServerTest::aRequestTrickledInIsClosed()
{
    Client client;
    QVERIFY(client.open(m_server->port()));
    const QByteArray head = get("/a", "X-Long: " + QByteArray(200, 'x') + "\r\n");
    // A byte every 200 ms never leaves the connection idle for its second, but the request as a
    // whole has two.
    QElapsedTimer clock;
    clock.start();
    qsizetype sent = 0;
    while (client.socket().state() == QAbstractSocket::ConnectedState && sent < head.size() - 1) {
        client.send(head.mid(sent++, 1));
        QTest::qWait(200);
    }
    QVERIFY(client.closedWithin(1000));
    QVERIFY2(clock.elapsed() >= 1900 && clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_handled, 0);
}

void HttpServerTest::anAddressHoldsItsShareOfConnections()
{
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Client>());
        QVERIFY(clients.back()->open(m_server->port()));
        clients.back()->send(get("/a"));
        QVERIFY(clients.back()->read());
    }
    Client extra;
    QVERIFY(extra.open(m_server->port()));
    const auto refused = extra.read();
    QVERIFY(refused);
    QCOMPARE(refused->status, 503);
    QCOMPARE(refused->code(), QStringLiteral("unavailable"));
    QVERIFY(extra.closedWithin(2000));
    // The others keep working; once one goes, a new one is let in.
    clients[1]->send(get("/b"));
    QVERIFY(clients[1]->read());
    clients[0]->socket().abort();
    QTRY_COMPARE(m_server->connectionCount(), 2);
    Client next;
    QVERIFY(next.open(m_server->port()));
    next.send(get("/c"));
    const auto answered = next.read();
    QVERIFY(answered);
    QCOMPARE(answered->status, 200);
}

void HttpServerTest::aConnectionDroppedDuringItsHandlerIsForgotten()
{
    {
        Client client;
        QVERIFY(client.open(m_server->port()));
        client.send(get("/hold") + get("/never"));
        QTRY_COMPARE(m_handled, 1);
        client.socket().abort();
    }
    QTRY_COMPARE(m_server->connectionCount(), 0);
    QTest::qWait(700); // the handler ends with nobody to answer
    QCOMPARE(m_handled, 1);
    Client after;
    QVERIFY(after.open(m_server->port()));
    after.send(get("/after"));
    QVERIFY(after.read());
}

void HttpServerTest::aWebSocketUpgradeReachesItsHandlerWithItsHeaders()
{
    m_server->setWebSocketHandler(
        QStringLiteral("/realtime/v1/websocket"), [this](QWebSocket* socket, const HttpRequest& upgrade) {
            m_upgraded.append({socket, upgrade});
            connect(socket, &QWebSocket::textMessageReceived, socket,
                    [socket](const QString& text) { socket->sendTextMessage(text); });
        });
    // The same path without the upgrade is an ordinary request.
    Client plain;
    QVERIFY(plain.open(m_server->port()));
    plain.send(get("/realtime/v1/websocket"));
    const auto ordinary = plain.read();
    QVERIFY(ordinary);
    QCOMPARE(ordinary->status, 200);

    QWebSocket device;
    QNetworkRequest request(
        QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket?v=1").arg(m_server->port())));
    request.setRawHeader("Authorization", "Bearer device-token");
    device.open(request);
    QTRY_COMPARE(m_upgraded.size(), 1);
    QTRY_COMPARE(device.state(), QAbstractSocket::ConnectedState);
    const HttpRequest& upgrade = m_upgraded.first().second;
    QCOMPARE(upgrade.bearer(), QByteArray("device-token"));
    QCOMPARE(upgrade.path, QStringLiteral("/realtime/v1/websocket"));
    QCOMPARE(upgrade.queryItem(QStringLiteral("v")), QStringLiteral("1"));
    QCOMPARE(upgrade.peer, QHostAddress(QHostAddress::LocalHost));
    qInfo("QWebSocket::request() has the Authorization header: %s",
          m_upgraded.first().first->request().hasRawHeader("Authorization") ? "yes" : "no");

    QString echoed;
    connect(&device, &QWebSocket::textMessageReceived, this,
            [&echoed](const QString& text) { echoed = text; });
    device.sendTextMessage(QStringLiteral("{\"type\":\"ping\"}"));
    QTRY_COMPARE(echoed, QStringLiteral("{\"type\":\"ping\"}"));
    // The upgraded socket counts against its address until it closes.
    QCOMPARE(m_server->connectionCount(), 2);
    delete m_upgraded.takeFirst().first;
    QTRY_COMPARE(device.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(m_server->connectionCount(), 1);
}

void HttpServerTest::aRefusedHandshakeLeavesNothingOpen()
{
    m_server->setWebSocketHandler(QStringLiteral("/ws"),
                                  [this](QWebSocket* socket, const HttpRequest& upgrade) {
                                      m_upgraded.append({socket, upgrade});
                                  });
    Client client;
    QVERIFY(client.open(m_server->port()));
    // No Sec-WebSocket-Key: Qt's handshake refuses it.
    client.send(get("/ws", "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"));
    QVERIFY(client.closedWithin(3000));
    QTRY_COMPARE(m_server->connectionCount(), 0);
    QVERIFY(m_upgraded.isEmpty());
}

void HttpServerTest::servesTlsAndUpgradesOverIt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    for (const auto& [path, pem] : {qMakePair(cert, kCertificate), qMakePair(key, kKey)}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pem);
    }
    HttpServer refused(smallLimits(), echo());
    QVERIFY(!refused.listen(QHostAddress::LocalHost, 0, dir.filePath(QStringLiteral("none.pem")), key).ok());
    QVERIFY(!refused.listen(QHostAddress::LocalHost, 0, key, key).ok());

    HttpServer tls(smallLimits(), echo());
    QVERIFY(tls.listen(QHostAddress::LocalHost, 0, cert, key).ok());
    tls.setWebSocketHandler(QStringLiteral("/ws"), [this](QWebSocket* socket, const HttpRequest& upgrade) {
        m_upgraded.append({socket, upgrade});
    });
    Client client(true);
    QVERIFY(client.open(tls.port()));
    client.send(get("/over-tls") + get("/again"));
    const auto first = client.read();
    QVERIFY(first);
    QCOMPARE(first->field("path"), QStringLiteral("/over-tls"));
    const auto second = client.read();
    QVERIFY(second);
    QCOMPARE(second->field("path"), QStringLiteral("/again"));

    QWebSocket device;
    connect(&device, &QWebSocket::sslErrors, &device, [&device] { device.ignoreSslErrors(); });
    QNetworkRequest request(QUrl(QStringLiteral("wss://127.0.0.1:%1/ws").arg(tls.port())));
    request.setRawHeader("Authorization", "Bearer over-tls");
    device.open(request);
    QTRY_COMPARE(m_upgraded.size(), 1);
    QCOMPARE(m_upgraded.first().second.bearer(), QByteArray("over-tls"));
    QTRY_COMPARE(device.state(), QAbstractSocket::ConnectedState);
}

QTEST_GUILESS_MAIN(HttpServerTest)
#include "HttpServerTest.moc"
