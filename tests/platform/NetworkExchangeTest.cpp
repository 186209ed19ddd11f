// The network module's HTTP exchanges against a scripted server of the test's own on the loopback:
// kept connections, the answer's framing (lengths, chunks, cut answers), a server that closes a
// kept connection, time limits, a closed port and a certificate that is or is not trusted.
#include "platform/NetworkModule.h"
#include "support/Await.h"
#include "support/TestCertificate.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace velto;
using namespace std::chrono_literals;

namespace {

// What the server does with a request it has read whole: the bytes it writes, then whether it
// closes the connection (or writes nothing at all and waits).
struct Script
{
    QByteArray answer;
    bool close = false;
    // The request is still recorded and counted; just the answer is withheld, so the client runs
    // into its own time limit.
    bool silent = false;
};

// Answers each whole request on any connection with the next of its scripts (the last repeats).
class ScriptedServer : public QObject
{
public:
    // Needs at least one script, since serve() falls back on the last one. The given server
    // becomes a child of this object and is deleted with it, so it must come from the heap. A
    // QSslServer passed here makes the same scripts run over TLS.
    explicit ScriptedServer(QList<Script> scripts, QTcpServer* server = new QTcpServer)
        : m_scripts(std::move(scripts)), m_server(server)
    {
        m_server->setParent(this);
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                ++connections;
                socket->setParent(this);
                m_open.append(socket);
                // One buffer per connection: a read may bring part of a request or more than one,
                // and the bytes of two connections must not mix.
                auto* buffer = new QByteArray;
                connect(socket, &QIODevice::readyRead, this, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    serve(socket, *buffer);
                });
                connect(socket, &QAbstractSocket::disconnected, this, [this, socket, buffer] {
                    m_open.removeAll(socket);
                    delete buffer;
                    socket->deleteLater();
                });
            }
        });
        // Port 0 lets the system pick a free port, which url() reads back, so no test depends on a
        // fixed number being free.
        m_server->listen(QHostAddress::LocalHost, 0);
    }

    QUrl url(const QString& path = QStringLiteral("/health"),
             const QString& host = QStringLiteral("127.0.0.1"),
             const QString& scheme = QStringLiteral("http")) const
    {
        return QUrl(QStringLiteral("%1://%2:%3%4").arg(scheme, host).arg(m_server->serverPort()).arg(path));
    }

    // Closes every connection at once, as a server's idle limit does.
    void closeAll()
    {
        for (QTcpSocket* socket : std::as_const(m_open))
            socket->abort();
    }

    // Counts connections, while requests counts whole requests over all of them. Comparing the two
    // tells whether a connection was kept: 3 requests over 1 connection means it was.
    int connections = 0;
    QList<QByteArray> requests;

private:
    // Takes whole requests off the front of the buffer and handles them in order. An incomplete
    // one stays there until the next read calls this again. A request without a Content-Length
    // line counts as having no body, so a chunked request would be misread.
    void serve(QTcpSocket* socket, QByteArray& buffer)
    {
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qsizetype length = 0;
            // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes. 15 is the
            // length of "content-length:", so "Content-Length: 7\r" becomes " 7\r" and then 7.
            for (const QByteArray& line : buffer.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The head takes end bytes plus 4 for the blank line. With end at 100 and a length of
            // 7 the request needs 111 bytes; at 110 it waits for more.
            if (buffer.size() < end + 4 + length)
                return;
            requests.append(buffer.left(end + 4 + length));
            buffer.remove(0, end + 4 + length);
            // The request is already in the list, so the first one gets script 0. With two scripts
            // the third request gives min(2, 1) = 1, the last script again.
            const Script script =
                m_scripts.at(std::min<qsizetype>(requests.size() - 1, m_scripts.size() - 1));
            if (script.silent)
                continue;
            socket->write(script.answer);
            if (script.close)
                socket->disconnectFromHost();
        }
    }

    QList<Script> m_scripts;
    QTcpServer* m_server;
    QList<QTcpSocket*> m_open;
};

// The length is counted in bytes, so ok("hello") announces 5. There is no Connection header, which
// in HTTP/1.1 leaves the connection open for the next request.
QByteArray ok(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A module that does not load ends the whole test program here, so callers need no null check.
// They all share what the module keeps from one test to the next.
net::Network& network()
{
    QString why;
    net::Network* loaded = net::loadNetwork(&why);
    if (!loaded)
        qFatal("the network module did not open: %s", qPrintable(why));
    return *loaded;
}

// Runs one exchange to its end. The scripted server lives in this same thread, so its signals must
// be delivered while run() waits. The default limit of 5 s lies above the 3000 ms bounds in the
// tests that measure time, so running into it cannot pass for a quick failure.
Result<net::HttpReply> exchange(const QUrl& url, std::chrono::milliseconds timeout = 5s,
                                const QByteArray& method = "GET", const QByteArray& body = {})
{
    net::HttpExchange request;
    request.method = method;
    request.url = url;
    request.body = body;
    request.timeout = timeout;
    return test::run(network().exchange(request));
}

using velto::test::kCertificate;
using velto::test::kKey;

} // namespace

class NetworkExchangeTest : public QObject
{
    Q_OBJECT
private slots:
    void keptConnectionCarriesTheNextExchange()
    {
        ScriptedServer server({Script{ok(R"({"ok":true})")}});
        for (int i = 0; i < 3; ++i) {
            const Result<net::HttpReply> reply = exchange(server.url());
            QVERIFY2(reply, qPrintable(reply ? QString() : reply.error().details));
            QCOMPARE(reply->status, 200);
            QCOMPARE(reply->body, QByteArray(R"({"ok":true})"));
            QCOMPARE(reply->header("content-type"), QByteArray("application/json"));
        }
        // Three requests over one connection: the second and third exchange opened none of their
        // own.
        QCOMPARE(server.connections, 1);
        QCOMPARE(server.requests.size(), 3);
    }

    void requestGoesOutAsWritten()
    {
        ScriptedServer server({Script{ok("{}")}});
        net::HttpExchange request;
        request.method = "POST";
        request.url = server.url(QStringLiteral("/rest/v1/rpc/pay"), QStringLiteral("127.0.0.1"));
        request.url.setQuery(QStringLiteral("select=id,name&id=eq.7"));
        request.headers.append({QByteArray("Authorization"), QByteArray("Bearer abc")});
        request.body = R"({"a":1})";
        QVERIFY(test::run(network().exchange(request)));
        const QByteArray seen = server.requests.value(0);
        QVERIFY2(seen.startsWith("POST /rest/v1/rpc/pay?select=id,name&id=eq.7 HTTP/1.1\r\n"),
                 seen.constData());
        QVERIFY(seen.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(server.url().port()) + "\r\n"));
        QVERIFY(seen.contains("\r\nAuthorization: Bearer abc\r\n"));
        // {"a":1} is 7 bytes. The check also fixes Content-Length as the last header, directly
        // before the blank line and the body.
        QVERIFY(seen.endsWith("\r\nContent-Length: 7\r\n\r\n{\"a\":1}"));

        // A header value that would start a header (or a request) of its own is not sent.
        request.headers = {{QByteArray("Authorization"), QByteArray("Bearer x\r\nX-Injected: 1")}};
        // The request count staying at 1 shows that the exchange was refused outright, not sent
        // with a shortened or cleaned value.
        const Result<net::HttpReply> refused = test::run(network().exchange(request));
        QVERIFY(!refused);
        QCOMPARE(refused.error().code, QStringLiteral("network"));
        QCOMPARE(server.requests.size(), 1);
    }

    // Where close is false the server leaves the connection open, so the client has to find the
    // answer's end from the framing alone. Misjudging it means waiting out the time limit or
    // returning a wrong body.
    void answerArrivesWhole_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("close");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("length") << ok("hello") << false << QByteArray("hello") << 200;
        // A 204 has no body by definition, so it ends at the blank line although no length is
        // given.
        QTest::newRow("empty") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << QByteArray()
                               << 204;
        QTest::newRow("refusal") << QByteArray("HTTP/1.1 401 Unauthorized\r\nContent-Length: 2\r\n\r\n{}")
                                 << false << QByteArray("{}") << 401;
        QTest::newRow("redirect not followed")
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://example.com/\r\nContent-Length: 0\r\n\r\n")
            << false << QByteArray() << 302;
        // Chunks of 5, 1 and 6 bytes make the 12 bytes of "hello, world". The extension after ";"
        // is dropped, and the leading zeros of 0006 change nothing.
        QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                               "5\r\nhello\r\n1;ext=1\r\n,\r\n0006\r\n world\r\n0\r\n\r\n")
                                 << false << QByteArray("hello, world") << 200;
        QTest::newRow("chunked with trailer")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "a\r\n0123456789\r\n0\r\nX-Checked: yes\r\n\r\n")
            << false << QByteArray("0123456789") << 200;
        QTest::newRow("interim answer first") << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") + ok("after")
                                              << false << QByteArray("after") << 200;
        // With neither a length nor chunks the body runs to the end of the connection, so this row
        // has to close it.
        QTest::newRow("until close") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nall of it")
                                     << true << QByteArray("all of it") << 200;
    }
    void answerArrivesWhole()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, close);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        ScriptedServer server({Script{answer, close}});
        const Result<net::HttpReply> reply = exchange(server.url());
        QVERIFY2(reply, qPrintable(reply ? QString() : reply.error().details));
        QCOMPARE(reply->status, status);
        QCOMPARE(reply->body, body);
    }

    void longChunkedAnswerInPieces()
    {
        // The server's long lists: many chunks, arriving in many reads.
        QByteArray expected;
        QByteArray answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        // A piece is 50 bytes for 0 to 9 and 200 for 1000 to 1999, so the chunk sizes run from 32
        // to c8 in hexadecimal and the body comes to 344500 bytes.
        for (int i = 0; i < 2000; ++i) {
            const QByteArray piece = QByteArray::number(i).repeated(50);
            expected += piece;
            answer += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        answer += "0\r\n\r\n";
        ScriptedServer server({Script{answer}});
        const Result<net::HttpReply> reply = exchange(server.url());
        QVERIFY(reply);
        QCOMPARE(reply->body.size(), expected.size());
        QVERIFY(reply->body == expected);
    }

    // The server closes after each of these answers. Some rows stop early; others arrive complete
    // but with a head or framing that cannot be accepted. Both kinds must end as a "network" error
    // with details, not as a reply holding part of a body.
    void cutAnswerFails_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("before the last chunk")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
        QTest::newRow("inside a chunk")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel");
        QTest::newRow("before the trailer's end")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n");
        QTest::newRow("short of its length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello");
        QTest::newRow("inside the head") << QByteArray("HTTP/1.1 200 OK\r\nContent-Len");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("not a chunk size")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n");
        // Two lengths that disagree leave the body's end undecided: "ab" by the first, "abc" by
        // the second.
        QTest::newRow("two lengths") << QByteArray(
            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc");
        QTest::newRow("not http") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n\r\n");
    }
    void cutAnswerFails()
    {
        QFETCH(QByteArray, answer);
        ScriptedServer server({Script{answer, true}});
        const Result<net::HttpReply> reply = exchange(server.url());
        QVERIFY(!reply);
        QCOMPARE(reply.error().code, QStringLiteral("network"));
        QVERIFY(!reply.error().details.isEmpty());
    }

    void serverClosesKeptConnection_data()
    {
        QTest::addColumn<bool>("noticed");
        // Seen by the event loop before the next exchange, or still only in the system's buffers.
        QTest::newRow("noticed") << true;
        QTest::newRow("not yet noticed") << false;
    }
    void serverClosesKeptConnection()
    {
        QFETCH(bool, noticed);
        ScriptedServer server({Script{ok("first")}, Script{ok("second")}});
        QVERIFY(exchange(server.url()));
        server.closeAll();
        // qWait() runs the event loop, so the close is handled before the next exchange. In the
        // other row nothing runs in between, and the exchange starts while the old connection
        // still looks usable.
        if (noticed)
            QTest::qWait(50);
        const Result<net::HttpReply> reply = exchange(server.url(), 5s, "POST", "{}");
        QVERIFY2(reply, qPrintable(reply ? QString() : reply.error().details));
        QCOMPARE(reply->body, QByteArray("second"));
        // Both rows need a second connection. Two requests in all, not three, show that the POST
        // reached the server once, which matters for a call that must not be carried out twice.
        QCOMPARE(server.connections, 2);
        QCOMPARE(server.requests.size(), 2);
    }

    void answerPastTheTimeout()
    {
        // The silent script keeps the connection open without a word, so the 300 ms limit is what
        // ends the exchange, and the code is "timeout" instead of "network". The upper bound below
        // stays under the default of 5 s and so catches a limit that is ignored.
        ScriptedServer server({Script{{}, false, true}});
        QElapsedTimer clock;
        clock.start();
        const Result<net::HttpReply> reply = exchange(server.url(), 300ms);
        QVERIFY(!reply);
        QCOMPARE(reply.error().code, QStringLiteral("timeout"));
        QVERIFY(clock.elapsed() >= 250); // a coarse timer may fire a little early
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        // The connection that timed out is not used again.
        ScriptedServer next({Script{ok("x")}});
        QVERIFY(exchange(next.url()));
    }

    void closedPortIsRefused()
    {
        // Listening on port 0 for a moment yields a port number that was free. After close()
        // nothing listens there, so the connection attempt is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        QElapsedTimer clock;
        clock.start();
        const Result<net::HttpReply> reply =
            exchange(QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(port)));
        QVERIFY(!reply);
        QCOMPARE(reply.error().code, QStringLiteral("network"));
        QVERIFY(!reply.error().details.isEmpty());
        QVERIFY(clock.elapsed() < 3000);
    }

    // Last: the trusted authority stays with the module.
    void certificateVerifiedAgainstTrustedAuthorities()
    {
        auto* tls = new QSslServer;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(kCertificate, QSsl::Pem));
        config.setPrivateKey(QSslKey(kKey, QSsl::Ec, QSsl::Pem));
        // This is the server's side alone: it asks the client for no certificate. The client's
        // check of the server is what the test is about.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->setSslConfiguration(config);
        ScriptedServer server({Script{ok("secret")}}, tls);
        const QUrl address =
            server.url(QStringLiteral("/health"), QStringLiteral("localhost"), QStringLiteral("https"));

        // Has to run before trustAuthorities(), after which the same address is accepted. The
        // request count of 0 shows that no request went out to a server whose certificate had
        // failed.
        const Result<net::HttpReply> untrusted = exchange(address);
        QVERIFY(!untrusted);
        QCOMPARE(untrusted.error().code, QStringLiteral("network"));
        QVERIFY2(!untrusted.error().details.isEmpty(), qPrintable(untrusted.error().message));
        QCOMPARE(server.requests.size(), 0);

        QTemporaryDir dir;
        const QString pem = dir.filePath(QStringLiteral("authority.pem"));
        QFile file(pem);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kCertificate);
        // Closed first, so that the buffered bytes are in the file when trustAuthorities() is
        // given its path. The certificate the server presents is itself the authority to trust.
        file.close();
        QVERIFY(network().trustAuthorities(pem));
        const Result<net::HttpReply> trusted = exchange(address);
        QVERIFY2(trusted, qPrintable(trusted ? QString() : trusted.error().details));
        QCOMPARE(trusted->body, QByteArray("secret"));
        QVERIFY(exchange(address));
        QCOMPARE(server.requests.size(), 2);
        QCOMPARE(server.connections, 1); // the refused handshake never became a connection

        // The certificate names localhost: the same server under another name is refused.
        const Result<net::HttpReply> otherName = exchange(
            server.url(QStringLiteral("/health"), QStringLiteral("127.0.0.1"), QStringLiteral("https")));
        // The port is the one that just answered for localhost, so a connection kept from there
        // must not be used for this name either.
        QVERIFY(!otherName);
        QCOMPARE(otherName.error().code, QStringLiteral("network"));
    }
};

QTEST_GUILESS_MAIN(NetworkExchangeTest)
#include "NetworkExchangeTest.moc"
