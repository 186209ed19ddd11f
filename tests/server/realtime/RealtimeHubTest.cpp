/*
 * Runs a RealtimeHub against a real PostgreSQL database and watches it through web sockets, as a
 * device would. Two merchants are signed up once for the whole run, while the hub and the HTTP
 * server in front of it are built anew for each test. A test opens Device sockets with a
 * merchant's token, subscribes to table changes, writes rows straight to the database, and waits
 * for the messages that come back. The rest of the tests check when a socket is refused, limited
 * or closed. Rows and sessions outlive a test, so each one looks only for changes made after it
 * subscribed.
 */
#include "server/realtime/RealtimeHub.h"

#include "backend/Wire.h"
#include "server/http/HttpServer.h"
#include "server/pg/PgPool.h"
#include "support/PostgresDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTest>
#include <QWebSocket>

#include <functional>
#include <memory>
#include <optional>

using namespace velto;
using namespace velto::server;

namespace {

const QString kPath = QStringLiteral("/realtime/v1/websocket");

// A signed-up account. The token is what a Device presents when it connects; the email is kept so
// that a test can sign in again and get a second session.
struct Merchant
{
    QString id;
    QString email;
    QString token;
};

RealtimeHub::Limits testLimits()
{
    RealtimeHub::Limits limits;
    // Kept small so that a test reaches each limit with a handful of sockets or bindings.
    limits.socketsPerAccount = 2;
    limits.subscriptionsPerSocket = 4;
    limits.idleSeconds = 60;
    // Bounds what a device sends, not what it receives: a message padded with 1100 characters is
    // refused, while a row with a 9000-character image still goes out.
    limits.maxMessageBytes = 1024;
    return limits;
}

QJsonObject binding(const QString& event, const QString& table, const QString& filter)
{
    return QJsonObject{{"event", event}, {"schema", "public"}, {"table", table}, {"filter", filter}};
}

QJsonObject subscription(const QString& topic, const QJsonArray& bindings)
{
    return QJsonObject{{"type", "subscribe"}, {"topic", topic}, {"bindings", bindings}};
}

// A missing or null value becomes an empty object, and a failed decode or an empty list gives an
// empty row. Tests use that to check that an insert has no old record and a delete no new one.
RowMap firstRow(const QJsonValue& rows)
{
    const QByteArray text = QJsonDocument(rows.toObject()).toJson(QJsonDocument::Compact);
    const Result<RowList> decoded = wire::decodeRows(text);
    return decoded && !decoded->isEmpty() ? decoded->first() : RowMap();
}

// A device's socket, with every message it was sent.
class Device
{
public:
    // The handlers are connected before open(), so a message sent right after the handshake is not
    // lost. Each text is stored twice: raw for searching, and parsed for take().
    Device()
    {
        QObject::connect(&m_socket, &QWebSocket::connected, [this] { m_connected = true; });
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            raw.append(text);
            messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
    }

    bool open(quint16 port, const QString& token)
    {
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(kPath)));
        // An empty token sends no Authorization header at all, which is a different case from
        // sending an unknown one.
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        m_socket.open(request);
        // Connected, if only for as long as it takes the hub to refuse it.
        return QTest::qWaitFor([this] { return m_connected; }, 5000);
    }
    void send(const QJsonObject& message)
    {
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    void sendText(const QString& text) { m_socket.sendTextMessage(text); }

    // The first message of `type` that `accept` takes, taken out of the list.
    std::optional<QJsonObject> take(const QString& type,
                                    const std::function<bool(const QJsonObject&)>& accept = {},
                                    int timeoutMs = 5000)
    {
        // The list is searched before any waiting, so a message that came earlier is found at
        // once. Messages that don't match stay for a later take(), which lets a test ask for them
        // in another order than they arrived. The result stays empty if the time runs out.
        std::optional<QJsonObject> out;
        (void)QTest::qWaitFor(
            [&] {
                for (qsizetype i = 0; i < messages.size(); ++i) {
                    const QJsonObject& m = messages[i];
                    if (m.value("type").toString() == type && (!accept || accept(m))) {
                        // Taking the message out shifts the list and leaves m dangling, so the
                        // search has to end here.
                        out = messages.takeAt(i);
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return out;
    }
    // Waits for the hub's answer, so that a row written afterwards falls under the subscription.
    // When the hub refuses, this returns false after the full timeout and the error stays in the
    // list; tests that expect a refusal call send() and take("error") instead.
    bool subscribe(const QString& topic, const QJsonArray& bindings)
    {
        send(subscription(topic, bindings));
        return take("subscribed",
                    [&topic](const QJsonObject& m) { return m.value("topic").toString() == topic; })
            .has_value();
    }
    std::optional<QJsonObject> change(const QString& topic, const QString& event)
    {
        return take("change", [&](const QJsonObject& m) {
            return m.value("topic").toString() == topic && m.value("event").toString() == event;
        });
    }
    // A socket that was never opened is unconnected too, so this proves a close only after open()
    // has succeeded.
    bool closedWithin(int ms)
    {
        return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, ms);
    }
    // A ping and its pong. Besides showing that the socket is still served, tests use it as a
    // round trip after messages that they expect no answer to.
    bool alive()
    {
        send(QJsonObject{{"type", "ping"}});
        return take("pong").has_value();
    }

    // Only what take() has not yet removed.
    QList<QJsonObject> messages;
    // Nothing is removed from here, so a search for text that must not have arrived also covers
    // the messages already taken.
    QStringList raw;

private:
    QWebSocket m_socket;
    // Set on connecting and not cleared on closing, so open() succeeds even if the hub ends the
    // socket at once. For the same reason a Device serves for one open().
    bool m_connected = false;
};

} // namespace

class RealtimeHubTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void aSocketWithoutAKnownTokenIsRefused_data();
    void aSocketWithoutAKnownTokenIsRefused();
    void aChangeReachesOnlyTheAccountsThatMayReadIt();
    void aLargeChangeIsReadBackAsItsAccount();
    void anUnsubscribedTopicHearsNoMore();
    void socketsPerAccountAreLimited();
    void subscriptionsPerSocketAreLimited();
    void aMalformedMessageEndsTheSocket_data();
    void aMalformedMessageEndsTheSocket();
    void aRenewedTokenKeepsTheSocketAnotherAccountsEndsIt();
    void afterTheListenerDropsEveryBindingHearsOfWhatItMissed();
    void anIdleSocketIsClosed();
    void aSocketWhoseSessionEndedIsClosed();

private:
    Merchant seedMerchant(const QString& name, const QString& phone);
    QString insertCustomer(const Merchant& owner, const QString& name, const QString& extraColumns = {},
                           const QString& extraValues = {});
    void startHub(const RealtimeHub::Limits& limits);

    // Ordered by dependence: the pool and the hub connect to the database, the hub uses the pool,
    // and the server's handler calls the hub. Members are destroyed in reverse order, so each goes
    // before what it uses.
    std::unique_ptr<test::PostgresDatabase> m_db;
    std::unique_ptr<PgPool> m_pool;
    std::unique_ptr<RealtimeHub> m_hub;
    std::unique_ptr<HttpServer> m_http;
    Merchant m_a;
    Merchant m_b;
};

Merchant RealtimeHubTest::seedMerchant(const QString& name, const QString& phone)
{
    // As the tests of db/ sign up: the phone's proof, the sign-up, then the merchant's profile.
    const QString proof = m_db->provePhone(phone);
    Merchant m;
    // Drops the leading plus of the phone number.
    m.email = phone.mid(1) + QStringLiteral("@velto.app");
    const QString session = m_db->value(QStringLiteral("SELECT velto.sign_up($1, $2, $3)::text"),
                                        {m.email, QStringLiteral("secret-") + name, proof});
    const QJsonObject o = QJsonDocument::fromJson(session.toUtf8()).object();
    m.token = o.value("access_token").toString();
    m.id = o.value("user").toObject().value("id").toString();
    // The password here must match the one given to sign_up above. Later tests sign in again with
    // the same prefix and the merchant's name.
    m_db->value(
        QStringLiteral("INSERT INTO public.users_full_profile (id, phone, display_name, password_hash) "
                       "VALUES ($1::uuid, $2, $3, velto_private.sha256_hex($4)) RETURNING id"),
        {m.id, phone, QStringLiteral("تاجر ") + name, QStringLiteral("secret-") + name});
    return m;
}

// The extra columns and values are pasted into the statement as SQL, so each must begin with a
// comma: ", image1" with ", repeat('x', 9000)" gives (user_id, cust_name, image1) and ($1::uuid,
// $2, repeat('x', 9000)). The owner and the name are bound as parameters.
QString RealtimeHubTest::insertCustomer(const Merchant& owner, const QString& name,
                                        const QString& extraColumns, const QString& extraValues)
{
    return m_db->value(QStringLiteral("INSERT INTO customers (user_id, cust_name%1) VALUES ($1::uuid, $2%2) "
                                      "RETURNING id")
                           .arg(extraColumns, extraValues),
                       {owner.id, name});
}

void RealtimeHubTest::initTestCase()
{
    QString why;
    m_db = test::PostgresDatabase::create(&why);
    if (!m_db) {
        // Without a database the whole class is skipped, unless the environment demands one; then
        // its absence is a failure.
        if (!test::PostgresDatabase::required())
            QSKIP(qPrintable(why));
        QFAIL(qPrintable(why));
    }
    m_a = seedMerchant(QStringLiteral("a"), QStringLiteral("+9647700000101"));
    m_b = seedMerchant(QStringLiteral("b"), QStringLiteral("+9647700000102"));
    QVERIFY(!m_a.token.isEmpty() && !m_a.id.isEmpty());
    QVERIFY(!m_b.token.isEmpty() && !m_b.id.isEmpty());
    PgPool::Options options;
    options.conninfo = m_db->serverConninfo();
    options.size = 4;
    m_pool = std::make_unique<PgPool>(options);
}

// Called by init() before each test, and again by tests that need other limits; the second call
// replaces the first hub and server. Devices must be opened after it, since the port changes.
void RealtimeHubTest::startHub(const RealtimeHub::Limits& limits)
{
    // The server goes first, because its handler would otherwise reach a hub that is being
    // replaced.
    m_http.reset();
    m_hub = std::make_unique<RealtimeHub>(m_db->serverConninfo(), *m_pool, limits);
    // Plain requests get 404; the only thing served is the web socket path set below.
    m_http = std::make_unique<HttpServer>(HttpLimits{}, [](HttpRequest) -> QCoro::Task<HttpResponse> {
        HttpResponse none;
        none.status = 404;
        co_return none;
    });
    m_http->setWebSocketHandler(
        kPath, [this](QWebSocket* socket, const HttpRequest& upgrade) { m_hub->accept(socket, upgrade); });
    // Port 0 lets the system pick a free one, which tests read back through port().
    QVERIFY(m_http->listen(QHostAddress::LocalHost, 0).ok());
}

void RealtimeHubTest::init()
{
    startHub(testLimits());
}

void RealtimeHubTest::cleanup()
{
    m_http.reset();
    m_hub.reset();
}

void RealtimeHubTest::cleanupTestCase()
{
    m_pool.reset();
    m_db.reset();
}

void RealtimeHubTest::aSocketWithoutAKnownTokenIsRefused_data()
{
    QTest::addColumn<QString>("token");
    QTest::newRow("no token") << QString();
    QTest::newRow("an unknown token") << QStringLiteral("not-a-session");
}

// The refusal comes after the handshake: the socket connects, receives an error with code 401, and
// is then closed.
void RealtimeHubTest::aSocketWithoutAKnownTokenIsRefused()
{
    QFETCH(QString, token);
    Device device;
    QVERIFY(device.open(m_http->port(), token));
    const auto refused = device.take("error");
    QVERIFY(refused);
    QCOMPARE(refused->value("code").toString(), QStringLiteral("401"));
    QVERIFY(device.closedWithin(3000));
    // The hub may notice the close later than the device does, so the count is polled rather than
    // read once.
    QTRY_COMPARE(m_hub->socketCount(), 0);
}

void RealtimeHubTest::aChangeReachesOnlyTheAccountsThatMayReadIt()
{
    Device a;
    Device b;
    QVERIFY(a.open(m_http->port(), m_a.token));
    QVERIFY(b.open(m_http->port(), m_b.token));
    const QString ofA = QStringLiteral("user_id=eq.") + m_a.id;
    QVERIFY(a.subscribe("a:customers", QJsonArray{binding("*", "customers", ofA)}));
    // b names a's rows in its filter: the database never sends them to b's channel.
    QVERIFY(b.subscribe("b:spy", QJsonArray{binding("*", "customers", ofA)}));
    // With no filter, the account alone decides which rows arrive, so b must get its own customer
    // and not a's.
    QVERIFY(b.subscribe("b:own", QJsonArray{binding("INSERT", "customers", "")}));

    const QString id = insertCustomer(m_a, QStringLiteral("زبون أ"));
    insertCustomer(m_b, QStringLiteral("زبون ب"));

    const auto inserted = a.change("a:customers", "INSERT");
    QVERIFY(inserted);
    QCOMPARE(inserted->value("table").toString(), QStringLiteral("customers"));
    QCOMPARE(inserted->value("schema").toString(), QStringLiteral("public"));
    QVERIFY(!inserted->value("commit_timestamp").toString().isEmpty());
    const RowMap row = firstRow(inserted->value("new"));
    QCOMPARE(row.text("cust_name"), QStringLiteral("زبون أ"));
    QCOMPARE(row.text("user_id"), m_a.id);
    QVERIFY(firstRow(inserted->value("old")).isEmpty());

    // b's own change came after a's on the same connection: had a's reached b, it would be here.
    const auto own = b.change("b:own", "INSERT");
    QVERIFY(own);
    QCOMPARE(firstRow(own->value("new")).text("cust_name"), QStringLiteral("زبون ب"));
    // Searched in raw, since change() has already removed the matching messages from the parsed
    // list.
    QVERIFY(!b.raw.join(QString()).contains(QStringLiteral("زبون أ")));
    QVERIFY(!a.raw.join(QString()).contains(QStringLiteral("زبون ب")));

    // A delete is matched on its old record.
    m_db->value(QStringLiteral("DELETE FROM customers WHERE id = $1::uuid RETURNING id"), {id});
    const auto deleted = a.change("a:customers", "DELETE");
    QVERIFY(deleted);
    QCOMPARE(firstRow(deleted->value("old")).text("id"), id);
    QVERIFY(firstRow(deleted->value("new")).isEmpty());

    // No channel name ever reaches a device.
    for (const QString& key : {m_a.id, m_b.id, QStringLiteral("broadcast")}) {
        const QString channel = m_db->value(QStringLiteral("SELECT velto_private.channel_for($1)"), {key});
        // An empty name would be found in any text, so the checks below need a real one.
        QVERIFY(!channel.isEmpty());
        QVERIFY(!a.raw.join(QString()).contains(channel));
        QVERIFY(!b.raw.join(QString()).contains(channel));
    }
}

// The 9000-character image is more than one NOTIFY payload can carry, which by default must stay
// under 8000 bytes. The row still has to arrive whole, with its name and the full image.
void RealtimeHubTest::aLargeChangeIsReadBackAsItsAccount()
{
    Device a;
    QVERIFY(a.open(m_http->port(), m_a.token));
    QVERIFY(a.subscribe("a:customers", QJsonArray{binding("INSERT", "customers", "user_id=eq." + m_a.id)}));
    insertCustomer(m_a, QStringLiteral("بصورة"), QStringLiteral(", image1"),
                   QStringLiteral(", repeat('x', 9000)"));
    const auto inserted = a.change("a:customers", "INSERT");
    QVERIFY(inserted);
    const RowMap row = firstRow(inserted->value("new"));
    QCOMPARE(row.text("cust_name"), QStringLiteral("بصورة"));
    QCOMPARE(row.text("image1").size(), 9000);
}

void RealtimeHubTest::anUnsubscribedTopicHearsNoMore()
{
    Device a;
    QVERIFY(a.open(m_http->port(), m_a.token));
    QVERIFY(a.subscribe("first", QJsonArray{binding("INSERT", "customers", "")}));
    QVERIFY(a.subscribe("second", QJsonArray{binding("INSERT", "customers", "")}));
    a.send(QJsonObject{{"type", "unsubscribe"}, {"topic", "first"}});
    // No answer to the unsubscribe is awaited, so this round trip separates it from the insert.
    QVERIFY(a.alive());
    insertCustomer(m_a, QStringLiteral("بعد الإلغاء"));
    // The second topic shows that the change did go out; without it, silence on the first would
    // prove nothing.
    QVERIFY(a.change("second", "INSERT"));
    // Both topics' changes would have gone out together: after a round trip, none is on its way.
    QVERIFY(a.alive());
    for (const QJsonObject& m : std::as_const(a.messages))
        QVERIFY(m.value("topic").toString() != QLatin1String("first"));
}

void RealtimeHubTest::socketsPerAccountAreLimited()
{
    Device first;
    Device second;
    Device third;
    QVERIFY(first.open(m_http->port(), m_a.token));
    // open() only proves the handshake. The answer to a subscription shows that the hub has
    // admitted this socket before the next one is tried.
    QVERIFY(first.subscribe("t", QJsonArray{binding("*", "customers", "")}));
    QVERIFY(second.open(m_http->port(), m_a.token));
    QVERIFY(second.subscribe("t", QJsonArray{binding("*", "customers", "")}));
    QVERIFY(third.open(m_http->port(), m_a.token));
    const auto refused = third.take("error");
    QVERIFY(refused);
    QCOMPARE(refused->value("code").toString(), QStringLiteral("rate_limited"));
    QVERIFY(third.closedWithin(3000));
    // Another account is not held to a's count.
    Device b;
    QVERIFY(b.open(m_http->port(), m_b.token));
    QVERIFY(b.subscribe("t", QJsonArray{binding("*", "customers", "")}));
    QVERIFY(first.alive());
}

void RealtimeHubTest::subscriptionsPerSocketAreLimited()
{
    Device a;
    QVERIFY(a.open(m_http->port(), m_a.token));
    QVERIFY(a.subscribe("three",
                        QJsonArray{binding("INSERT", "customers", ""), binding("UPDATE", "customers", ""),
                                   binding("DELETE", "customers", "")}));
    // Three bindings are held and two more would make five, over the limit of four, so the whole
    // request is refused.
    a.send(
        subscription("two more", QJsonArray{binding("*", "payments", ""), binding("*", "installments", "")}));
    const auto refused = a.take("error");
    QVERIFY(refused);
    QCOMPARE(refused->value("code").toString(), QStringLiteral("rate_limited"));
    QCOMPARE(refused->value("topic").toString(), QStringLiteral("two more"));
    // The socket stays, and a topic given again replaces its bindings rather than adding to them.
    QVERIFY(a.subscribe("three", QJsonArray{binding("*", "customers", "")}));
    QVERIFY(
        a.subscribe("two more", QJsonArray{binding("*", "payments", ""), binding("*", "installments", "")}));
}

void RealtimeHubTest::aMalformedMessageEndsTheSocket_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("not json") << QStringLiteral("{\"type\":");
    QTest::newRow("not an object") << QStringLiteral("[1,2]");
    // Valid JSON of a known type, so its size is the only reason to refuse it: the padding alone
    // is 1100 characters against a limit of 1024 bytes.
    QTest::newRow("over its limit")
        << QStringLiteral("{\"type\":\"ping\",\"pad\":\"%1\"}").arg(QString(1100, 'p'));
}

void RealtimeHubTest::aMalformedMessageEndsTheSocket()
{
    QFETCH(QString, message);
    Device a;
    QVERIFY(a.open(m_http->port(), m_a.token));
    // Shows that the socket was in order before the message, so the error that follows is due to
    // the message.
    QVERIFY(a.alive());
    a.sendText(message);
    const auto refused = a.take("error");
    QVERIFY(refused);
    QCOMPARE(refused->value("code").toString(), QStringLiteral("bad_request"));
    QVERIFY(a.closedWithin(3000));
    QTRY_COMPARE(m_hub->socketCount(), 0);
}

void RealtimeHubTest::aRenewedTokenKeepsTheSocketAnotherAccountsEndsIt()
{
    const QString session = m_db->value(QStringLiteral("SELECT velto.sign_in($1, $2)::text"),
                                        {m_a.email, QStringLiteral("secret-a")});
    const QString renewed =
        QJsonDocument::fromJson(session.toUtf8()).object().value("access_token").toString();
    // With the same token as before, the renewal would test nothing.
    QVERIFY(!renewed.isEmpty() && renewed != m_a.token);

    Device a;
    QVERIFY(a.open(m_http->port(), m_a.token));
    QVERIFY(a.subscribe("a", QJsonArray{binding("INSERT", "customers", "")}));
    a.send(QJsonObject{{"type", "access_token"}, {"token", renewed}});
    QVERIFY(a.alive());
    // The subscription made under the old token must still deliver, without subscribing again.
    insertCustomer(m_a, QStringLiteral("بعد التجديد"));
    QVERIFY(a.change("a", "INSERT"));

    // This token is valid, but it belongs to b; a socket can't change accounts.
    a.send(QJsonObject{{"type", "access_token"}, {"token", m_b.token}});
    QVERIFY(a.closedWithin(3000));
}

void RealtimeHubTest::afterTheListenerDropsEveryBindingHearsOfWhatItMissed()
{
    Device a;
    QVERIFY(a.open(m_http->port(), m_a.token));
    QVERIFY(a.subscribe("a", QJsonArray{binding("*", "customers", "user_id=eq." + m_a.id),
                                        binding("DELETE", "payments", "")}));
    // The hub's own connection is the one whose last statement was a LISTEN.
    const QString ended =
        m_db->value(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                   "WHERE datname = current_database() AND query ~* '^\\s*LISTEN'"));
    QCOMPARE(ended, QStringLiteral("1"));

    // No row was written, so these messages come from the reconnection. The "*" binding is told
    // with an UPDATE whose new record holds just the filter's column: user_id=eq.<id> becomes
    // user_id with that id. The DELETE binding is told with its own event.
    const auto customers = a.change("a", "UPDATE");
    QVERIFY(customers);
    QCOMPARE(customers->value("table").toString(), QStringLiteral("customers"));
    const RowMap named = firstRow(customers->value("new"));
    QCOMPARE(named.keys(), QStringList{"user_id"});
    QCOMPARE(named.text("user_id"), m_a.id);
    const auto payments = a.change("a", "DELETE");
    QVERIFY(payments);
    QCOMPARE(payments->value("table").toString(), QStringLiteral("payments"));

    // And it listens again.
    insertCustomer(m_a, QStringLiteral("بعد الانقطاع"));
    const auto inserted = a.change("a", "INSERT");
    QVERIFY(inserted);
    QCOMPARE(firstRow(inserted->value("new")).text("cust_name"), QStringLiteral("بعد الانقطاع"));
}

void RealtimeHubTest::anIdleSocketIsClosed()
{
    RealtimeHub::Limits limits = testLimits();
    limits.idleSeconds = 1;
    startHub(limits);
    Device silent;
    Device pinging;
    QVERIFY(silent.open(m_http->port(), m_a.token));
    QVERIFY(pinging.open(m_http->port(), m_b.token));
    QElapsedTimer clock;
    clock.start();
    // Runs for twice the idle limit, with a ping about every 200 ms, so that one socket never
    // stays quiet for a second while the other stays quiet throughout.
    while (clock.elapsed() < 2000) {
        QVERIFY(pinging.alive());
        QTest::qWait(200);
    }
    // The limit passed during the loop, so the close is due already and needs only a short wait.
    QVERIFY(silent.closedWithin(100));
    QVERIFY(pinging.alive());
}

// A session ended elsewhere (signed out, a password changed) takes its socket with it: it hears
// nothing of its account any more.
void RealtimeHubTest::aSocketWhoseSessionEndedIsClosed()
{
    RealtimeHub::Limits limits = testLimits();
    // The idle limit stays at 60 seconds, so a close within four seconds can't be put down to
    // silence.
    limits.sessionCheckSeconds = 1;
    startHub(limits);
    // A session of its own, because it is deleted below; the shared token of a is needed by other
    // tests.
    const QString session = m_db->value(QStringLiteral("SELECT velto.sign_in($1, $2)::text"),
                                        {m_a.email, QStringLiteral("secret-a")});
    const QString token = QJsonDocument::fromJson(session.toUtf8()).object().value("access_token").toString();
    QVERIFY(!token.isEmpty());
    Device ended;
    Device other;
    QVERIFY(ended.open(m_http->port(), token));
    QVERIFY(other.open(m_http->port(), m_b.token));
    QVERIFY(ended.subscribe("customers", QJsonArray{binding("*", "customers", QString())}));
    // Sessions are looked up by the SHA-256 digest of their access token, so the token is hashed
    // to find the row.
    QVERIFY(m_db->admin(QStringLiteral("DELETE FROM velto_private.sessions WHERE access_digest = "
                                       "velto_private.sha256_hex('%1')")
                            .arg(token)));
    QVERIFY(ended.closedWithin(4000));
    // The socket of b, whose session was left alone, must outlast the same checks.
    QVERIFY(other.alive());
}

// The sockets and timers need an event loop but no display, so the tests run on a
// QCoreApplication.
QTEST_GUILESS_MAIN(RealtimeHubTest)
#include "RealtimeHubTest.moc"
