/*
 * Runs a real HttpServer on loopback and checks its answers, limits, timeouts, WebSocket upgrades,
 * TLS and streamed bodies from the client's side. Server, handlers and clients share one event
 * loop, so a wait has to spin that loop (qWaitFor, qWait, the QTRY macros); a blocking call would
 * stop the server as well. init gives each test, and each data row, a fresh server whose handler
 * is echo. For the stream paths echo hands over m_producer, which notes in m_log what its writes
 * answered, timed on m_clock. Tests that need other limits call restart, which replaces the server
 * and so changes its port.
 */
#include "server/http/HttpServer.h"

#include "support/TestCertificate.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <memory>
#include <optional>
#include <utility>

using namespace velto::server;

namespace {

// The idle second is shorter than the two seconds for a request, so a test can tell which of them
// closed a connection. Likewise 3 connections per address lie far below the total of 100, so it is
// the share that stops a fourth client.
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

// For streams: the connection's own idle limit far away unless a case asks for it, and a
// backlog small enough that back-pressure shows on loopback.
HttpLimits streamLimits(int idleSeconds = 10, int streamSeconds = 30)
{
    HttpLimits limits = smallLimits();
    limits.idleSeconds = idleSeconds;
    // Raised from the 2 seconds of smallLimits, so that the limit under test in a stream case is
    // the idle or the stream limit.
    limits.requestSeconds = 10;
    limits.streamBacklogBytes = 256 * 1024;
    limits.streamSeconds = streamSeconds;
    return limits;
}

// Suspends only the coroutine that awaits it; the event loop goes on serving sockets meanwhile.
// The timer lives in this coroutine's frame until it has fired.
QCoro::Task<> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// One answer as the client read it. parseHead lower-cases the header names, so header() has to be
// asked with lower-case names.
struct Response
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QList<qsizetype> chunks; // the sizes of a chunked body's chunks, in order
    bool malformed = false;  // a chunked body that broke its framing

    // Returns the first match. An absent header and an empty one both give an empty array, which
    // is why tests use isEmpty() to show that a header was not sent.
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers)
            if (key == name)
                return value;
        return {};
    }
    // The error code in the JSON body of a refusal. A body that is not a JSON object gives an
    // empty string, so a comparison fails instead of crashing.
    QString code() const
    {
        return QJsonDocument::fromJson(body).object().value(QLatin1String("code")).toString();
    }
    QString field(const char* name) const
    {
        return QJsonDocument::fromJson(body).object().value(QLatin1String(name)).toString();
    }
};

using velto::test::kCertificate;
using velto::test::kKey;

// A raw connection to the server (TLS when asked), driven from the event loop the server shares.
class Client
{
public:
    // m_socket owns the socket in both cases. For TLS, m_secure points at the same object, to
    // reach the calls QTcpSocket does not have.
    explicit Client(bool tls = false)
    {
        if (tls) {
            auto* secure = new QSslSocket;
            // The handshake then does not depend on who issued the test certificate or on the name
            // in it.
            secure->setPeerVerifyMode(QSslSocket::VerifyNone);
            m_secure = secure;
            m_socket.reset(secure);
        } else {
            m_socket = std::make_unique<QTcpSocket>();
        }
    }
    // True once the socket is connected, or encrypted for TLS. That does not mean the server will
    // serve it: a client over the connection limit opens just the same and then reads a 503.
    bool open(quint16 port)
    {
        if (m_secure) {
            m_secure->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            return QTest::qWaitFor([this] { return m_secure->isEncrypted(); }, 5000);
        }
        m_socket->connectToHost(QHostAddress::LocalHost, port);
        return QTest::qWaitFor([this] { return m_socket->state() == QAbstractSocket::ConnectedState; }, 3000);
    }
    // flush hands the system what it will take now; whatever is left goes out when the event loop
    // next runs.
    void send(const QByteArray& bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    // Returns the next whole answer, or nothing if it is not complete in time. Bytes of an
    // unfinished or later answer stay in m_buffer for the next call.
    std::optional<Response> read(int timeoutMs = 3000)
    {
        std::optional<Response> out;
        (void)QTest::qWaitFor(
            [&] {
                m_buffer += m_socket->readAll();
                // parse() removes the answer it returns from the buffer. The wait ends at the
                // first one, so a second answer cannot overwrite it.
                out = parse();
                return out.has_value();
            },
            timeoutMs);
        return out;
    }
    // Keeps reading while it waits, so what arrived before the close can still be parsed
    // afterwards. It also serves the opposite check, that a connection is still open after ms.
    bool closedWithin(int ms)
    {
        return QTest::qWaitFor(
            [this] {
                m_buffer += m_socket->readAll();
                return m_socket->state() == QAbstractSocket::UnconnectedState;
            },
            ms);
    }
    // The head of the next answer alone (an answer to HEAD has no body whatever its headers say).
    std::optional<Response> readHead(int timeoutMs = 3000)
    {
        qsizetype end = -1;
        (void)QTest::qWaitFor(
            [&] {
                m_buffer += m_socket->readAll();
                end = m_buffer.indexOf("\r\n\r\n");
                return end >= 0;
            },
            timeoutMs);
        if (end < 0)
            return std::nullopt;
        Response r = parseHead(m_buffer, end);
        // Only the head and its blank line go; whatever follows is taken as the start of the next
        // answer.
        m_buffer.remove(0, end + 4);
        return r;
    }
    // Everything that came until the server closed the connection (an HTTP/1.0 stream's answer).
    QByteArray readUntilClosed(int ms)
    {
        (void)closedWithin(ms);
        // Picks up bytes that arrived together with the close. The buffer is handed over and left
        // empty. On a timeout this returns what has come so far, so the caller checks the socket's
        // state itself.
        m_buffer += m_socket->readAll();
        return std::exchange(m_buffer, {});
    }
    QTcpSocket& socket() { return *m_socket; }

    // The head of an answer in `bytes`, and where its body starts.
    static Response parseHead(const QByteArray& bytes, qsizetype end)
    {
        Response r;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes below.
        const QList<QByteArray> lines = bytes.first(end).split('\n');
        // The second word of the status line: "HTTP/1.1 200 OK" gives 200. If there is none the
        // status is 0.
        r.status = lines.first().split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            // Only the first colon separates name from value, so the colons in the time of a Date
            // header stay in its value.
            const qsizetype colon = line.indexOf(':');
            r.headers.append({line.first(colon).toLower(), line.sliced(colon + 1).trimmed()});
        }
        return r;
    }

private:
    // Takes one whole answer off the front of m_buffer. Until all of it is there the buffer is
    // left untouched, and the next call starts again from the head.
    std::optional<Response> parse()
    {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return std::nullopt;
        Response r = parseHead(m_buffer, end);
        if (r.header("transfer-encoding") == "chunked")
            return parseChunked(std::move(r), end + 4);
        // A missing length reads as 0, an answer without a body. A body that ends with the
        // connection therefore cannot be read this way; readUntilClosed is for those.
        const qsizetype length = r.header("content-length").toLongLong();
        if (m_buffer.size() < end + 4 + length)
            return std::nullopt;
        r.body = m_buffer.sliced(end + 4, length);
        m_buffer.remove(0, end + 4 + length);
        return r;
    }

    // `<hex size>\r\n<bytes>\r\n` until a chunk of size 0 and its blank line; nothing until all
    // of it is there.
    std::optional<Response> parseChunked(Response r, qsizetype at)
    {
        // For "5\r\nalpha\r\n0\r\n\r\n" counted from 0, the size line ends at 3, the data at 8 and
        // its line end at 10. The size 0 line then ends at 13 and the blank line at 15, which is
        // where the next answer starts.
        for (;;) {
            const qsizetype lineEnd = m_buffer.indexOf("\r\n", at);
            if (lineEnd < 0)
                return std::nullopt;
            bool hex = false;
            const qsizetype size = m_buffer.sliced(at, lineEnd - at).toLongLong(&hex, 16);
            at = lineEnd + 2;
            // An empty size line or one with anything but hex digits fails the conversion and
            // breaks the framing.
            if (!hex || size < 0) {
                r.malformed = true;
                break;
            }
            // The two extra bytes are the line end behind the data, which must have arrived before
            // it can be checked.
            if (m_buffer.size() < at + size + 2)
                return std::nullopt;
            if (m_buffer.sliced(at + size, 2) != "\r\n") {
                r.malformed = true;
                break;
            }
            // The line end was compared above, so for size 0 the closing blank line is already
            // confirmed and only has to be stepped over.
            if (size == 0) {
                at += 2;
                break;
            }
            // The closing chunk is not recorded, so the list holds one entry for each chunk that
            // carried data.
            r.chunks.append(size);
            r.body += m_buffer.sliced(at, size);
            at += size + 2;
        }
        // After broken framing there is no telling where the next answer begins, so the whole
        // buffer is dropped.
        m_buffer.remove(0, r.malformed ? m_buffer.size() : at);
        return r;
    }

    std::unique_ptr<QTcpSocket> m_socket;
    // Not owned: the same object as m_socket, or null on a plain connection.
    QSslSocket* m_secure = nullptr;
    // Bytes received but not yet returned; with pipelined requests this can hold several answers.
    QByteArray m_buffer;
};

// extra has to be whole header lines, each with its line end, because the blank line that ends the
// head is added right behind it.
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
    void aStreamArrivesChunkedAndKeepsTheConnection();
    void aStreamIsCutOff_data();
    void aStreamIsCutOff();
    void aStreamOutlivesItsConnection_data();
    void aStreamOutlivesItsConnection();
    void aStreamNobodyTakesStillRuns_data();
    void aStreamNobodyTakesStillRuns();
    void aStreamToHttp10IsUnchunkedAndClosed_data();
    void aStreamToHttp10IsUnchunkedAndClosed();
    void theNetworkAccessManagerReadsAStream_data();
    void theNetworkAccessManagerReadsAStream();

private:
    // What the producer of "/stream" did.
    struct StreamLog
    {
        // Raised after each accepted write, so a test can wait for it to see that the stream is
        // under way.
        int accepted = 0;              // writes answered true
        qint64 acceptedBytes = 0;      // and their bytes
        qint64 refusedAt = -1;         // m_clock's time when a write answered false
        // Only endless() measures this; after producer() it is still -1.
        qint64 refusedWaitMs = -1;     // how long that write took
        bool openAfterRefusal = false; // or after abort()
        bool wroteAfterAbort = false;
        // Set by the last statement of both producers. Tests wait for it before they read the
        // final values of the other fields.
        bool ended = false;
    };

    HttpServer::Handler echo();
    void restart(const HttpLimits& limits);
    // Writes `chunks`, `pauseMs` apart, stopping at the first write answered false; then aborts
    // the answer when asked.
    HttpResponse::Producer producer(QList<QByteArray> chunks, int pauseMs, bool abortAtEnd = false);
    // Writes chunks of `bytes` `pauseMs` apart until a write answers false.
    HttpResponse::Producer endless(int bytes, int pauseMs);

    // Replaced by restart(), and reset by one test while a stream is still running, so the port is
    // read anew for each client.
    std::unique_ptr<HttpServer> m_server;
    // Counted when the handler starts, before its pause: a test can see that a request is being
    // handled while its answer is still to come.
    int m_handled = 0;
    // The sockets belong to the test once the handler has stored them; cleanup() deletes those
    // still listed.
    QList<QPair<QWebSocket*, HttpRequest>> m_upgraded;
    // Copied into the answer when echo reaches that point, so it has to be set before the request
    // is sent.
    HttpResponse::Producer m_producer; // the answer to "/stream"
    StreamLog m_log;
    QElapsedTimer m_clock;
};

// Echoes what it read; "/slow" answers after a while, "/hold" after a long while. "/stream" and
// "/late-stream" (after a while) answer with m_producer.
HttpServer::Handler HttpServerTest::echo()
{
    // The request is taken by value, so it stays in the coroutine's frame across the pause and can
    // be echoed afterwards.
    return [this](HttpRequest request) -> QCoro::Task<HttpResponse> {
        ++m_handled;
        // 300 ms for "/slow" and "/late-stream", 500 ms for "/hold". The other paths are answered
        // without suspending at all.
        const int pause =
            request.path == QLatin1String("/slow") || request.path == QLatin1String("/late-stream") ? 300
            : request.path == QLatin1String("/hold")                                                ? 500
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
        // Written as it is, this value would end its line and put a Set-Cookie header of its own
        // into the answer.
        response.headers.append(qMakePair(QByteArray("X-Bad"), QByteArray("a\r\nSet-Cookie: x")));
        if (request.path == QLatin1String("/stream") || request.path == QLatin1String("/late-stream")) {
            // The JSON body set above stays in the response; the stream tests compare the received
            // body with the producer's chunks alone, so it must not be sent.
            response.stream = m_producer;
            // A handler's framing header would contradict the server's.
            response.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("3")));
            response.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("identity")));
        }
        co_return response;
    };
}

void HttpServerTest::restart(const HttpLimits& limits)
{
    // The new server is complete before the assignment destroys the old one.
    m_server = std::make_unique<HttpServer>(limits, echo());
    // Port 0 lets the system pick a free port, so runs side by side do not collide. The checks in
    // here return from restart() only, not from the test that called it.
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0).ok());
    QVERIFY(m_server->port() != 0);
}

HttpResponse::Producer HttpServerTest::producer(QList<QByteArray> chunks, int pauseMs, bool abortAtEnd)
{
    // A coroutine lambda keeps its captures in the closure, not in its frame. The copy of the
    // producer being run must therefore outlive the coroutine, since chunks and pauseMs are read
    // again after each suspension.
    return [this, chunks, pauseMs, abortAtEnd](ResponseStream& out) -> QCoro::Task<void> {
        for (const QByteArray& chunk : chunks) {
            const bool sent = co_await out.write(chunk);
            if (!sent) {
                // Leaving the loop still runs the abort part, when asked for, and sets ended.
                m_log.refusedAt = m_clock.elapsed();
                break;
            }
            ++m_log.accepted;
            m_log.acceptedBytes += chunk.size();
            co_await pause(pauseMs);
        }
        if (abortAtEnd) {
            out.abort();
            // Noted here and checked by the test: after abort() the stream must count as closed,
            // and the late write below must answer false.
            m_log.openAfterRefusal = out.open();
            const QByteArray late("late");
            m_log.wroteAfterAbort = co_await out.write(late);
        }
        m_log.ended = true;
    };
}

HttpResponse::Producer HttpServerTest::endless(int bytes, int pauseMs)
{
    // With pauseMs 0 this coroutine gives way to the event loop only while a write waits. It thus
    // depends on back-pressure: the backlog has to fill for anything else to run.
    return [this, bytes, pauseMs](ResponseStream& out) -> QCoro::Task<void> {
        const QByteArray chunk(bytes, 'c');
        for (;;) {
            // Taken anew before each write, so refusedWaitMs is the time of the refused write
            // alone and not of the whole stream.
            const qint64 started = m_clock.elapsed();
            const bool sent = co_await out.write(chunk);
            if (!sent) {
                m_log.refusedAt = m_clock.elapsed();
                m_log.refusedWaitMs = m_log.refusedAt - started;
                // A refused write and an open stream would contradict each other, so the state is
                // recorded at once.
                m_log.openAfterRefusal = out.open();
                break;
            }
            ++m_log.accepted;
            m_log.acceptedBytes += chunk.size();
            if (pauseMs > 0)
                co_await pause(pauseMs);
        }
        m_log.ended = true;
    };
}

// QTest runs this before each test function and each data row, so counters, log and server do not
// carry over from one to the next.
void HttpServerTest::init()
{
    m_handled = 0;
    m_upgraded.clear();
    m_producer = {};
    m_log = {};
    m_clock.start();
    restart(smallLimits());
}

// Upgraded sockets are deleted while m_server still exists, and the list is emptied so that no
// deleted pointer stays in it.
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
    // The client did not ask for this: HTTP/1.1 keeps a connection unless told otherwise, and the
    // second request below relies on it.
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

// "/fast" needs no pause while the "/slow" before it takes 300 ms. A server running the handlers
// side by side and writing as they finish would send "/fast" first.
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
    // The announced 5000 bytes exceed the limit of 1000, and not one of them is sent. An answer
    // therefore shows that the head alone was enough.
    client.send("POST /rest/v1/t HTTP/1.1\r\nHost: test\r\nContent-Length: 5000\r\n\r\n");
    const auto response = client.read();
    QVERIFY(response);
    QCOMPARE(response->status, 413);
    QCOMPARE(response->code(), QStringLiteral("payload_too_large"));
    // The connection cannot be kept: a body sent after all would be read as the next request.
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
    // The head never ends, so the server must refuse it on passing 1024 bytes instead of waiting
    // for the blank line.
    QTest::newRow("header flood") << "GET / HTTP/1.1\r\nHost: t\r\nX-Flood: " + QByteArray(4000, 'a') << 413
                                  << "payload_too_large";
    // The space inside the header name is what makes this head malformed.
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
    // A refused request must not reach the handler.
    QCOMPARE(m_handled, 0);
}

// Back-pressure across whole answers: when the client stops taking bytes, the server must stop
// calling the handler for the requests already queued, and carry on once the client reads again.
void HttpServerTest::answersWaitForAClientThatDoesNotRead()
{
    Client client;
    QVERIFY(client.open(m_server->port()));
    // Qt would read into memory without end on the client's side.
    client.socket().setReadBufferSize(64 * 1024);
    // Forty requests of 33 bytes are 1320 together, more than the 1024 allowed for one head, so
    // the limit has to be counted per request.
    QByteArray requests;
    for (int i = 0; i < 40; ++i)
        requests += get("/big");
    client.send(requests);
    QTest::qWait(500); // within the idle second: a client that takes nothing for that long is closed
    // Forty megabytes do not fit in the socket buffers: the server stopped answering.
    QVERIFY2(m_handled < 40, qPrintable(QString::number(m_handled)));
    // 0 takes the cap off the client's buffer, so the waiting answers can flow.
    client.socket().setReadBufferSize(0);
    for (int i = 0; i < 40; ++i) {
        const auto response = client.read(5000);
        QVERIFY(response);
        QCOMPARE(response->body.size(), 1024 * 1024);
    }
    // The stop lost no request and repeated none.
    QCOMPARE(m_handled, 40);
}

// One client never sends anything, the other falls silent after an answer; the idle second must
// apply to both.
void HttpServerTest::anIdleConnectionIsClosed()
{
    Client silent;
    QVERIFY(silent.open(m_server->port()));
    Client answered;
    QVERIFY(answered.open(m_server->port()));
    answered.send(get("/a"));
    QVERIFY(answered.read());
    // Half the idle limit: the connection must still be open here, so the close that follows is
    // the timeout's work.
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
    // The last byte is held back, so the request can never complete. Sending the other 240 bytes
    // would take 48 seconds; it is the server's close that ends this loop, after about ten of
    // them.
    while (client.socket().state() == QAbstractSocket::ConnectedState && sent < head.size() - 1) {
        client.send(head.mid(sent++, 1));
        QTest::qWait(200);
    }
    QVERIFY(client.closedWithin(1000));
    // The close belongs to the two-second request limit. The 100 ms below it allow for timers, and
    // the upper bound for a slow machine.
    QVERIFY2(clock.elapsed() >= 1900 && clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_handled, 0);
}

// Three clients fill the share of one address, a fourth is refused, and a place given up can be
// used again. The second half repeats this behind a listed proxy, where only the total counts.
void HttpServerTest::anAddressHoldsItsShareOfConnections()
{
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Client>());
        QVERIFY(clients.back()->open(m_server->port()));
        // A finished exchange proves that the server has admitted this client before the next one
        // opens.
        clients.back()->send(get("/a"));
        QVERIFY(clients.back()->read());
    }
    Client extra;
    QVERIFY(extra.open(m_server->port()));
    // The extra client sends nothing: the 503 comes unasked, as soon as the server sees the
    // connection.
    const auto refused = extra.read();
    QVERIFY(refused);
    QCOMPARE(refused->status, 503);
    QCOMPARE(refused->code(), QStringLiteral("unavailable"));
    QVERIFY(extra.closedWithin(2000));
    // The others keep working; once one goes, a new one is let in.
    clients[1]->send(get("/b"));
    QVERIFY(clients[1]->read());
    clients[0]->socket().abort();
    // The server has to notice the abort first; a client opened before that would still find the
    // share used up.
    QTRY_COMPARE(m_server->connectionCount(), 2);
    Client next;
    QVERIFY(next.open(m_server->port()));
    next.send(get("/c"));
    const auto answered = next.read();
    QVERIFY(answered);
    QCOMPARE(answered->status, 200);

    // The proxy in front carries every device's connections: only the total holds it.
    HttpLimits proxied = smallLimits();
    proxied.maxConnections = 6;
    // Every client here comes from the loopback address, so listing it as a proxy lifts the share
    // of 3, which is still set. Six are served and the seventh meets maxConnections.
    proxied.proxies = {QHostAddress(QHostAddress::LocalHost)};
    clients.clear();
    restart(proxied);
    for (int i = 0; i < 6; ++i) {
        clients.push_back(std::make_unique<Client>());
        QVERIFY(clients.back()->open(m_server->port()));
        clients.back()->send(get("/p"));
        const auto through = clients.back()->read();
        QVERIFY(through);
        QCOMPARE(through->status, 200);
    }
    Client seventh;
    QVERIFY(seventh.open(m_server->port()));
    const auto full = seventh.read();
    QVERIFY(full);
    QCOMPARE(full->status, 503);
}

void HttpServerTest::aConnectionDroppedDuringItsHandlerIsForgotten()
{
    {
        Client client;
        QVERIFY(client.open(m_server->port()));
        // "/never" waits behind "/hold" on the same connection. Once the client is gone it must
        // not reach the handler, so m_handled has to stay at 1.
        client.send(get("/hold") + get("/never"));
        // The handler has started and is in its 500 ms pause, so the abort below falls in its
        // middle.
        QTRY_COMPARE(m_handled, 1);
        client.socket().abort();
    }
    QTRY_COMPARE(m_server->connectionCount(), 0);
    QTest::qWait(700); // the handler ends with nobody to answer
    QCOMPARE(m_handled, 1);
    // The server still serves new clients after a handler finished for a connection that no longer
    // exists.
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
            // The socket is the context object of its own connection, so the echo ends when the
            // socket is deleted.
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
    // The stored upgrade has to exist before first() is called below.
    QTRY_COMPARE(m_upgraded.size(), 1);
    QTRY_COMPARE(device.state(), QAbstractSocket::ConnectedState);
    // Refers into m_upgraded, so it must not be used after takeFirst() removes the entry further
    // down.
    const HttpRequest& upgrade = m_upgraded.first().second;
    QCOMPARE(upgrade.bearer(), QByteArray("device-token"));
    QCOMPARE(upgrade.path, QStringLiteral("/realtime/v1/websocket"));
    QCOMPARE(upgrade.queryItem(QStringLiteral("v")), QStringLiteral("1"));
    QCOMPARE(upgrade.peer, QHostAddress(QHostAddress::LocalHost));
    // Only reported, not checked: the test takes the header from the HttpRequest passed to the
    // handler.
    qInfo("QWebSocket::request() has the Authorization header: %s",
          m_upgraded.first().first->request().hasRawHeader("Authorization") ? "yes" : "no");

    QString echoed;
    // The server's socket sends text back as it came, so this shows messages passing in both
    // directions after the upgrade.
    connect(&device, &QWebSocket::textMessageReceived, this,
            [&echoed](const QString& text) { echoed = text; });
    device.sendTextMessage(QStringLiteral("{\"type\":\"ping\"}"));
    QTRY_COMPARE(echoed, QStringLiteral("{\"type\":\"ping\"}"));
    // The upgraded socket counts against its address until it closes.
    QCOMPARE(m_server->connectionCount(), 2);
    // takeFirst() removes the pair, so cleanup() does not delete the socket again. Deleting the
    // server's end closes the connection, and the count falls from 2 to 1: the plain client is
    // still there.
    delete m_upgraded.takeFirst().first;
    QTRY_COMPARE(device.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(m_server->connectionCount(), 1);
}

// The request names a registered path and asks for an upgrade, so it gets as far as the handshake.
// When that fails, the connection must be closed and uncounted without the handler being called.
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
    // Each file closes at the end of its round, so both are complete before a server loads them.
    for (const auto& [path, pem] : {qMakePair(cert, kCertificate), qMakePair(key, kKey)}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pem);
    }
    // Two starts that must fail instead of listening without TLS: a certificate file that does not
    // exist, and a key where the certificate belongs.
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
    // Two requests in one send, so pipelining is checked over TLS as well.
    client.send(get("/over-tls") + get("/again"));
    const auto first = client.read();
    QVERIFY(first);
    QCOMPARE(first->field("path"), QStringLiteral("/over-tls"));
    const auto second = client.read();
    QVERIFY(second);
    QCOMPARE(second->field("path"), QStringLiteral("/again"));

    QWebSocket device;
    // Without this QWebSocket would drop the connection over the test certificate. The errors have
    // to be ignored while the signal is being handled, hence the direct slot.
    connect(&device, &QWebSocket::sslErrors, &device, [&device] { device.ignoreSslErrors(); });
    QNetworkRequest request(QUrl(QStringLiteral("wss://127.0.0.1:%1/ws").arg(tls.port())));
    request.setRawHeader("Authorization", "Bearer over-tls");
    device.open(request);
    QTRY_COMPARE(m_upgraded.size(), 1);
    QCOMPARE(m_upgraded.first().second.bearer(), QByteArray("over-tls"));
    QTRY_COMPARE(device.state(), QAbstractSocket::ConnectedState);
}

void HttpServerTest::aStreamArrivesChunkedAndKeepsTheConnection()
{
    // An empty write is skipped (a chunk of size 0 would end the body early); the pauses let a
    // server that did not wait for the stream answer the pipelined request in its middle.
    const QByteArray large(100000, 'x');
    m_producer = producer(QList<QByteArray>{"alpha", "", large, "omega"}, 100);
    Client client;
    QVERIFY(client.open(m_server->port()));
    client.send(get("/stream") + get("/after"));
    // Waits longer than the default, because the pauses between the chunks are part of the
    // answer's time.
    const auto streamed = client.read(5000);
    QVERIFY(streamed);
    QVERIFY(!streamed->malformed);
    QCOMPARE(streamed->status, 200);
    // Both framing headers that echo adds must be gone: its "identity" may not stand here, nor its
    // length of 3 below.
    QCOMPARE(streamed->header("transfer-encoding"), QByteArray("chunked"));
    QVERIFY(streamed->header("content-length").isEmpty());
    QCOMPARE(streamed->header("connection"), QByteArray("keep-alive"));
    QCOMPARE(streamed->header("x-echo"), QByteArray("yes"));
    QCOMPARE(streamed->chunks, (QList<qsizetype>{5, large.size(), 5}));
    QCOMPARE(streamed->body, "alpha" + large + "omega");
    // No wait is needed: the body is whole only once its closing chunk is there, and that must not
    // be sent before the producer has returned.
    QVERIFY(m_log.ended);
    // Pipelined behind the stream, answered after it on the same connection.
    const auto after = client.read();
    QVERIFY(after);
    QCOMPARE(after->field("path"), QStringLiteral("/after"));
    client.send(get("/again"));
    const auto again = client.read();
    QVERIFY(again);
    QCOMPARE(again->field("path"), QStringLiteral("/again"));
    // All three answers came over one connection.
    QCOMPARE(m_server->connectionCount(), 1);
}

void HttpServerTest::aStreamIsCutOff_data()
{
    QTest::addColumn<bool>("reads");
    QTest::addColumn<int>("idleSeconds");
    QTest::addColumn<int>("streamSeconds");
    QTest::addColumn<int>("chunkBytes");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("minWaitMs"); // how long the write answered false took, at least
    // A client that takes nothing: the writes wait behind the backlog until the idle second
    // passes with nothing taken.
    QTest::newRow("reader stops") << false << 1 << 30 << 64 * 1024 << 0 << 800;
    // A client that takes everything of an answer that goes on for longer than its limit.
    QTest::newRow("over its time") << true << 10 << 1 << 1024 << 100 << 0;
}

// Each row sets one limit to a second and the other far beyond it, so the moment of the cut shows
// which limit acted. The row's reader decides which one that should be.
void HttpServerTest::aStreamIsCutOff()
{
    QFETCH(bool, reads);
    QFETCH(int, idleSeconds);
    QFETCH(int, streamSeconds);
    QFETCH(int, chunkBytes);
    QFETCH(int, pauseMs);
    QFETCH(int, minWaitMs);
    restart(streamLimits(idleSeconds, streamSeconds));
    // Set after restart() but before the request; echo copies it only when "/stream" is asked for.
    m_producer = endless(chunkBytes, pauseMs);
    Client client;
    QVERIFY(client.open(m_server->port()));
    if (!reads)
        client.socket().setReadBufferSize(64 * 1024);
    const qint64 started = m_clock.elapsed();
    client.send(get("/stream"));
    // The raw client reads when it is asked to; the reader that stops is never asked.
    if (reads)
        QVERIFY(!client.read(1000 * streamSeconds + 2000));
    // The wait is generous (36 and 16 seconds for the two rows); the time that counts is checked
    // below.
    QTRY_VERIFY_WITH_TIMEOUT(m_log.ended, 1000 * (idleSeconds + streamSeconds) + 5000);
    // Measured from just before the request to the refused write, so it includes the time to
    // connect the request to its producer.
    const qint64 cutAfter = m_log.refusedAt - started;
    // One second in both rows, so the accepted span runs from 940 to just under 4000 ms.
    const qint64 limitMs = 1000 * qint64(reads ? streamSeconds : idleSeconds);
    QVERIFY2(cutAfter >= limitMs - 60 && cutAfter < limitMs + 3000, qPrintable(QString::number(cutAfter)));
    // A stopped reader must have kept the last write waiting for most of the idle second. With a
    // reader that keeps up, writes return promptly and no minimum applies.
    QVERIFY2(m_log.refusedWaitMs >= minWaitMs, qPrintable(QString::number(m_log.refusedWaitMs)));
    QVERIFY(!m_log.openAfterRefusal);
    // The stream was really running before it was cut, not refused from the start.
    QVERIFY(m_log.accepted > 0);
    // What waited in the server stayed near its backlog: the rest sits in the sockets' buffers.
    QVERIFY2(m_log.acceptedBytes < 48 * 1024 * 1024, qPrintable(QString::number(m_log.acceptedBytes)));
    QVERIFY(client.closedWithin(3000));
    // The body never ended: a cut-off answer is not taken for a whole one.
    QVERIFY(!client.read(100));
    // A cut-off stream must also give its connection's place back.
    QTRY_COMPARE(m_server->connectionCount(), 0);
}

void HttpServerTest::aStreamOutlivesItsConnection_data()
{
    QTest::addColumn<bool>("reads");
    QTest::addColumn<bool>("serverCloses");
    QTest::addColumn<int>("chunkBytes");
    QTest::addColumn<int>("pauseMs");
    // The peer goes while the producer is between writes: its next write answers false.
    QTest::newRow("peer gone between writes") << true << false << 1024 << 300;
    // The peer goes, or the server closes, while a write waits behind the backlog: that write
    // wakes and answers false at once, not at the idle limit.
    QTest::newRow("peer gone during a write") << false << false << 256 * 1024 << 0;
    QTest::newRow("server closed during a write") << false << true << 256 * 1024 << 0;
}

// Ends a running stream from either side and checks that its producer finds out quickly and still
// runs to its end.
void HttpServerTest::aStreamOutlivesItsConnection()
{
    QFETCH(bool, reads);
    QFETCH(bool, serverCloses);
    QFETCH(int, chunkBytes);
    QFETCH(int, pauseMs);
    restart(streamLimits());
    m_producer = endless(chunkBytes, pauseMs);
    {
        Client client;
        QVERIFY(client.open(m_server->port()));
        if (!reads)
            client.socket().setReadBufferSize(64 * 1024);
        client.send(get("/stream"));
        // The stream is under way before anything is cut.
        QTRY_VERIFY(m_log.accepted > 0);
        if (reads)
            QVERIFY(!client.read(100));
        // Gives the unread rows time to fill the sockets and the backlog, so that a write is
        // waiting when the cut comes.
        QTest::qWait(200);
        // Nothing was refused up to here, so a later refusal belongs to the cut.
        QCOMPARE(m_log.refusedAt, -1);
        const qint64 cut = m_clock.elapsed();
        // Destroys the server while the producer is suspended. The producer must still be resumed
        // and finish, even though nothing is left to write to.
        if (serverCloses)
            m_server.reset();
        else
            client.socket().abort();
        QTRY_VERIFY_WITH_TIMEOUT(m_log.ended, 3000);
        // Far below the idle limit of 10 seconds, so the timeout cannot be what woke the write. In
        // the first row up to 300 ms of this is the producer's own pause.
        QVERIFY2(m_log.refusedAt - cut < 1000, qPrintable(QString::number(m_log.refusedAt - cut)));
        QVERIFY(!m_log.openAfterRefusal);
    }
    // With the server gone there is no count to read and no one to connect to.
    if (serverCloses)
        return;
    QTRY_COMPARE(m_server->connectionCount(), 0);
    Client after;
    QVERIFY(after.open(m_server->port()));
    after.send(get("/after"));
    QVERIFY(after.read());
}

void HttpServerTest::aStreamNobodyTakesStillRuns_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("peerGoes");
    // The producer lets go of what it holds (a database cursor) only when it runs: it runs on a
    // stream that answers false from its first write.
    QTest::newRow("HEAD") << QByteArray("HEAD /stream HTTP/1.1\r\nHost: test\r\n\r\n") << false;
    // The 300 ms pause of "/late-stream" leaves room to drop the connection before the producer is
    // started.
    QTest::newRow("peer gone before it starts") << get("/late-stream") << true;
}

void HttpServerTest::aStreamNobodyTakesStillRuns()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, peerGoes);
    m_producer = producer(QList<QByteArray>{"alpha", "omega"}, 0);
    Client client;
    QVERIFY(client.open(m_server->port()));
    client.send(request);
    if (peerGoes) {
        // The handler has the request but is still pausing, so the peer leaves before there is an
        // answer.
        QTRY_COMPARE(m_handled, 1);
        client.socket().abort();
    }
    QTRY_VERIFY(m_log.ended);
    QCOMPARE(m_log.accepted, 0);
    // refusedAt starts at -1, so this shows that the producer ran and had a write refused, and was
    // not merely skipped.
    QVERIFY(m_log.refusedAt >= 0);
    if (peerGoes) {
        QTRY_COMPARE(m_server->connectionCount(), 0);
        return;
    }
    // The answer to HEAD carries the chunked header but no chunks, so read() would take the next
    // answer for its body.
    const auto head = client.readHead();
    QVERIFY(head);
    QCOMPARE(head->status, 200);
    QCOMPARE(head->header("transfer-encoding"), QByteArray("chunked"));
    // No body followed: the next answer on the connection is the next request's.
    client.send(get("/after"));
    const auto after = client.read();
    QVERIFY(after);
    QCOMPARE(after->field("path"), QStringLiteral("/after"));
}

void HttpServerTest::aStreamToHttp10IsUnchunkedAndClosed_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::newRow("plain") << QByteArray();
    // Without chunks only the connection's end can end the body, whatever it asked.
    QTest::newRow("asking keep-alive") << QByteArray("Connection: keep-alive\r\n");
}

// HTTP/1.0 has no chunks, so the body must arrive as plain bytes and its end be marked by the
// close alone.
void HttpServerTest::aStreamToHttp10IsUnchunkedAndClosed()
{
    QFETCH(QByteArray, extra);
    const QByteArray large(50000, 'y');
    m_producer = producer(QList<QByteArray>{"alpha", large, "omega"}, 20);
    Client client;
    QVERIFY(client.open(m_server->port()));
    client.send("GET /stream HTTP/1.0\r\nHost: test\r\n" + extra + "\r\n");
    // read() would see neither a length nor chunks and return an empty body, so the raw bytes are
    // collected instead.
    const QByteArray answer = client.readUntilClosed(5000);
    // readUntilClosed also returns when its time runs out; this makes sure that the server really
    // closed.
    QCOMPARE(client.socket().state(), QAbstractSocket::UnconnectedState);
    const qsizetype end = answer.indexOf("\r\n\r\n");
    QVERIFY(end > 0);
    const Response head = Client::parseHead(answer, end);
    QCOMPARE(head.status, 200);
    QCOMPARE(head.header("connection"), QByteArray("close"));
    QVERIFY(head.header("transfer-encoding").isEmpty());
    QVERIFY(head.header("content-length").isEmpty());
    // The body is the written bytes and nothing else: a size line left between them would show
    // here.
    QCOMPARE(answer.sliced(end + 4), "alpha" + large + "omega");
    QVERIFY(m_log.ended);
}

void HttpServerTest::theNetworkAccessManagerReadsAStream_data()
{
    QTest::addColumn<bool>("aborted");
    QTest::newRow("whole") << false;
    // A producer that fails after some of its answer went out: the device sees a failed request.
    QTest::newRow("aborted") << true;
}

// Reads a stream with Qt's own HTTP client, which judges by the framing whether an answer is
// complete.
void HttpServerTest::theNetworkAccessManagerReadsAStream()
{
    QFETCH(bool, aborted);
    // Larger than the backlog, in chunks of many sizes: the devices read answers with it.
    restart(streamLimits());
    QList<QByteArray> chunks;
    QByteArray expected;
    for (int i = 0; i < 40; ++i) {
        // Sizes run from 1 byte (i = 0) through 197976 (i = 25) and wrap to 5895 (i = 26). The + 1
        // keeps them above zero, since an empty write sends no chunk. Together they are 3376860
        // bytes, over twelve times the backlog, and the changing letter would show chunks out of
        // order.
        const QByteArray chunk((i * 7919) % 200000 + 1, char('a' + i % 26));
        chunks.append(chunk);
        expected += chunk;
    }
    m_producer = producer(chunks, 0, aborted);
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/stream").arg(m_server->port())));
    // Declared after the manager, so the reply is deleted first and the manager does not find it
    // among its children.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QVERIFY(m_log.ended);
    // True for both rows, because the abort comes after the last chunk was accepted.
    QCOMPARE(m_log.accepted, chunks.size());
    if (aborted) {
        // Although every chunk was written, the closing one is missing, so the client must report
        // a failure.
        QVERIFY(reply->error() != QNetworkReply::NoError);
        // In this row the field was set after abort(), not after a refused write.
        QVERIFY(!m_log.openAfterRefusal);
        QVERIFY(!m_log.wroteAfterAbort);
        QTRY_COMPARE(m_server->connectionCount(), 0);
        return;
    }
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(reply->readAll(), expected);
}

// The class with its Q_OBJECT is declared in this source file, so the moc output has to be
// included after it.
QTEST_GUILESS_MAIN(HttpServerTest)
#include "HttpServerTest.moc"
