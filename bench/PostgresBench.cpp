// The shared server against libpq by hand, on a database of the private PostgreSQL cluster
// (VELTO_PG_TEST_DSN, as scripts/pg-cluster.sh prints it): the devices are remote clients of a
// velto-server on the loopback, the bare connection goes over the cluster's Unix socket:
//  - a payment through the client and the server (save_payment_tx_v2 by rpc) beside the same
//    function called bare over a blocking libpq connection with the same session, in the same
//    iteration;
//  - 100,000 contracts with their customer and group embedded, through the client, beside the
//    hand-written join of the same columns over libpq, its values read out and kept as text;
//  - a change committed by one client until a second client's channel hands it over.
// Reports medians and their ratio (and the change's 99th percentile) as counters.

#include "backend/local/store/Schema.h"
#include "backend/remote/RemoteBackendClient.h"
#include "server/pg/PgConnection.h"
#include "server/pg/PgQueryCompiler.h"
#include "server/pg/PgRowDecoder.h"
#include "support/Await.h"
#include "support/FakePlatform.h"
#include "support/PostgresDatabase.h"
#include "support/ServerProcess.h"
#include "support/StoreFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <libpq-fe.h>

using namespace velto;
using test::run;

namespace {

// An unset variable, or one that is not a number, reads as 0 and so gives the default. Contracts
// are seeded in whole thousands, so 2500 would give 2000; the benchmarks therefore compare with
// the size of the seeded list and not with this number.
const int Contracts = qEnvironmentVariableIntValue("VELTO_BENCH_CONTRACTS") > 0
                          ? qEnvironmentVariableIntValue("VELTO_BENCH_CONTRACTS")
                          : 100'000;
constexpr int Customers = 1'000;

// What all the benchmarks share, built once by server(). Members are destroyed in reverse order,
// so the clients go before the server process and their preferences, and the database goes last;
// keep that order when adding one. A null db marks a set-up that failed.
struct Server
{
    std::unique_ptr<test::PostgresDatabase> db;
    test::FakePreferenceStore prefs, prefsSecond;
    std::unique_ptr<test::ServerProcess> process;
    std::unique_ptr<remote::RemoteBackendClient> client, second;
    test::Account merchant;
    // Together with remaining, these are parallel lists: one index means the same contract in all
    // three.
    QStringList contracts, customerOf;
    QList<qint64> remaining;
    // A plain libpq handle that nothing here closes by itself; main() finishes it.
    PGconn* bare = nullptr;
    QString why;
};

// Builds the cluster database, the server process, both clients and the seeded contracts on the
// first call, and hands out the same object afterwards. Returns null when the database or the
// process could not be had; a later call then returns null at once without trying again.
Server* server()
{
    static std::unique_ptr<Server> s;
    if (s)
        return s->db ? s.get() : nullptr;
    s = std::make_unique<Server>();
    s->db = test::PostgresDatabase::create(&s->why);
    if (!s->db) {
        qWarning("%s", qPrintable(s->why));
        return nullptr;
    }
    s->process =
        std::make_unique<test::ServerProcess>(s->db->serverConninfo(), test::ServerProcess::roomySettings());
    if (!s->process->start(&s->why)) {
        qWarning("%s", qPrintable(s->why));
        // Dropping the database marks the failure for later calls, which look only at db.
        s->db.reset();
        return nullptr;
    }
    s->client = std::move(remote::RemoteBackendClient::open({s->process->url()}, s->prefs)).value();
    s->second = std::move(remote::RemoteBackendClient::open({s->process->url()}, s->prefsSecond)).value();
    BackendClient& c = *s->client;
    s->merchant = test::signUpMerchant(c, QStringLiteral("7701234567"));
    const QString uid = s->merchant.id;
    const QString group = test::addGroup(c, uid);
    RowList customers;
    for (int i = 0; i < Customers; ++i)
        customers.append(RowMap{{"user_id", uid}, {"cust_name", QStringLiteral("زبون %1").arg(i)}});
    const RowList customerIds = test::must(
        run(c.from(QStringLiteral("customers")).insert(customers).select(QStringLiteral("id")).execute()),
        "customers");
    // Rows go in by batches of 1000, so no single insert has to carry the whole table.
    for (int batch = 0; batch < Contracts / 1000; ++batch) {
        RowList rows;
        for (int i = 0; i < 1000; ++i) {
            // The running number spreads contracts evenly over customers: contract 1234 goes to
            // customer 234. Every third one, starting with 0, gets no group, so the joins meet
            // both present and missing groups.
            const int n = batch * 1000 + i;
            rows.append(RowMap{{"user_id", uid},
                               {"customer_id", customerIds.at(n % Customers).text(QStringLiteral("id"))},
                               {"group_id", n % 3 ? QVariant(group) : QVariant()},
                               {"item_type", QStringLiteral("ثلاجة")},
                               {"sale_price", 800'000},
                               {"total_with_interest", 100'000'000},
                               {"monthly_payment", 100'000},
                               {"remaining_amount", 100'000'000},
                               {"start_date", QStringLiteral("2025-01-01")},
                               {"due_date", QStringLiteral("2025-02-01")},
                               {"installment_type", QStringLiteral("monthly")}});
        }
        // The customer id is read back with each new id, so the pairs are right whatever order the
        // rows return in.
        const RowList ids = test::must(run(c.from(QStringLiteral("installments"))
                                               .insert(rows)
                                               .select(QStringLiteral("id, customer_id"))
                                               .execute()),
                                       "contracts");
        for (const RowMap& r : ids) {
            s->contracts.append(r.text(QStringLiteral("id")));
            s->customerOf.append(r.text(QStringLiteral("customer_id")));
            s->remaining.append(100'000'000);
        }
    }
    // The same merchant signs in on the second client, so the group changes it listens for belong
    // to its own account.
    test::must(run(s->second->auth().signInWithPassword(s->merchant.email, s->merchant.password)),
               "second sign-in");
    // Refreshes the planner's statistics after the bulk insert, so that the queries are planned
    // for the table's real size.
    s->db->admin(QStringLiteral("ANALYZE"));
    // The bare connection acts with the client's session, so both do the same work.
    s->bare = PQconnectdb(s->db->serverConninfo().toUtf8().constData());
    const QByteArray token = s->client->auth().currentSession()->accessToken.toUtf8();
    const char* values[] = {token.constData()};
    // The last argument, false, makes the setting last for the whole connection instead of one
    // transaction, so a single call covers all the bare statements that follow.
    PQclear(PQexecParams(s->bare, "SELECT set_config('velto.token', $1, false)", 1, nullptr, values, nullptr,
                         nullptr, 0));
    return s.get();
}

// Takes the value at the truncated position share * size of a sorted copy. For 200 values a share
// of 0.99 gives index 198, the second largest; a share of 1.0 would give 200 and is held to the
// last index, 199. An empty list gives 0.
double percentile(QList<double> v, double share)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, qsizetype(share * double(v.size()))));
}

// For an even count this is the upper of the two middle values, not their mean: 500 values give
// index 250.
double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Each iteration makes two payments of the same amount, first through the client and then bare.
// The benchmark's own time covers both, so the comparison is in the counters, from the separately
// timed lists.
void BM_Payment(benchmark::State& state)
{
    Server* s = server();
    if (!s) {
        state.SkipWithError("no PostgreSQL cluster (VELTO_PG_TEST_DSN)");
        return;
    }
    QList<double> client, bare;
    QElapsedTimer t;
    // Static, so amounts go on rising if the benchmark is run again in this process.
    static int calls = 0;
    for (auto _ : state) {
        // Two contracts, one per path, so neither waits on the other's row; no two payments alike
        // (a repeated one is refused as a duplicate).
        const int a = QRandomGenerator::global()->bounded(s->contracts.size());
        // The next contract, wrapping from the last to the first; it differs from a as long as
        // there are at least two.
        const int b = (a + 1) % s->contracts.size();
        // The first payment is 1001 and the 500th 1500. Even if one contract took them all, 500
        // payments stay under 750,000 of its 100,000,000.
        const qint64 amount = 1000 + ++calls;
        // Lowered before the parameters are built, because the call carries the balance left after
        // the payment.
        s->remaining[a] -= amount;
        const QVariantMap params =
            test::paymentParams(s->merchant.id, s->contracts.at(a), s->customerOf.at(a), QVariant(),
                                double(amount), double(s->remaining.at(a)));
        t.start();
        const auto reply = run(s->client->rpc(QStringLiteral("save_payment_tx_v2"), params));
        // The time is taken before the reply is examined, so the checks do not count.
        client.append(t.nsecsElapsed() / 1e6);
        if (!reply || !reply->toMap().value(QStringLiteral("success")).toBool()) {
            qWarning(
                "payment: %s %s", qPrintable(reply ? QString() : reply.error().toString()),
                qPrintable(reply ? reply->toMap().value(QStringLiteral("error")).toString() : QString()));
            state.SkipWithError("the client's payment failed");
            return;
        }
        s->remaining[b] -= amount;
        // These arrays own the text that values points into, so they must live until PQexecParams
        // returns.
        const QByteArray contract = s->contracts.at(b).toUtf8(), customer = s->customerOf.at(b).toUtf8(),
                         uid = s->merchant.id.toUtf8(), left = QByteArray::number(s->remaining.at(b)),
                         paid = QByteArray::number(amount);
        // The order follows $1 to $7 in the statement, where the customer comes before the
        // contract.
        const char* values[] = {customer.constData(), contract.constData(), "2025-07-15",    paid.constData(),
                                uid.constData(),      "2025-08-15",         left.constData()};
        t.start();
        // Null types let PostgreSQL infer them from the function's signature, null lengths go with
        // text parameters, and the final 0 asks for text results.
        PGresult* r =
            PQexecParams(s->bare,
                         "SELECT public.save_payment_tx_v2(p_customer_id => $1, p_installment_id => $2, "
                         "p_payment_date => $3, p_amount_paid => $4, p_user_id => $5, p_due_date => $6, "
                         "p_remaining_amount => $7, p_notes => '', p_group_id => NULL)",
                         7, nullptr, values, nullptr, nullptr, 0);
        // A call can run and still refuse the payment, so the returned JSON text is searched too.
        // The status comes first: a value is read only from a result that has rows. This must
        // precede PQclear, which frees that text.
        const bool ok =
            PQresultStatus(r) == PGRES_TUPLES_OK && strstr(PQgetvalue(r, 0, 0), "\"success\": true");
        PQclear(r);
        bare.append(t.nsecsElapsed() / 1e6);
        if (!ok) {
            state.SkipWithError("the bare payment failed");
            return;
        }
    }
    state.counters["client_ms"] = median(client);
    state.counters["bare_ms"] = median(bare);
    // Above 1 means the client's path is slower: medians of 3 ms and 1.5 ms give 2.
    state.counters["ratio"] = median(client) / median(bare);
}
BENCHMARK(BM_Payment)->Iterations(500)->Unit(benchmark::kMillisecond);

// Loads all the merchant's contracts twice per iteration, once through the client and once by the
// bare join, and compares the medians. Both sides must return as many rows as were seeded, or the
// run is given up.
void BM_LoadContractsWithEmbeds(benchmark::State& state)
{
    Server* s = server();
    if (!s) {
        state.SkipWithError("no PostgreSQL cluster (VELTO_PG_TEST_DSN)");
        return;
    }
    QList<double> client, bare;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        const auto rows =
            run(s->client->from(QStringLiteral("installments"))
                    .select(QStringLiteral("id, item_type, remaining_amount, due_date, created_at, "
                                           "customers(cust_name), groups:fk_installments_group(group_name)"))
                    .eq(QStringLiteral("user_id"), s->merchant.id)
                    .execute());
        client.append(t.nsecsElapsed() / 1e6);
        // Contracts without a group must come back as well, so an embed that dropped them would
        // fail here.
        if (!rows || rows->size() != s->contracts.size()) {
            state.SkipWithError("the client's load failed");
            return;
        }
        t.start();
        const QByteArray uid = s->merchant.id.toUtf8();
        const char* values[] = {uid.constData()};
        // The left joins keep contracts whose group is missing. libpq gathers the complete result
        // in memory before this returns.
        PGresult* r = PQexecParams(
            s->bare,
            "SELECT i.id, i.item_type, i.remaining_amount, i.due_date, i.created_at, c.cust_name, "
            "g.group_name FROM installments i LEFT JOIN customers c ON c.id = i.customer_id "
            "LEFT JOIN groups g ON g.id = i.group_id WHERE i.user_id = $1 ORDER BY i.id",
            1, nullptr, values, nullptr, nullptr, 0);
        // Loaded as a screen needs them: every value read out and kept, row by row.
        QList<QStringList> loaded;
        loaded.reserve(PQntuples(r));
        for (int row = 0; row < PQntuples(r); ++row) {
            QStringList values;
            values.reserve(PQnfields(r));
            // libpq gives an SQL null as an empty string of length 0, so a missing group name is
            // kept as empty text.
            for (int col = 0; col < PQnfields(r); ++col)
                values.append(QString::fromUtf8(PQgetvalue(r, row, col), PQgetlength(r, row, col)));
            loaded.append(std::move(values));
        }
        // Keeps the compiler from dropping the copies, which nothing else reads.
        benchmark::DoNotOptimize(loaded);
        // Read before PQclear frees the result. A failed query has 0 rows and so is caught by the
        // comparison below.
        const int n = PQntuples(r);
        PQclear(r);
        bare.append(t.nsecsElapsed() / 1e6);
        if (n != s->contracts.size()) {
            state.SkipWithError("the bare join failed");
            return;
        }
    }
    state.counters["client_ms"] = median(client);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(client) / median(bare);
    // An extra printout, made once after the loop and outside the measured iterations. It compiles
    // the client's query here and sends the SQL over the bare connection, to show the statement's
    // cost without the client and server around it.
    if (qEnvironmentVariableIsSet("VELTO_BENCH_SPLIT")) {
        QueryBuilder q = s->client->from(QStringLiteral("installments"));
        q.select(QStringLiteral("id, item_type, remaining_amount, due_date, created_at, "
                                "customers(cust_name), groups:fk_installments_group(group_name)"))
            .eq(QStringLiteral("user_id"), s->merchant.id);
        auto st = pg::PgQueryCompiler(local::Schema::instance()).compile(q.query());
        const QByteArray sql = st->sql.toUtf8();
        const QByteArray uid = s->merchant.id.toUtf8();
        // The query's single filter is the only parameter, so $1 is the user id.
        const char* values[] = {uid.constData()};
        t.start();
        PGresult* r = PQexecParams(s->bare, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0);
        const double server = t.nsecsElapsed() / 1e6;
        t.start();
        pg::PgResult res(r);
        const RowList rows = pg::decode::rows(res, st->shapes);
        t.start();
        PGresult* r2 = PQexecParams(
            s->bare,
            "SELECT i.id, i.item_type, i.remaining_amount, i.due_date, i.created_at, c.cust_name, "
            "g.group_name FROM installments i LEFT JOIN customers c ON c.id = i.customer_id "
            "LEFT JOIN groups g ON g.id = i.group_id WHERE i.user_id = $1 ORDER BY i.id",
            1, nullptr, values, nullptr, nullptr, 0);
        qWarning("bare server %.1f ms", t.nsecsElapsed() / 1e6);
        PQclear(r2);
        qWarning("split: server %.1f ms, decode %.1f ms, %d rows\n%s", server, t.nsecsElapsed() / 1e6,
                 int(rows.size()), sql.constData());
    }
}
BENCHMARK(BM_LoadContractsWithEmbeds)->Iterations(5)->Unit(benchmark::kMillisecond);

// The second client listens for new groups of the merchant while the first adds them one at a
// time. The clock starts before the insert is sent, so a latency includes the insert's own way
// through the server.
void BM_ChangeReachesAnotherClient(benchmark::State& state)
{
    Server* s = server();
    if (!s) {
        state.SkipWithError("no PostgreSQL cluster (VELTO_PG_TEST_DSN)");
        return;
    }
    QObject owner;
    QElapsedTimer t;
    QList<double> latency;
    bool arrived = false;
    s->second->channel(QStringLiteral("public:groups"), &owner)
        .onPostgresChanges(ChangeEvent::Insert, QStringLiteral("public"), QStringLiteral("groups"),
                           QStringLiteral("user_id=eq.") + s->merchant.id,
                           [&](const ChangePayload&) {
                               // Just the first delivery in an iteration is timed, so a repeated
                               // one would not add a second value.
                               if (!arrived)
                                   latency.append(t.nsecsElapsed() / 1e6);
                               arrived = true;
                           })
        .subscribe();
    QElapsedTimer ready;
    ready.start();
    // A group added before the second client listens could be missed, so the loop waits for it,
    // for five seconds at most.
    while (!s->second->realtimeListening() && ready.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (auto _ : state) {
        // The flag is cleared and the clock started before the insert, since the change may be
        // delivered while addGroup is still waiting for its reply. The loop below then ends at
        // once.
        arrived = false;
        t.start();
        test::addGroup(*s->client, s->merchant.id, QStringLiteral("مجموعة"));
        // Short turns of event handling on this thread let the callback run; after two seconds the
        // change counts as lost.
        while (!arrived && t.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!arrived) {
            state.SkipWithError("the change did not arrive");
            return;
        }
    }
    state.counters["median_ms"] = median(latency);
    state.counters["p99_ms"] = percentile(latency, 0.99);
}
BENCHMARK(BM_ChangeReachesAnotherClient)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the benchmarks, which create Qt clients and pump
    // events.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // server() is null when no cluster was available, and the connection is then never opened.
    if (Server* s = server(); s && s->bare)
        PQfinish(s->bare);
    return 0;
}
