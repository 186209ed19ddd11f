/*
 * Puts hand-built requests through the API and checks status, error code, headers and rows, from
 * routing and queries to sessions, request limits and an unreachable database. A Call becomes an
 * HttpRequest in send(), which also drains a streamed answer, and codeOf(), json() and rowsOf()
 * read the result. The tests share one database, two merchants and five payments, seeded in
 * initTestCase; several count those rows afterwards, so a test that adds or removes any must
 * restore them. Tests about limits or timeouts build their own Api, leaving the shared one roomy.
 */
#include "server/api/Api.h"

#include "backend/Wire.h"
#include "server/pg/PgPool.h"
#include "support/Await.h"
#include "support/PostgresDatabase.h"
#include "support/StoreFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

using namespace velto;
using namespace velto::server;
using namespace velto::test;

namespace {

// Shared by both merchants and used again by signIn(), so no test may leave an account with
// another password.
const QString Password = QStringLiteral("secret-123");

// Limits far above what a test does, for the tests that are not about them.
ServerSettings roomy()
{
    ServerSettings s;
    // The first number is how many pass before a refusal: Rule{2, 0.001} further down lets two
    // requests by and refuses the third.
    const RateLimiter::Rule plenty{1e9, 1e9};
    s.requestsPerAddress = plenty;
    s.writesPerAccount = plenty;
    s.signInsPerAddress = plenty;
    s.signInsPerEmail = plenty;
    s.failedSignInsPerAddress = plenty;
    s.otpPerAddress = plenty;
    return s;
}

// Filled in by position throughout the tests. Token and peer are both strings next to each other,
// so swapping their order would still compile and send the address as the token.
struct Call
{
    QByteArray method = "POST";
    QString path; // may carry a query ("?grant_type=password")
    QByteArray body;
    QString token;
    QString peer = QStringLiteral("10.1.0.1");
    QList<QPair<QByteArray, QByteArray>> headers;
};

// What a connection would send of a streamed answer, gathered: the answer's body as one text.
class GatheredStream : public ResponseStream
{
public:
    // Finishes without waiting and answers true, so the sender goes on to its next chunk. The
    // count of writes is what later tells a streamed answer from a plain one.
    QCoro::Task<bool> write(QByteArray chunk) override
    {
        body += chunk;
        ++writes;
        co_return true;
    }
    bool open() const override { return !aborted; }
    void abort() override { aborted = true; }

    QByteArray body;
    int writes = 0;
    bool aborted = false;
};

// Turns a Call into the request a connection would have parsed, waits for the answer and hands it
// back with its whole body in place, so the tests read streamed and plain answers alike.
HttpResponse send(Api& api, const Call& call)
{
    HttpRequest request;
    request.method = call.method;
    request.version = "HTTP/1.1";
    // For "/auth/v1/token?grant_type=password" the mark is 14: the path is the 14 characters
    // before it and the query what follows. Without a "?" the mark is -1, and left(-1) gives the
    // whole path.
    const qsizetype mark = call.path.indexOf(QLatin1Char('?'));
    request.path = call.path.left(mark);
    if (mark >= 0)
        request.query = QUrlQuery(call.path.mid(mark + 1)).queryItems(QUrl::FullyDecoded);
    request.headers = call.headers;
    // An empty token sends no authorization header at all, which is how the tests ask as nobody.
    if (!call.token.isEmpty())
        request.headers.append({"authorization", "Bearer " + call.token.toUtf8()});
    request.body = call.body;
    request.peer = QHostAddress(call.peer);
    HttpResponse response = run(api.handle(request));
    // The stream has to be run here, while the gathering object exists. An aborted one gets the
    // body "aborted", so that the part already written cannot pass for a complete answer, and the
    // added header marks the answer as streamed.
    if (response.stream) {
        GatheredStream out;
        run(response.stream(out));
        response.body = out.aborted ? QByteArray("aborted") : out.body;
        response.headers.append({"x-test-stream-writes", QByteArray::number(out.writes)});
    }
    return response;
}

QString codeOf(const HttpResponse& response)
{
    // The whole 2xx range gives an empty code, so comparing with "" checks for success; other
    // answers are decoded as the client library would decode them.
    return response.status / 100 == 2 ? QString() : wire::decodeError(response.status, response.body).code;
}

// Names are compared without regard to case and the first match wins. A missing header gives an
// empty array, whose toInt() is 0, so a check for "at least 1" also proves the header is there.
QByteArray header(const HttpResponse& response, const QByteArray& name)
{
    for (const auto& [key, value] : response.headers)
        if (key.toLower() == name.toLower())
            return value;
    return {};
}

QJsonObject json(const HttpResponse& response)
{
    // A body that is not a JSON object gives an empty object, and its missing keys then read as
    // empty text, 0 or false.
    return QJsonDocument::fromJson(response.body).object();
}

QByteArray credentials(const QString& email, const QString& password)
{
    return QJsonDocument(QJsonObject{{"email", email}, {"password", password}})
        .toJson(QJsonDocument::Compact);
}

// Sets the columns and leaves the rest of the Query at its defaults; callers add filters, order,
// offset or limit as they need.
Query select(const QString& columns)
{
    Query q;
    q.columns = columns;
    return q;
}

// An account together with the tokens of one session. signIn() returns a copy with new tokens, so
// a test can spoil that session and leave the stored merchant's usable.
struct Merchant
{
    QString uid;
    QString email;
    QString token;
    QString refreshToken;
};

} // namespace

// The API as a device meets it, minus the sockets: requests go to Api::handle against a fresh
// migrated database and come back as the device reads them.
class ApiTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PostgresDatabase> m_db;
    // Declared after the database it connects to and before the Api that is built on it, so that
    // destruction in reverse order takes down the user before what it uses.
    std::unique_ptr<PgPool> m_pool;
    std::unique_ptr<Api> m_api; // roomy limits
    Merchant m_shop, m_other;
    // Their ids as text, filled in by initTestCase and used as filter values and as parameters
    // cast to uuid.
    QString m_tv, m_fridge; // the shop's two contracts
    int m_nextPeer = 0;

    QString freshPeer()
    {
        ++m_nextPeer;
        return QStringLiteral("10.200.%1.%2").arg(m_nextPeer / 250).arg(m_nextPeer % 250 + 1);
    }

    // Goes to the database directly and not through the API, so it sees the rows of both
    // merchants. Values go in as numbered parameters.
    QString admin(const QString& sql, const QStringList& params = {}) { return m_db->value(sql, params); }

    qint64 count(const QString& table)
    {
        // A table's name cannot be a parameter, so it is placed in the text; callers pass fixed
        // names. If the table were gone, the empty answer would read as 0 and fail the comparison.
        return admin(QStringLiteral("SELECT count(*) FROM public.%1").arg(table)).toLongLong();
    }

    // A merchant with its profile, signed in; the phone is proved as the one-time code would.
    Merchant signUp(const QString& national)
    {
        const QString phone = QStringLiteral("+964") + national;
        // Made before the request, because the sign-up body has to carry it as phone_proof.
        const QString proof = m_db->provePhone(phone);
        Merchant m;
        m.email = emailFor(national);
        const QByteArray body =
            QJsonDocument(QJsonObject{{"email", m.email}, {"password", Password}, {"phone_proof", proof}})
                .toJson(QJsonDocument::Compact);
        const HttpResponse r = send(*m_api, Call{"POST", "/auth/v1/signup", body, {}, freshPeer(), {}});
        // This helper returns a value, so the QVERIFY macros, which return nothing, cannot be used
        // in it. It ends the run, as the later tests need the account.
        if (r.status != 200)
            qFatal("sign-up: %d %s", r.status, r.body.constData());
        const QJsonObject session = json(r);
        m.uid = session.value("user").toObject().value("id").toString();
        m.token = session.value("access_token").toString();
        m.refreshToken = session.value("refresh_token").toString();
        // The profile row is written straight to the database; the sign-up request is used only
        // for the account and its session.
        admin(QStringLiteral("INSERT INTO public.users_full_profile(id, email, phone, display_name) "
                             "VALUES ($1, $2, $3, 'shop') RETURNING id"),
              {m.uid, m.email, phone});
        return m;
    }

    // Opens a further session for an existing account. Tests that expire a token or sign out take
    // one from here, because the stored merchant's token is used again by later tests.
    Merchant signIn(const Merchant& m)
    {
        const HttpResponse r = send(*m_api, Call{"POST",
                                                 "/auth/v1/token?grant_type=password",
                                                 credentials(m.email, Password),
                                                 {},
                                                 freshPeer(),
                                                 {}});
        if (r.status != 200)
            qFatal("sign-in: %d %s", r.status, r.body.constData());
        Merchant again = m;
        again.token = json(r).value("access_token").toString();
        again.refreshToken = json(r).value("refresh_token").toString();
        return again;
    }

    // The statement must end in RETURNING id: an empty result counts as a failed seed and ends the
    // run.
    QString insert(const QString& sql, const QStringList& params)
    {
        const QString id = admin(sql, params);
        if (id.isEmpty())
            qFatal("seed: %s", qPrintable(sql));
        return id;
    }

    RowList rowsOf(const HttpResponse& response)
    {
        // A body that cannot be decoded as rows leaves a warning in the log and gives an empty
        // list.
        auto rows = wire::decodeRows(response.body);
        if (!rows)
            qWarning("rows: %s", qPrintable(rows.error().toString()));
        return rows ? *rows : RowList{};
    }

    // The table is named in the path and everything else, the kind of query included, travels in
    // the encoded body, so even a select is a POST.
    HttpResponse query(Api& api, const QString& table, const Query& q, const QString& token)
    {
        return send(
            api,
            Call{"POST", "/rest/v1/" + table, wire::encodeQuery(q), token, QStringLiteral("10.1.0.1"), {}});
    }

private slots:
    // The order matters: the pool needs the database's connection string, the Api needs the pool,
    // and signUp() needs both the Api and the database. The rows come last, as they belong to the
    // shop's user id.
    void initTestCase()
    {
        QString why;
        m_db = PostgresDatabase::create(&why);
        if (!m_db) {
            // A machine without a database skips the tests, unless one is required there; then its
            // absence is a failure.
            if (!PostgresDatabase::required())
                QSKIP(qPrintable(why));
            QFAIL(qPrintable(why));
        }
        m_pool = std::make_unique<PgPool>(PgPool::Options{m_db->serverConninfo(), 4, 5000});
        m_api = std::make_unique<Api>(roomy(), *m_pool);
        m_shop = signUp(QStringLiteral("7701000001"));
        m_other = signUp(QStringLiteral("7701000002"));

        // Two customers with a contract each and five payments between them.
        const QString ali = insert(
            "INSERT INTO public.customers(user_id, cust_name) VALUES ($1, 'Ali') RETURNING id", {m_shop.uid});
        const QString sara =
            insert("INSERT INTO public.customers(user_id, cust_name) VALUES ($1, 'Sara') RETURNING id",
                   {m_shop.uid});
        m_tv =
            insert("INSERT INTO public.installments(user_id, customer_id, item_type) VALUES ($1, $2, 'TV') "
                   "RETURNING id",
                   {m_shop.uid, ali});
        m_fridge = insert("INSERT INTO public.installments(user_id, customer_id, item_type) "
                          "VALUES ($1, $2, 'Fridge') RETURNING id",
                          {m_shop.uid, sara});
        // The amounts are all different, so a payment can be named by its amount and sorting by it
        // leaves no ties. The TV has 100, 250 and 300, the fridge 50 and 400.
        const QList<QPair<QString, QString>> payments = {
            {m_tv, "100"}, {m_tv, "250"}, {m_tv, "300"}, {m_fridge, "50"}, {m_fridge, "400"}};
        // The customer is read from the contract and not passed in, so the two cannot disagree. An
        // unknown contract would select nothing, return no id and end the run in insert(). The
        // casts are there because parameters are sent as text.
        for (const auto& [contract, amount] : payments)
            insert(
                "INSERT INTO public.payments(user_id, installment_id, customer_id, amount_paid, payment_date) "
                "SELECT $1, i.id, i.customer_id, $3::numeric, '2026-01-10' FROM public.installments i "
                "WHERE i.id = $2::uuid RETURNING id",
                {m_shop.uid, contract, amount});
    }

    // An empty code means success. Each row sends its request without a token, so the answers show
    // what a caller who is not signed in gets.
    void routes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("health") << QByteArray("GET") << "/health" << QByteArray() << 200 << "";
        QTest::newRow("health by POST")
            << QByteArray("POST") << "/health" << QByteArray() << 405 << "method_not_allowed";
        QTest::newRow("no such address")
            << QByteArray("GET") << "/nowhere" << QByteArray() << 404 << "not_found";
        QTest::newRow("no table") << QByteArray("POST") << "/rest/v1/" << QByteArray() << 404 << "not_found";
        QTest::newRow("below a table")
            << QByteArray("POST") << "/rest/v1/payments/x" << QByteArray() << 404 << "not_found";
        QTest::newRow("rpc without a name")
            << QByteArray("POST") << "/rest/v1/rpc" << QByteArray() << 404 << "not_found";
        QTest::newRow("table by GET")
            << QByteArray("GET") << "/rest/v1/payments" << QByteArray() << 405 << "method_not_allowed";
        QTest::newRow("user by DELETE")
            << QByteArray("DELETE") << "/auth/v1/user" << QByteArray() << 405 << "method_not_allowed";
        QTest::newRow("unknown grant")
            << QByteArray("POST") << "/auth/v1/token?grant_type=magic" << QByteArray() << 400 << "PGRST100";
        QTest::newRow("user without a token")
            << QByteArray("GET") << "/auth/v1/user" << QByteArray() << 401 << "401";
        QTest::newRow("table body not JSON")
            << QByteArray("POST") << "/rest/v1/payments" << QByteArray("{nope") << 400 << "PGRST100";
        // "[1]" is valid JSON but not an object, and is refused just like text that does not
        // parse.
        QTest::newRow("sign-in body not JSON") << QByteArray("POST") << "/auth/v1/token?grant_type=password"
                                               << QByteArray("[1]") << 400 << "PGRST100";
        // Two statuses are involved: the HTTP answer is 200, and the 404 is a field in its body,
        // which routes() checks separately.
        QTest::newRow("unknown function answers its own 404")
            << QByteArray("POST") << "/functions/v1/nothing" << QByteArray("{}") << 200 << "";
    }
    void routes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        const HttpResponse r = send(*m_api, Call{method, path, body, {}, QStringLiteral("10.1.0.2"), {}});
        QCOMPARE(r.status, status);
        QCOMPARE(codeOf(r), code);
        // Holds for the refusals too, so a client can decode any of these answers the same way.
        QCOMPARE(r.contentType, QByteArray("application/json"));
        if (status == 200 && path == QLatin1String("/health"))
            QCOMPARE(json(r).value("ok").toBool(), true);
        if (path == QLatin1String("/functions/v1/nothing"))
            QCOMPARE(json(r).value("status").toInt(), 404);
    }

    void selectWithEmbedsAndFilters()
    {
        Query q = select("amount_paid,installments(item_type,customers(cust_name))");
        // The contract leaves 100, 250 and 300, and the lower bound of 200 leaves 250 and 300; in
        // descending order 300 comes first. The fridge's 400 passes the amount but not the
        // contract, so it shows whether both filters apply.
        q.filters = {Filter{"installment_id", FilterOp::Eq, m_tv}, Filter{"amount_paid", FilterOp::Gte, 200}};
        q.order = {OrderBy{"amount_paid", SortOrder::Desc}};
        const HttpResponse r = query(*m_api, "payments", q, m_shop.token);
        QCOMPARE(r.status, 200);
        const RowList rows = rowsOf(r);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value("amount_paid").toLongLong(), 300);
        QCOMPARE(rows[1].value("amount_paid").toLongLong(), 250);
        // An embedded row arrives as a RowMap inside the value of its column, and the customer as
        // another one inside the contract, hence the two unwrappings.
        const RowMap contract = rows[0].value("installments").value<RowMap>();
        QCOMPARE(contract.value("item_type").toString(), QStringLiteral("TV"));
        QCOMPARE(contract.value("customers").value<RowMap>().value("cust_name").toString(),
                 QStringLiteral("Ali"));
        // Both matching rows are in this answer, so it must not announce a next offset.
        QVERIFY(header(r, "x-velto-next-offset").isEmpty());

        // The same request as another merchant, and as nobody, reads none of the shop's rows.
        QCOMPARE(rowsOf(query(*m_api, "payments", q, m_other.token)).size(), 0);
        QCOMPARE(rowsOf(query(*m_api, "payments", q, {})).size(), 0);
    }

    // A select past the rows read at a time (2 here) is still one answer of every row asked for,
    // streamed a batch a write once there is more than one batch.
    void aLongSelectIsOneAnswer_data()
    {
        // The value -1 leaves the field of the Query unset, which is a different request from an
        // offset or a limit of 0.
        QTest::addColumn<qint64>("offset"); // -1: none
        QTest::addColumn<qint64>("limit");  // -1: none
        QTest::addColumn<QList<qint64>>("amounts");
        QTest::addColumn<bool>("streamed");
        QTest::newRow("no limit") << qint64(-1) << qint64(-1) << QList<qint64>{50, 100, 250, 300, 400}
                                  << true;
        // Skipping 50 and 100 leaves 250, 300 and 400: three rows, more than the batch of 2, so
        // the answer is streamed.
        QTest::newRow("from 2") << qint64(2) << qint64(-1) << QList<qint64>{250, 300, 400} << true;
        QTest::newRow("the last row") << qint64(4) << qint64(-1) << QList<qint64>{400} << false;
        // Exactly one full batch is still a plain answer; streaming starts only when a further row
        // is wanted.
        QTest::newRow("a limit of a batch") << qint64(-1) << qint64(2) << QList<qint64>{50, 100} << false;
        // Offset 1 skips 50, and the limit of 3 gives 100, 250 and 300, read as a batch of two and
        // a batch of one. The limit has to hold across batches, or 400 would follow.
        QTest::newRow("a limit above it") << qint64(1) << qint64(3) << QList<qint64>{100, 250, 300} << true;
        QTest::newRow("a limit below it") << qint64(3) << qint64(1) << QList<qint64>{300} << false;
    }
    void aLongSelectIsOneAnswer()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, limit);
        QFETCH(QList<qint64>, amounts);
        QFETCH(bool, streamed);
        ServerSettings settings = roomy();
        // Here maxRows is the size of a batch and not a cap on the answer: without a limit all
        // five rows still come back. It is set before the Api is built from the settings.
        settings.maxRows = 2;
        Api api(settings, *m_pool);
        Query q = select("amount_paid");
        // The expected lists depend on this order; without it the database may return rows in any
        // order, and an offset would skip unpredictable ones.
        q.order = {OrderBy{"amount_paid", SortOrder::Asc}};
        if (offset >= 0)
            q.offset = offset;
        if (limit >= 0)
            q.limit = limit;
        const HttpResponse r = query(api, "payments", q, m_shop.token);
        QCOMPARE(r.status, 200);
        QList<qint64> got;
        for (const RowMap& row : rowsOf(r))
            got.append(row.value("amount_paid").toLongLong());
        QCOMPARE(got, amounts);
        // send() adds this header only to streamed answers, so its presence is compared with what
        // the row expects.
        QCOMPARE(!header(r, "x-test-stream-writes").isEmpty(), streamed);
        // A long answer's rows are the caller's only, as a short one's.
        QCOMPARE(rowsOf(query(api, "payments", select("amount_paid"), m_other.token)).size(), 0);
    }

    void procedureAnswersAsTheCaller()
    {
        // A text reply, asked as nobody (the sign-in screens look an e-mail up by its phone).
        const QByteArray byPhone = wire::encodeArguments(QVariantMap{{"p_raw", "07701000001"}});
        // The phone is asked for in its local form, 07701000001, though the account was made with
        // +964 and 7701000001. The procedure has to treat both as the same number.
        HttpResponse r =
            send(*m_api, Call{"POST", "/rest/v1/rpc/get_email_by_phone", byPhone, {}, "10.1.0.3", {}});
        QCOMPARE(r.status, 200);
        QCOMPARE(wire::decodeValue(r.body)->toString(), m_shop.email);

        // A JSON reply: the procedure names its caller, not the user id the arguments claim.
        const QString payment = admin("SELECT id FROM public.payments WHERE amount_paid = 50");
        // The arguments carry the shop's user id while the request is sent with the other
        // merchant's token, so the two disagree on purpose.
        const QByteArray claim =
            wire::encodeArguments(QVariantMap{{"p_payment_id", payment}, {"p_user_id", m_shop.uid}});
        r = send(*m_api,
                 Call{"POST", "/rest/v1/rpc/restore_payment_tx", claim, m_other.token, "10.1.0.3", {}});
        QCOMPARE(r.status, 200);
        const QVariantMap reply = wire::decodeValue(r.body)->toMap();
        // The refusal is part of the procedure's own reply, so the HTTP status stays 200 and only
        // this field tells that nothing was done. The count after it confirms the five payments.
        QCOMPARE(reply.value("success").toBool(), false);
        QCOMPARE(count("payments"), qint64(5));
    }

    // The expected code shows where each text was stopped. PGRST100 means it could not be parsed
    // as a request; 42703, 42P01 and 42883 are PostgreSQL's codes for an unknown column, table and
    // function, so there the whole text was taken as one name that does not exist.
    void injectionIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        const QString drop = QStringLiteral("; DROP TABLE payments; --");
        auto body = [](const Query& q) { return wire::encodeQuery(q); };

        QTest::newRow("a column named with SQL")
            << "/rest/v1/payments" << body(select("id; DROP TABLE payments")) << "PGRST100";
        Query filter = select("id");
        filter.filters = {Filter{"id; DROP TABLE payments", FilterOp::Eq, 1}};
        QTest::newRow("a filter's column") << "/rest/v1/payments" << body(filter) << "42703";
        Query order = select("id");
        // The double quote tries to end a quoted name early. The answer 42703 shows that it stayed
        // part of the name.
        order.order = {OrderBy{"amount_paid\" DESC; DROP TABLE payments; --"}};
        QTest::newRow("an order's column") << "/rest/v1/payments" << body(order) << "42703";
        Query orFilter = select("id");
        // The bracket tries to close the condition and add one that is true for every row. The
        // text of an or-filter is parsed, so it fails there with PGRST100.
        orFilter.filters = {Filter{{}, FilterOp::Or, "amount_paid.eq.1) OR (1=1" + drop}};
        QTest::newRow("an or-filter with SQL") << "/rest/v1/payments" << body(orFilter) << "PGRST100";
        QTest::newRow("a table with a comment") << "/rest/v1/payments--" << body(select("*")) << "42P01";
        QTest::newRow("a table with a statement")
            << "/rest/v1/payments" + drop << body(select("*")) << "42P01";
        Query insert;
        insert.kind = QueryKind::Insert;
        insert.rows = {RowMap{{"amount_paid\" ) VALUES (0); DROP TABLE payments; --", 1}}};
        QTest::newRow("an inserted column") << "/rest/v1/payments" << body(insert) << "42703";
        QTest::newRow("a procedure named with SQL")
            << "/rest/v1/rpc/get_email_by_phone(NULL)" + drop << wire::encodeArguments({}) << "42883";
        // The harmful text is the name of an argument and not its value. No function has an
        // argument of that name, so the answer is the same as for an unknown function.
        QTest::newRow("an argument named with SQL")
            << "/rest/v1/rpc/get_email_by_phone"
            << wire::encodeArguments(QVariantMap{{"p_raw => NULL)" + drop, "x"}}) << "42883";
        // PostgreSQL does have pg_sleep, but outside the public schema, and it must look as
        // unknown as a made-up name.
        QTest::newRow("a function outside public")
            << "/rest/v1/rpc/pg_sleep" << wire::encodeArguments(QVariantMap{{"seconds", 1}}) << "42883";
    }
    void injectionIsRefused()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        // Sent with the shop's valid token, so a refusal comes from the request itself and not
        // from a missing sign-in.
        const HttpResponse r = send(*m_api, Call{"POST", path, body, m_shop.token, "10.1.0.4", {}});
        QCOMPARE(codeOf(r), code);
        // A name of a table or function that does not exist answers 404; a bad column or text that
        // cannot be parsed answers 400.
        QCOMPARE(r.status, code.startsWith("42P01") || code == "42883" ? 404 : 400);
        QCOMPARE(count("payments"), qint64(5));
        QCOMPARE(count("customers"), qint64(2));
    }

    void unknownTokensAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("forged") << "forged";
        QTest::newRow("expired") << "expired";
        QTest::newRow("signed out") << "signed out";
    }
    void unknownTokensAreRefused()
    {
        QFETCH(QString, kind);
        // Thirty-two equal bytes written in hex, 64 characters that belong to no session.
        QString token = QString::fromLatin1(QByteArray(32, '\x5a').toHex());
        if (kind != QLatin1String("forged")) {
            token = signIn(m_other).token; // a session of its own, so the others' stay
            // The sessions table holds a digest of the access token, so the row is found by
            // hashing the token again. Moving its end a minute into the past spares the test a
            // real wait.
            if (kind == QLatin1String("expired"))
                QVERIFY(m_db->admin(
                    QStringLiteral("UPDATE velto_private.sessions SET access_expires_at = now() - "
                                   "interval '1 minute' WHERE access_digest = "
                                   "velto_private.sha256_hex('%1')")
                        .arg(token)));
            else
                QCOMPARE(send(*m_api, Call{"POST", "/auth/v1/logout", {}, token, "10.1.0.5", {}}).status,
                         200);
        }
        // The procedure answers a caller without any token, as procedureAnswersAsTheCaller shows,
        // yet it must refuse one with a bad token: a bad token does not count as none. The PUT
        // must fail as well, or the other merchant's password would change for the tests that
        // follow.
        const QList<Call> calls = {
            Call{"GET", "/auth/v1/user", {}, token, "10.1.0.5", {}},
            Call{"POST", "/rest/v1/payments", wire::encodeQuery(select("id")), token, "10.1.0.5", {}},
            Call{"POST",
                 "/rest/v1/rpc/get_email_by_phone",
                 wire::encodeArguments(QVariantMap{{"p_raw", "x"}}),
                 token,
                 "10.1.0.5",
                 {}},
            Call{"PUT", "/auth/v1/user", credentials({}, "another-secret"), token, "10.1.0.5", {}},
        };
        for (const Call& call : calls) {
            const HttpResponse r = send(*m_api, call);
            // The path and the body go into the message, because the loop alone would not tell
            // which of the four requests failed.
            QVERIFY2(r.status == 401 && codeOf(r) == QLatin1String("401"),
                     qPrintable(call.path + " " + r.body));
        }
    }

    void aSessionLivesOnThroughItsRefreshToken()
    {
        const Merchant device = signIn(m_other);
        // Proves that the token works first, so that the 401 after the update can only come from
        // its expiry.
        QCOMPARE(send(*m_api, Call{"GET", "/auth/v1/user", {}, device.token, "10.1.0.6", {}}).status, 200);
        QVERIFY(m_db->admin(
            QStringLiteral("UPDATE velto_private.sessions SET access_expires_at = now() - interval "
                           "'1 minute' WHERE access_digest = velto_private.sha256_hex('%1')")
                .arg(device.token)));
        QCOMPARE(send(*m_api, Call{"GET", "/auth/v1/user", {}, device.token, "10.1.0.6", {}}).status, 401);

        const QByteArray refresh =
            QJsonDocument(QJsonObject{{"refresh_token", device.refreshToken}}).toJson();
        // The expired access token is sent along with the refresh token. The renewal must not be
        // refused because of it, although the same token has just been answered with 401.
        HttpResponse r = send(
            *m_api,
            Call{"POST", "/auth/v1/token?grant_type=refresh_token", refresh, device.token, "10.1.0.6", {}});
        QCOMPARE(r.status, 200);
        const QString renewed = json(r).value("access_token").toString();
        r = send(*m_api, Call{"GET", "/auth/v1/user", {}, renewed, "10.1.0.6", {}});
        QCOMPARE(r.status, 200);
        // The renewed token has to lead to the same account, not merely to be accepted.
        QCOMPARE(json(r).value("id").toString(), m_other.uid);

        // A refresh token the database does not know is the device's session gone.
        const QByteArray unknown = QJsonDocument(QJsonObject{{"refresh_token", "0000"}}).toJson();
        r = send(*m_api,
                 Call{"POST", "/auth/v1/token?grant_type=refresh_token", unknown, {}, "10.1.0.6", {}});
        QCOMPARE(codeOf(r), QStringLiteral("session_not_found"));
    }

    void signInFloodIsRefusedPerAddress()
    {
        // Built with the default settings, because the shared Api is roomy and would refuse
        // nothing here.
        Api api(ServerSettings{}, *m_pool);
        const QString attacker = QStringLiteral("10.9.9.9");
        // Each try names another account, 7709900000 to 7709900009, so no single e-mail reaches a
        // limit of its own and the address is what gets counted.
        for (int i = 0; i < 10; ++i) {
            const HttpResponse r = send(
                api,
                Call{"POST",
                     "/auth/v1/token?grant_type=password",
                     credentials(emailFor(QStringLiteral("77099000%1").arg(i, 2, 10, QChar('0'))), "guess"),
                     {},
                     attacker,
                     {}});
            QCOMPARE(codeOf(r), QStringLiteral("invalid_credentials"));
        }
        // The eleventh try is a sign-up and is refused too, so sign-ups and sign-ins from one
        // address share a count.
        const HttpResponse refused = send(api, Call{"POST",
                                                    "/auth/v1/signup",
                                                    credentials(emailFor("7709900099"), "guess-again"),
                                                    {},
                                                    attacker,
                                                    {}});
        QCOMPARE(refused.status, 429);
        QCOMPARE(codeOf(refused), QStringLiteral("rate_limited"));
        // Waiting times are whole seconds of at least 1; a missing header would read as 0 and
        // fail.
        QVERIFY(header(refused, "retry-after").toInt() >= 1);

        // Its other requests go on, and another address signs in as usual.
        QCOMPARE(send(api, Call{"GET", "/health", {}, {}, attacker, {}}).status, 200);
        const HttpResponse other = send(api, Call{"POST",
                                                  "/auth/v1/token?grant_type=password",
                                                  credentials(m_shop.email, Password),
                                                  {},
                                                  "10.8.8.8",
                                                  {}});
        QCOMPARE(other.status, 200);
        QVERIFY(!json(other).value("access_token").toString().isEmpty());
    }

    void signInFloodIsRefusedPerEmail()
    {
        Api api(ServerSettings{}, *m_pool);
        // Each try comes from a new address, so the count per address stays at one and only the
        // count per e-mail can lead to the refusal that follows.
        for (int i = 0; i < 5; ++i) {
            const HttpResponse r = send(api, Call{"POST",
                                                  "/auth/v1/token?grant_type=password",
                                                  credentials(m_other.email, "guess"),
                                                  {},
                                                  freshPeer(),
                                                  {}});
            QCOMPARE(codeOf(r), QStringLiteral("invalid_credentials"));
        }
        // From a new address, in another case, with the right password: still the same account's.
        const HttpResponse refused = send(api, Call{"POST",
                                                    "/auth/v1/token?grant_type=password",
                                                    credentials(" " + m_other.email.toUpper(), Password),
                                                    {},
                                                    freshPeer(),
                                                    {}});
        QCOMPARE(refused.status, 429);
        // The other account signs in while this one is refused, so the limit belongs to the e-mail
        // and not to sign-ins as a whole.
        const HttpResponse other = send(api, Call{"POST",
                                                  "/auth/v1/token?grant_type=password",
                                                  credentials(m_shop.email, Password),
                                                  {},
                                                  freshPeer(),
                                                  {}});
        QCOMPARE(other.status, 200);
    }

    // The sign-ins an address had refused for their password, whichever accounts they name, up to
    // a limit of their own; its right ones count nothing, and other addresses sign in as usual.
    void failedSignInsAreRefusedPerAddress()
    {
        ServerSettings settings = roomy();
        // The other limits stay roomy, so a 429 in this test can come only from the failed
        // sign-ins. Three of them are let through.
        settings.failedSignInsPerAddress = RateLimiter::Rule{3, 0.001};
        Api api(settings, *m_pool);
        const QString guesser = QStringLiteral("10.6.0.1");
        // The trailing underscore keeps the lambda from hiding the member signIn().
        const auto signIn_ = [&api](const QString& email, const QString& password, const QString& peer) {
            return send(api, Call{"POST",
                                  "/auth/v1/token?grant_type=password",
                                  credentials(email, password),
                                  {},
                                  peer,
                                  {}});
        };
        // Five right sign-ins are more than the limit of 3. If they counted, the fourth would be
        // refused already.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(signIn_(m_shop.email, Password, guesser).status, 200);
        // Three different accounts, 7706600000 to 7706600002, fail once each, and together they
        // use up the limit of the address.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(codeOf(signIn_(emailFor(QStringLiteral("77066000%1").arg(i, 2, 10, QChar('0'))), "guess",
                                    guesser)),
                     QStringLiteral("invalid_credentials"));
        const HttpResponse refused = signIn_(m_shop.email, Password, guesser);
        QCOMPARE(refused.status, 429);
        QCOMPARE(codeOf(refused), QStringLiteral("rate_limited"));
        QVERIFY(header(refused, "retry-after").toInt() >= 1);
        QCOMPARE(signIn_(m_shop.email, Password, QStringLiteral("10.6.0.2")).status, 200);
    }

    void oneTimeCodesAreRefusedPerAddress()
    {
        Api api(ServerSettings{}, *m_pool);
        // A different number for each i, 0770300000 for 0 and 0770300005 for 5, so no number is
        // asked for twice and the address is what reaches the limit.
        const auto send_ = [&api](const QString& peer, int i) {
            const QByteArray body =
                QJsonDocument(QJsonObject{{"phone", QStringLiteral("077030000%1").arg(i)}}).toJson();
            return send(api, Call{"POST", "/functions/v1/otp/otp/send", body, {}, peer, {}});
        };
        for (int i = 0; i < 5; ++i)
            QCOMPARE(send_("10.4.0.1", i).status, 200);
        const HttpResponse refused = send_("10.4.0.1", 5);
        QCOMPARE(refused.status, 429);
        QVERIFY(header(refused, "retry-after").toInt() >= 1);
        // A seventh number from another address gets its code, so the refusal did not close the
        // service to others.
        QCOMPARE(send_("10.4.0.2", 6).status, 200);
    }

    void aDatabaseAwayIsUnavailable()
    {
        // A host that begins with a slash is a directory of Unix sockets to libpq. This one does
        // not exist, so connecting fails without waiting for a network. Building the pool and the
        // Api still works; the failure shows in each answer.
        PgPool away(PgPool::Options{QStringLiteral("host=/nonexistent port=1 dbname=velto"), 1, 5000});
        Api api(roomy(), away);
        // The health check depends on the database as well, and a sign-in with the right password
        // must answer that the service is unavailable, not that the credentials are wrong.
        const QList<Call> calls = {
            Call{"GET", "/health", {}, {}, "10.5.0.1", {}},
            Call{"POST", "/rest/v1/payments", wire::encodeQuery(select("id")), m_shop.token, "10.5.0.1", {}},
            Call{"POST",
                 "/auth/v1/token?grant_type=password",
                 credentials(m_shop.email, Password),
                 {},
                 "10.5.0.1",
                 {}},
        };
        for (const Call& call : calls) {
            const HttpResponse r = send(api, call);
            QCOMPARE(r.status, 503);
            QCOMPARE(codeOf(r), QStringLiteral("unavailable"));
            QVERIFY(!r.body.contains("nonexistent")); // how the server reaches its database stays its own
        }
    }

    void forwardedForCountsOnlyBehindTheProxy()
    {
        ServerSettings settings;
        // Two requests pass and the third is refused, so the status of a third one shows which
        // address was counted.
        settings.requestsPerAddress = RateLimiter::Rule{2, 0.001};
        // The peer is the address the connection comes from, and the header is what the request
        // says about its origin.
        const auto health = [](const QString& peer, const QByteArray& forwarded) {
            return Call{"GET", "/health", {}, {}, peer, {{"x-forwarded-for", forwarded}}};
        };

        // Not behind the proxy: the header is the device's to write, and changes nothing.
        Api direct(settings, *m_pool);
        // The header changes with each request while the peer stays the same. If the header
        // counted, the third request would be the first of a new address and pass.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(send(direct, health("10.3.0.1", "1.1.1." + QByteArray::number(i))).status, 200);
        QCOMPARE(send(direct, health("10.3.0.1", "1.1.1.9")).status, 429);

        // Behind it: the last address is the one the proxy saw; what the device put before it is not.
        settings.trustForwardedFor = true;
        // The loopback address counts as the proxy here without being listed in trustedProxies.
        Api proxied(settings, *m_pool);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(send(proxied, health("127.0.0.1", "9.9.9.9, 2.2.2." + QByteArray::number(i))).status,
                     200);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(send(proxied, health("127.0.0.1", QByteArray::number(i) + ".8.8.8, 3.3.3.3")).status,
                     200);
        QCOMPARE(send(proxied, health("127.0.0.1", "7.8.8.8, 3.3.3.3")).status, 429);

        // A device that reaches the server past the proxy writes the header for nothing.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(send(proxied, health("10.3.0.2", "4.4.4." + QByteArray::number(i))).status, 200);
        // This peer is neither loopback nor listed, so its header is ignored even with
        // trustForwardedFor on.
        QCOMPARE(send(proxied, health("10.3.0.2", "4.4.4.9")).status, 429);
        // Once listed, the same peer is believed: three requests pass against a limit of two, each
        // counted for its own 5.5.5 address.
        settings.trustedProxies = {QHostAddress(QStringLiteral("10.3.0.2"))};
        Api farProxy(settings, *m_pool);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(send(farProxy, health("10.3.0.2", "5.5.5." + QByteArray::number(i))).status, 200);
    }

    void aStatementPastItsTimeIsCut()
    {
        // A shop with many customers, read with their contracts, in a millisecond.
        QVERIFY(m_db->admin(QStringLiteral("INSERT INTO public.customers(user_id, cust_name) SELECT '%1', "
                                           "'c' || g FROM generate_series(1, 30000) g")
                                .arg(m_other.uid)));
        // The last option is the time limit of a statement in milliseconds: 1 here, 5000 in the
        // shared pool.
        PgPool hurried(PgPool::Options{m_db->serverConninfo(), 1, 1});
        Api api(roomy(), hurried);
        // Sorting 30000 customers by name and embedding their contracts is work that does not fit
        // in a millisecond.
        Query q = select("*,installments(*)");
        q.order = {OrderBy{"cust_name", SortOrder::Desc}};
        const HttpResponse r = query(api, "customers", q, m_other.token);
        // PostgreSQL's code for a cancelled statement, passed on to the client as it is.
        QCOMPARE(codeOf(r), QStringLiteral("57014"));
        // The two seeded customers and the 30000 added here, counted directly in the database.
        QCOMPARE(count("customers"), qint64(30002));

        // The limit belongs to that pool's transactions only.
        q.limit = 1;
        // The same query for one row, through the shared pool and its longer limit, still
        // succeeds.
        QCOMPARE(query(*m_api, "customers", q, m_other.token).status, 200);
        // Brings the table back to two customers, the number injectionIsRefused counts. The other
        // merchant had none before, so deleting by its id removes just the added rows.
        QVERIFY(m_db->admin(
            QStringLiteral("DELETE FROM public.customers WHERE user_id = '%1'").arg(m_other.uid)));
    }

    // Taken down in the reverse of the order of building: the Api uses the pool, and the pool's
    // connections lead to the database. Resetting an empty pointer does nothing, so this also
    // holds when no database could be made.
    void cleanupTestCase()
    {
        m_api.reset();
        m_pool.reset();
        m_db.reset();
    }
};

// The tests need an event loop for the coroutines but no windows, so the application runs without
// a GUI.
QTEST_GUILESS_MAIN(ApiTest)
#include "ApiTest.moc"
