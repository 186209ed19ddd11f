/*
 * Drives OtpClient through real HTTP on the loopback interface and, in the last test, through a
 * fake backend's functions. The fake server shares the client's thread, so it can answer only
 * while test::run waits for the coroutine and lets the event loop turn. Its status, body and
 * silence are therefore set before a request starts, and what it recorded is compared afterwards.
 * The tables fix how a reply becomes a result: the HTTP status decides first, then the body's
 * JSON, where only a true boolean counts as valid.
 */
#include "common/OtpClient.h"

#include "core/BuildSettings.h"
#include "support/Await.h"
#include "support/FakeBackend.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace velto;
using namespace std::chrono_literals;

namespace {

// A one-route HTTP server on 127.0.0.1 that answers every request with a fixed status and
// body (or not at all) and keeps what it was sent.
class FakeOtpServer : public QObject
{
public:
    FakeOtpServer()
    {
        // Port 0 makes the system pick a free port, which base() reads back, so parallel runs
        // don't collide.
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied. The
            // sockets are children of m_server and are destroyed with it.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }
    QString base() const
    {
        return QStringLiteral("http://127.0.0.1:%1/functions/v1/otp").arg(m_server.serverPort());
    }

    int status = 200;
    QByteArray body;
    // When set, requests are still recorded but get no reply, and the connection stays open.
    bool silent = false;

    QByteArray requestLine;
    QHash<QByteArray, QByteArray> headers;
    QByteArray requestBody;

private:
    // Runs whenever bytes arrive, since a request may come in several pieces. It returns without
    // effect on the client until the headers and the announced body are complete, then records the
    // request and replies. All sockets share one buffer, so requests must come one after another.
    void read(QTcpSocket* socket)
    {
        m_buffer += socket->readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes.
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        requestLine = lines.first().trimmed();
        // The headers are parsed again for each piece that arrives before the body is complete, so
        // the earlier result is dropped first.
        headers.clear();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Header names are case-insensitive in HTTP, so they are kept in lower case and tests
            // look them up that way. Only the first colon separates, which keeps a value such as a
            // host with its port whole.
            headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Without the header the lookup gives an empty array, which converts to 0, so the request
        // is complete at the blank line.
        const qsizetype length = headers.value("content-length").toLongLong();
        // The 4 is the blank-line separator. With headers ending at 120 and a body of 25 bytes,
        // 149 bytes must be there before the request counts as whole.
        if (m_buffer.size() < end + 4 + length)
            return;
        requestBody = m_buffer.mid(end + 4, length);
        m_buffer.clear();
        if (silent)
            return;
        // The reason phrase is a mere X; expected messages hold only the number and the body, so a
        // client that quoted the phrase would fail the comparison.
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the pending bytes are written, so the reply isn't cut off.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_buffer;
};

} // namespace

// What the code service answers one request, and what the client makes of it.
struct Answer
{
    // "send" selects sendOtp; any other value goes to verifyOtp.
    QString operation;
    int status = 0;
    QByteArray body;
    QString error; // empty: no error
    // Compared only when a verify call succeeds, as is the proof; send rows and error rows leave
    // both at their defaults.
    bool valid = false;
    QString proof;
};
Q_DECLARE_METATYPE(Answer)

class OtpClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sendPostsThePhoneWithTheHeaders()
    {
        FakeOtpServer server;
        OtpClient client(server.base(), QStringLiteral("anon-key"));
        const Status sent = test::run(client.sendOtp(QStringLiteral(" +9647701234567")));
        QVERIFY2(sent.ok(), qPrintable(sent.ok() ? QString() : sent.error().message));
        // The base address already ends in /otp and the client appends /otp/send, hence the
        // doubled segment.
        QCOMPARE(server.requestLine, QByteArray("POST /functions/v1/otp/otp/send HTTP/1.1"));
        QCOMPARE(server.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(server.headers.value("authorization"), QByteArray("Bearer anon-key"));
        // The phone goes out exactly as handed over, blank included.
        QCOMPARE(QJsonDocument::fromJson(server.requestBody).object(),
                 (QJsonObject{{QStringLiteral("phone"), QStringLiteral(" +9647701234567")}}));
    }

    // Only 200 counts; any other answer is an error carrying the status and the body.
    void answers_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("send 200") << Answer{.operation = "send", .status = 200};
        QTest::newRow("send 201") << Answer{.operation = "send",
                                            .status = 201,
                                            .body = QByteArray("created"),
                                            .error = "Send OTP failed: 201 created"};
        // The expected text ends in a blank because the empty body follows the separator.
        QTest::newRow("send 204") << Answer{
            .operation = "send", .status = 204, .error = "Send OTP failed: 204 "};
        QTest::newRow("send 429") << Answer{.operation = "send",
                                            .status = 429,
                                            .body = QByteArray("{\"error\":\"slow down\"}"),
                                            .error = "Send OTP failed: 429 {\"error\":\"slow down\"}"};
        QTest::newRow("verify true, no proof") << Answer{
            .operation = "verify", .status = 200, .body = QByteArray("{\"valid\":true}"), .valid = true};
        QTest::newRow("verify true with its proof")
            << Answer{.operation = "verify",
                      .status = 200,
                      .body = QByteArray("{\"valid\":true,\"proof\":\"a1b2\"}"),
                      .valid = true,
                      .proof = "a1b2"};
        // The expected proof is left empty: a proof that comes with a refusal must be dropped.
        QTest::newRow("verify false with a proof") << Answer{
            .operation = "verify", .status = 200, .body = QByteArray("{\"valid\":false,\"proof\":\"a1b2\"}")};
        // A proof of the wrong type is treated as none and doesn't turn the valid answer into an
        // error.
        QTest::newRow("verify true, proof not text")
            << Answer{.operation = "verify",
                      .status = 200,
                      .body = QByteArray("{\"valid\":true,\"proof\":7}"),
                      .valid = true};
        QTest::newRow("verify false")
            << Answer{.operation = "verify", .status = 200, .body = QByteArray("{\"valid\":false}")};
        // Neither the text "true" nor the number 1 may be converted to a boolean; both count as
        // not valid, without an error.
        QTest::newRow("verify text true")
            << Answer{.operation = "verify", .status = 200, .body = QByteArray("{\"valid\":\"true\"}")};
        QTest::newRow("verify number")
            << Answer{.operation = "verify", .status = 200, .body = QByteArray("{\"valid\":1}")};
        QTest::newRow("verify missing")
            << Answer{.operation = "verify", .status = 200, .body = QByteArray("{}")};
        // The body alone would pass, so this row shows that the status is judged before the body
        // is read.
        QTest::newRow("verify 201") << Answer{.operation = "verify",
                                              .status = 201,
                                              .body = QByteArray("{\"valid\":true}"),
                                              .error = "Verify OTP failed: 201 {\"valid\":true}"};
        QTest::newRow("verify 500") << Answer{.operation = "verify",
                                              .status = 500,
                                              .body = QByteArray("boom"),
                                              .error = "Verify OTP failed: 500 boom"};
    }
    void answers()
    {
        QFETCH(Answer, answer);
        // The bindings follow the order of Answer's members, and their number must match when a
        // member is added.
        const auto& [operation, status, body, error, valid, proof] = answer;
        FakeOtpServer server;
        server.status = status;
        server.body = body;
        OtpClient client(server.base(), QStringLiteral("k"));
        if (operation == QLatin1String("send")) {
            const Status sent = test::run(client.sendOtp(QStringLiteral("+9647701234567")));
            // Success is mapped to an empty text, so one comparison covers both an unexpected
            // error and a wrong message.
            QCOMPARE(sent.ok() ? QString() : sent.error().message, error);
        } else {
            // This answer hides the fetched row within the branch; the expected values come from
            // the bindings above.
            const Result<OtpVerification> answer =
                test::run(client.verifyOtp(QStringLiteral("+9647701234567"), QStringLiteral("123456")));
            QCOMPARE(answer.ok() ? QString() : answer.error().message, error);
            if (answer) {
                QCOMPARE(answer->valid, valid);
                QCOMPARE(answer->proof, proof);
            }
            // Checked for error rows too, since the server records the request whatever it
            // replies.
            QCOMPARE(server.requestLine, QByteArray("POST /functions/v1/otp/otp/verify HTTP/1.1"));
            QCOMPARE(QJsonDocument::fromJson(server.requestBody).object(),
                     (QJsonObject{{QStringLiteral("phone"), QStringLiteral("+9647701234567")},
                                  {QStringLiteral("code"), QStringLiteral("123456")}}));
        }
    }

    // A verify answer of 200 whose body is no JSON object is a decoding error, not "invalid".
    void verifyBodyThatIsNoObject_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("html") << QByteArray("<html>ok</html>");
        // This is well-formed JSON, so a check for syntax errors alone would let it through.
        QTest::newRow("array") << QByteArray("[true]");
    }
    void verifyBodyThatIsNoObject()
    {
        QFETCH(QByteArray, body);
        FakeOtpServer server;
        // The status stays at its default of 200, so only the body can cause the error.
        server.body = body;
        OtpClient client(server.base(), QStringLiteral("k"));
        const auto answer =
            test::run(client.verifyOtp(QStringLiteral("+9647701234567"), QStringLiteral("1")));
        QVERIFY(!answer.ok());
        QCOMPARE(answer.error().code, QStringLiteral("decode"));
    }

    void timesOut()
    {
        FakeOtpServer server;
        server.silent = true;
        OtpClient client(server.base(), QStringLiteral("k"));
        client.setTimeout(300ms);
        QElapsedTimer clock;
        clock.start();
        const Status sent = test::run(client.sendOtp(QStringLiteral("+9647701234567")));
        QVERIFY(!sent.ok());
        QCOMPARE(sent.error().code, QStringLiteral("timeout"));
        // The bound is far above the 300 ms limit, to allow for a slow machine, but well below the
        // default of 20 seconds, so it shows that setTimeout took effect.
        QVERIFY(clock.elapsed() < 5000);
        // The default is compared as a constant, because waiting for it would take 20 seconds.
        QCOMPARE(OtpClient::DefaultTimeout, 20000ms);
    }

    void refusedConnectionIsAnError()
    {
        // The system hands the probe a free port, and the probe gives it up at the end of the
        // block, so the test has a port without a listener of its own.
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        OtpClient client(QStringLiteral("http://127.0.0.1:%1/functions/v1/otp").arg(port),
                         QStringLiteral("k"));
        const Status sent = test::run(client.sendOtp(QStringLiteral("+9647701234567")));
        QVERIFY(!sent.ok());
        QCOMPARE(sent.error().code, QStringLiteral("network"));
    }

    // Without a configured backend the embedded store's function answers, with the same texts.
    void embeddedFunction()
    {
        test::FakeBackend backend;
        BuildSettings settings;
        // The settings carry no service address yet, so the client has to go through the backend's
        // functions.
        const auto client = OtpClient::fromSettings(settings, backend);
        // Set after the client is made, so the client must reach the handler at call time and not
        // keep an earlier copy.
        backend.m_functions.answer = [](const QString& subPath,
                                        const QJsonObject&) -> Result<FunctionResponse> {
            // The function sees only the path below its own name, not the /functions/v1/otp prefix
            // of the HTTP route.
            if (subPath == QLatin1String("/otp/send"))
                return FunctionResponse{429, QByteArrayLiteral("too many")};
            return FunctionResponse{200, QByteArrayLiteral("{\"valid\":true}")};
        };
        const Status sent = test::run(client->sendOtp(QStringLiteral("+9647701234567")));
        QCOMPARE(sent.error().message, QStringLiteral("Send OTP failed: 429 too many"));
        const auto valid =
            test::run(client->verifyOtp(QStringLiteral("+9647701234567"), QStringLiteral("123456")));
        QVERIFY(valid.ok() && valid->valid);
        QCOMPARE(backend.m_functions.calls.size(), 2);
        // Index 0 is the send call, so the verify call is found at 1.
        QCOMPARE(backend.m_functions.calls.at(1).first, QStringLiteral("/otp/verify"));
        QCOMPARE(backend.m_functions.calls.at(1).second.value(QStringLiteral("code")).toString(),
                 QStringLiteral("123456"));

        // Once an address is configured it wins over the backend passed beside it. Its trailing
        // slash must not double up with the path appended. No request is sent here; only the
        // address is compared.
        settings.otpBackendUrl = QStringLiteral("https://otp.example.test/");
        QCOMPARE(OtpClient::fromSettings(settings, backend)->baseAddress(),
                 QStringLiteral("https://otp.example.test/functions/v1/otp"));
    }
};

QTEST_GUILESS_MAIN(OtpClientTest)
#include "OtpClientTest.moc"
