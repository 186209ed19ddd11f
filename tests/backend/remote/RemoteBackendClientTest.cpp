/*
 * Drives a real RemoteBackendClient over loopback HTTP and checks what it sends, what it keeps and
 * which error it gives. The session tests script a CannedServer that tells tokens apart by plain
 * names: "old" and "r1" come from signing in, "new" and "r2" from the renewal. The connection
 * tests use a port that is closed or silent, and the address and change-message tests need no
 * server. Each test has its own preferences and client, so no session passes from one to the next.
 */
#include "backend/remote/RemoteBackendClient.h"

#include "CannedServer.h"
#include "backend/Wire.h"
#include "backend/remote/RemoteRealtime.h"
#include "support/Await.h"
#include "support/FakePlatform.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::test;
using remote::RemoteBackendClient;

namespace {

QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A sign-in or renewal answer. It is good for another hour, so the client has no reason to renew
// by the clock, and a renewal seen in these tests comes from a 401.
QByteArray session(const QString& access, const QString& refresh)
{
    const qint64 end = QDateTime::currentSecsSinceEpoch() + 3600;
    return json(QJsonObject{
        {"access_token", access},
        {"refresh_token", refresh},
        {"expires_at", end},
        {"expires_in", 3600},
        {"token_type", "bearer"},
        {"user", QJsonObject{{"id", "u1"}, {"email", "m@velto.app"}, {"created_at", "2025-07-15"}}}});
}

CannedAnswer refusal(int status, const QString& code)
{
    return CannedAnswer{
        status, json(QJsonObject{{"code", code}, {"message", "refused"}, {"details", "auth"}}), {}};
}

// What the server saw, a request a line: "POST /rest/v1/groups old".
QStringList calls(const CannedServer& server)
{
    // Trimming drops the space left at the end when a request carried no token, so a sign-in reads
    // "POST /auth/v1/token?grant_type=password".
    QStringList out;
    for (const SeenRequest& r : server.requests)
        out << QStringLiteral("%1 %2%3 %4")
                   .arg(QString::fromLatin1(r.method), r.path, r.query.isEmpty() ? QString() : "?" + r.query,
                        QString::fromUtf8(r.bearer()))
                   .trimmed();
    return out;
}

std::unique_ptr<RemoteBackendClient> openClient(const QString& url, PreferenceStore& prefs,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    // Returns null after marking the test failed, because qFail does not leave the caller. Tests
    // therefore check the pointer before they use it.
    RemoteBackendClient::Options options;
    options.url = url;
    options.requestTimeout = timeout;
    auto client = RemoteBackendClient::open(options, prefs);
    if (!client) {
        QTest::qFail(qPrintable(client.error().toString()), __FILE__, __LINE__);
        return nullptr;
    }
    return std::move(*client);
}

// The preference under which the client stores its session; the tests read it to see what would
// outlast a restart.
const QString sessionKey = QStringLiteral("sb-local-auth-token");

// What the server answers after a token it refused: the renewal's status and whether the token
// it gave is refused too.
struct RenewalCase
{
    int refreshStatus;
    // When set, the server turns down the new token just as it did the old one.
    bool renewedRefused;
    // Whether the caller gets its rows in the end; if not, the session must be gone as well.
    bool answered;
    // The full list of requests expected, in order, so one renewal or resend too many fails the
    // test.
    QStringList calls;
};

struct TransportCase
{
    bool listening; // a server that takes the connection but never answers, else a closed port
    QString call;
};

struct AddressCase
{
    QString url;
    bool accepted;
};

} // namespace

// Lets Qt Test carry these structs as data columns through QVariant.
Q_DECLARE_METATYPE(RenewalCase)
Q_DECLARE_METATYPE(TransportCase)
Q_DECLARE_METATYPE(AddressCase)

class RemoteBackendClientTest : public QObject
{
    Q_OBJECT
private slots:
    // An answer 401 to a request: the session is renewed once and the request sent once more;
    // when the renewal or the new token is refused, the session ends on this device.
    void aRefusedTokenIsRenewedOnce_data()
    {
        QTest::addColumn<RenewalCase>("c");
        const QString signIn = QStringLiteral("POST /auth/v1/token?grant_type=password");
        const QString refresh = QStringLiteral("POST /auth/v1/token?grant_type=refresh_token");
        QTest::newRow("renewed and sent again") << RenewalCase{
            200, false, true, {signIn, "POST /rest/v1/groups old", refresh, "POST /rest/v1/groups new"}};
        QTest::newRow("renewal refused: signed out")
            << RenewalCase{400, false, false, {signIn, "POST /rest/v1/groups old", refresh}};
        // Stops at four requests: a second 401 must not start another renewal, or the client could
        // go round without end.
        QTest::newRow("the renewed token refused too: signed out") << RenewalCase{
            200, true, false, {signIn, "POST /rest/v1/groups old", refresh, "POST /rest/v1/groups new"}};
    }
    void aRefusedTokenIsRenewedOnce()
    {
        QFETCH(RenewalCase, c);
        CannedServer server([&](const SeenRequest& r) {
            if (r.path == QLatin1String("/auth/v1/token") && r.query == QLatin1String("grant_type=password"))
                return CannedAnswer{200, session("old", "r1"), {}};
            if (r.path == QLatin1String("/auth/v1/token")) {
                // The renewal has to present r1, the token from signing in. The body is compared
                // byte for byte, so a further field would count as wrong too.
                if (c.refreshStatus != 200 || r.body != json(QJsonObject{{"refresh_token", "r1"}}))
                    return refusal(c.refreshStatus, "session_not_found");
                return CannedAnswer{200, session("new", "r2"), {}};
            }
            // Whatever is not a token request lands here, and "old" is refused in each case.
            if (r.bearer() == "new" && !c.renewedRefused)
                return CannedAnswer{200, wire::encodeRows(RowList{RowMap{{"id", qint64(1)}}}), {}};
            return refusal(401, "401");
        });
        FakePreferenceStore prefs;
        auto client = openClient(server.url(), prefs);
        QVERIFY(client);
        QVERIFY(run(client->auth().signInWithPassword("m@velto.app", "secret1")).ok());
        // Made after the sign-in, so only changes caused by the request below are counted.
        QSignalSpy changed(&client->auth(), &AuthClient::authStateChanged);

        const Result<RowList> rows =
            run(client->from(QStringLiteral("groups")).select(QStringLiteral("id")).execute());

        QCOMPARE(calls(server), c.calls);
        // The renewal goes as nobody: the token it replaces is no longer any good.
        QCOMPARE(server.requests.value(2).header("Authorization"), QByteArray());
        QCOMPARE(rows.ok(), c.answered);
        if (c.answered) {
            QCOMPARE(rows->size(), 1);
            QCOMPARE(client->auth().currentSession()->accessToken, QStringLiteral("new"));
            // The new refresh token must be stored too: the server takes each one once, so after a
            // restart r1 would be of no use.
            QVERIFY(prefs.text(sessionKey).contains(QLatin1String("\"r2\"")));
            // A renewal that works is silent, since the same user is still signed in.
            QCOMPARE(changed.count(), 0);
        } else {
            // The caller sees the 401 of its own request, even in the case where the renewal
            // failed with 400 and a different code.
            QCOMPARE(rows.error().code, QStringLiteral("401"));
            QVERIFY(!client->auth().currentSession());
            QVERIFY(!prefs.contains(sessionKey));
            QCOMPARE(changed.count(), 1);
        }
    }

    // Two requests refused at once: the server takes each refresh token once, so one renewal
    // serves both.
    void requestsRefusedTogetherShareOneRenewal()
    {
        // Counted in the handler, which runs on this same thread while run() spins the event loop.
        int renewals = 0;
        CannedServer server([&](const SeenRequest& r) {
            if (r.query == QLatin1String("grant_type=password"))
                return CannedAnswer{200, session("old", "r1"), {}};
            if (r.query == QLatin1String("grant_type=refresh_token")) {
                ++renewals;
                // A second renewal would be refused as a spent token is, and that refusal would
                // end a session the first had just saved.
                return renewals == 1 ? CannedAnswer{200, session("new", "r2"), {}}
                                     : refusal(400, "session_not_found");
            }
            if (r.bearer() == "new")
                return CannedAnswer{200, wire::encodeRows(RowList{RowMap{{"id", qint64(1)}}}), {}};
            return refusal(401, "401");
        });
        FakePreferenceStore prefs;
        auto client = openClient(server.url(), prefs);
        QVERIFY(client);
        QVERIFY(run(client->auth().signInWithPassword("m@velto.app", "secret1")).ok());
        const auto both = [](BackendClient& backend) -> QCoro::Task<int> {
            // Both requests are made before either is awaited, so both can meet the refusal of
            // "old". Awaiting the first at once would let the second go out with the new token and
            // prove nothing.
            auto first = backend.from(QStringLiteral("groups")).select(QStringLiteral("id")).execute();
            auto second = backend.from(QStringLiteral("customers")).select(QStringLiteral("id")).execute();
            const auto a = co_await std::move(first);
            const auto b = co_await std::move(second);
            // Counts the requests that succeeded: 2 means the one renewal served both.
            co_return int(a.ok()) + int(b.ok());
        };
        QCOMPARE(run(both(*client)), 2);
        QCOMPARE(renewals, 1);
        QVERIFY(client->auth().currentSession());
    }

    // No answer, whichever way it fails, is the connection error the screens know; never the
    // library's text as the code.
    void noAnswerIsANetworkError_data()
    {
        QTest::addColumn<TransportCase>("c");
        // Two ways to fail times four kinds of call make eight rows, named like "connection
        // refused: rpc".
        for (const bool listening : {false, true})
            for (const char* call : {"select", "rpc", "function", "sign in"})
                QTest::addRow("%s: %s", listening ? "no answer in time" : "connection refused", call)
                    << TransportCase{listening, QString::fromLatin1(call)};
    }
    void noAnswerIsANetworkError()
    {
        QFETCH(TransportCase, c);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        // Read while the server still listens, because closing it gives the port up. A port that
        // was free a moment ago is then very likely to refuse the connection.
        const quint16 port = silent.serverPort();
        if (!c.listening)
            silent.close();
        FakePreferenceStore prefs;
        // The silent server is waited out in full, so the limit is cut from ten seconds to 300 ms.
        auto client = openClient(QStringLiteral("http://127.0.0.1:%1").arg(port), prefs,
                                 std::chrono::milliseconds(300));
        QVERIFY(client);
        // The calls return different result types; taking out the error lets one comparison at the
        // end serve them all.
        Error error;
        if (c.call == QLatin1String("select")) {
            const auto rows =
                run(client->from(QStringLiteral("groups")).select(QStringLiteral("id")).execute());
            QVERIFY(!rows.ok());
            error = rows.error();
        } else if (c.call == QLatin1String("rpc")) {
            const auto value = run(client->rpc(QStringLiteral("get_dashboard_stats")));
            QVERIFY(!value.ok());
            error = value.error();
        } else if (c.call == QLatin1String("function")) {
            const auto answer =
                run(client->functions().invoke(QStringLiteral("otp"), {}, QStringLiteral("/send")));
            QVERIFY(!answer.ok());
            error = answer.error();
        } else {
            const auto signedIn = run(client->auth().signInWithPassword("m@velto.app", "secret1"));
            QVERIFY(!signedIn.ok());
            error = signedIn.error();
        }
        QCOMPARE(error.code, QString(errc::Network));
    }

    // A token travels in the clear only to this machine.
    void onlyHttpsLeavesThisMachine_data()
    {
        QTest::addColumn<AddressCase>("c");
        QTest::newRow("https") << AddressCase{"https://velto.example.iq", true};
        QTest::newRow("https with a port") << AddressCase{"https://velto.example.iq:8443", true};
        QTest::newRow("http to 127.0.0.1") << AddressCase{"http://127.0.0.1:8080", true};
        QTest::newRow("http to localhost") << AddressCase{"http://localhost:8080", true};
        QTest::newRow("http to ::1") << AddressCase{"http://[::1]:8080", true};
        QTest::newRow("http to a host") << AddressCase{"http://velto.example.iq", false};
        // Being on the local network is not enough, as the token would still cross the wire
        // unencrypted.
        QTest::newRow("http to a private address") << AddressCase{"http://192.168.1.10:8080", false};
        // This row and the next fail a check that only looks at how the host begins; the whole
        // host has to match.
        QTest::newRow("http to a host named like the loopback")
            << AddressCase{"http://127.0.0.1.example.iq", false};
        QTest::newRow("http to a host that starts like localhost")
            << AddressCase{"http://localhost.example.iq", false};
        // The host is this machine, so it is the scheme alone that must be refused.
        QTest::newRow("another scheme") << AddressCase{"ftp://127.0.0.1", false};
        QTest::newRow("postgres") << AddressCase{"postgres:", false};
        // The scheme is right here; the user and password in the address are what rule it out.
        QTest::newRow("credentials in the address") << AddressCase{"https://user:pw@velto.example.iq", false};
    }
    void onlyHttpsLeavesThisMachine()
    {
        QFETCH(AddressCase, c);
        FakePreferenceStore prefs;
        // No server is started, so open() has to decide from the address alone, without
        // connecting.
        RemoteBackendClient::Options options;
        options.url = c.url;
        const auto client = RemoteBackendClient::open(options, prefs);
        QCOMPARE(client.ok(), c.accepted);
        if (!c.accepted)
            QCOMPARE(client.error().code, QStringLiteral("backend"));
    }

    // A change's rows come out as the server wrote them (5.25 a decimal, 5 a whole number, a text
    // that looks like the message's own brackets a text), whether in place or as a text.
    void aChangeKeepsItsValuesForms_data()
    {
        QTest::addColumn<bool>("asText");
        QTest::newRow("rows in place") << false;
        QTest::newRow("rows as a text") << true;
    }
    void aChangeKeepsItsValuesForms()
    {
        QFETCH(bool, asText);
        // The note holds a quote, a brace, a bracket and a comma in a row. A reader that looked
        // for the closing bracket without minding strings would cut the rows off inside it.
        const QByteArray rows = wire::encodeRows(
            RowList{RowMap{{"id", "p1"}, {"amount", 5.25}, {"count", qint64(5)}, {"note", "\"}],{"}}});
        QByteArray written = rows;
        // QJsonDocument writes only arrays and objects at the top, so the text goes into an array
        // of one and the outer brackets come off: ["x"] becomes "x", with the inner quotes
        // escaped.
        if (asText)
            written = QJsonDocument(QJsonArray{QString::fromUtf8(rows)})
                          .toJson(QJsonDocument::Compact)
                          .mid(1)
                          .chopped(1);
        // Joined as text so that the rows' bytes go in exactly as encodeRows wrote them, without
        // passing through another JSON writer.
        const QByteArray message = R"({"type":"change","topic":"t#1","event":"UPDATE","schema":"public",)"
                                   R"("table":"payments","commit_timestamp":"2025-07-15T10:00:00Z","new":)" +
                                   written + R"(,"old":null})";
        const auto change = remote::changeFromMessage(message);
        QVERIFY(change);
        QCOMPARE(change->type, ChangeEvent::Update);
        QCOMPARE(change->table, QStringLiteral("payments"));
        QCOMPARE(change->newRow.value("amount").metaType(), QMetaType::fromType<double>());
        QCOMPARE(change->newRow.value("amount").toDouble(), 5.25);
        // A reader that turned every number into a double would still show 5 but fail here.
        QCOMPARE(change->newRow.value("count").metaType(), QMetaType::fromType<qint64>());
        QCOMPARE(change->newRow.text("note"), QStringLiteral("\"}],{"));
        // A null "old" comes out as an empty row, not as a message that could not be read.
        QVERIFY(change->oldRow.isEmpty());
    }
};

QTEST_GUILESS_MAIN(RemoteBackendClientTest)
#include "RemoteBackendClientTest.moc"
