// save_payment_tx_v2 and save_payment_delegate on a store of 100,000 contracts, on a real file with
// full durability (WAL, synchronous=FULL): every call is one committed, synced transaction. Beside
// each call, in the same iteration, the bare engine does the same durable work on a file of its own
// with as many contracts (one transaction: read the remaining amount, insert the payment, update the
// contract), so the ratio of the medians holds on a noisy machine. Reports the medians, the 95th
// percentile and the ratio, by the clock and by the processor time of the calls.

#include "backend/local/LocalBackendClient.h"
#include "backend/local/services/Passwords.h"
#include "backend/local/store/Database.h"
#include "platform/SystemClock.h"
#include "support/FakePlatform.h"
#include "support/StoreFixture.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <time.h>

using namespace velto;

namespace {

// Runs a task to its end; unlike QCoro::waitFor it takes results without a default value.
template <typename T> T run(QCoro::Task<T>&& task)
{
    std::optional<T> result;
    QCoro::waitFor([](QCoro::Task<T> t, std::optional<T>& into) -> QCoro::Task<void> {
        into.emplace(co_await std::move(t));
    }(std::move(task), result));
    return std::move(*result);
}

// Indexes of the store to drop before the calls (names, comma-separated): what each costs a payment.
const QStringList DroppedIndexes =
    qEnvironmentVariable("VELTO_BENCH_DROP_INDEXES").split(QLatin1Char(','), Qt::SkipEmptyParts);

const int Contracts = qEnvironmentVariableIntValue("VELTO_BENCH_CONTRACTS") > 0
                          ? qEnvironmentVariableIntValue("VELTO_BENCH_CONTRACTS")
                          : 100'000;
constexpr int Customers = 1'000;

// Counts the pages each commit writes to the write-ahead log (the work the disk gets besides the
// sync) into `frames`, and checkpoints at SQLite's default of 1000 pages as its own hook would.
void watchFrames(sqlite3* db, qint64& frames)
{
    struct Watch
    {
        qint64* frames;
        int last = 0;
    };
    auto* watch = new Watch{&frames}; // lives as long as the connection
    sqlite3_wal_hook(
        db,
        [](void* arg, sqlite3* handle, const char* name, int pages) {
            auto* w = static_cast<Watch*>(arg);
            // A log that holds fewer pages than at the last commit started again from its head.
            *w->frames += pages >= w->last ? pages - w->last : pages;
            w->last = pages;
            if (pages >= 1000)
                sqlite3_wal_checkpoint(handle, name);
            return SQLITE_OK;
        },
        watch);
}

struct Store
{
    // Next to the working directory, not in a memory-backed temporary folder.
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/velto-bench-XXXXXX")};
    test::FakePreferenceStore prefs;
    SystemClock clock;
    std::unique_ptr<local::LocalBackendClient> client;
    QString uid;
    QString delegateId;
    QList<std::pair<QString, QString>> contracts; // id, customer id
    QList<qint64> remaining;                      // per contract, as the client would show it
    qint64 calls = 0;  // across the benchmark's runs: no two calls repeat a payment
    qint64 frames = 0; // pages the commits wrote to the write-ahead log so far
};

template <typename T> T must(Result<T> r, const char* what)
{
    if (!r)
        qFatal("%s: %s", what, qPrintable(r.error().toString()));
    return std::move(r).value();
}

std::unique_ptr<Store>& storeSlot()
{
    static std::unique_ptr<Store> s;
    return s;
}

Store& store()
{
    std::unique_ptr<Store>& s = storeSlot();
    if (!s) {
        s = std::make_unique<Store>();
        Store* st = s.get();
        local::LocalBackendClient::Options o;
        o.path = st->dir.filePath(QStringLiteral("velto.db"));
        st->client = std::make_unique<local::LocalBackendClient>(o, st->prefs, st->clock);
        if (auto ok = st->client->open(); !ok)
            qFatal("open: %s", qPrintable(ok.error().toString()));
        BackendClient& c = *st->client;
        const QString proof = test::provePhone(c, QStringLiteral("7701234567"));
        st->uid = must(run(c.auth().signUp(QStringLiteral("9647701234567@velto.app"),
                                           QStringLiteral("Secret-123"), proof)),
                       "sign up")
                      .id;
        // A merchant account: its profile first, as the sign-up writes it.
        must(run(c.from(QStringLiteral("users_full_profile"))
                     .insert(RowMap{{"id", st->uid}, {"email", QStringLiteral("9647701234567@velto.app")}})
                     .execute()),
             "profile");
        st->delegateId =
            must(run(c.from(QStringLiteral("delegates"))
                         .insert(
                             RowMap{{"user_id", st->uid},
                                    {"username", QStringLiteral("مندوب")},
                                    {"password", local::Passwords::sha256Hex(QStringLiteral("Secret-123"))}})
                         .select(QStringLiteral("id"))
                         .single()),
                 "delegate")
                .text(QStringLiteral("id"));
        RowList customers;
        for (int i = 0; i < Customers; ++i)
            customers.append(RowMap{{"user_id", st->uid}, {"cust_name", QStringLiteral("زبون %1").arg(i)}});
        const RowList customerIds = must(
            run(c.from(QStringLiteral("customers")).insert(customers).select(QStringLiteral("id")).execute()),
            "customers");
        for (int batch = 0; batch < Contracts / 1000; ++batch) {
            RowList rows;
            for (int i = 0; i < 1000; ++i) {
                const int n = batch * 1000 + i;
                rows.append(RowMap{{"customer_id", customerIds.at(n % Customers).value(QStringLiteral("id"))},
                                   {"item_type", QStringLiteral("ثلاجة")},
                                   {"sale_price", 800'000},
                                   {"total_with_interest", 1'000'000},
                                   {"monthly_payment", 100'000},
                                   {"remaining_amount", 1'000'000},
                                   {"start_date", QStringLiteral("2025-01-01")},
                                   {"due_date", QStringLiteral("2025-02-01")},
                                   {"installment_type", QStringLiteral("monthly")},
                                   {"user_id", st->uid}});
            }
            const RowList ids = must(run(c.from(QStringLiteral("installments"))
                                             .insert(rows)
                                             .select(QStringLiteral("id, customer_id"))
                                             .execute()),
                                     "contracts");
            for (const RowMap& r : ids) {
                st->contracts.append({r.text(QStringLiteral("id")), r.text(QStringLiteral("customer_id"))});
                st->remaining.append(1'000'000);
            }
        }
        for (const QString& index : DroppedIndexes)
            if (auto dropped = st->client->database().exec(QStringLiteral("DROP INDEX \"%1\"").arg(index));
                !dropped)
                qFatal("drop %s: %s", qPrintable(index), qPrintable(dropped.error().toString()));
        // A dropped index leaves its pages on the free list, and every later page a payment takes
        // from there costs a write of the list's page as well: a store that never had the index
        // grows its file instead.
        if (!DroppedIndexes.isEmpty())
            if (auto vacuumed = st->client->database().exec(QStringLiteral("VACUUM")); !vacuumed)
                qFatal("vacuum: %s", qPrintable(vacuumed.error().toString()));
        watchFrames(st->client->database().handle(), st->frames);
    }
    return *s;
}

// The bare engine doing the payment's durable work: its own file, WAL and synchronous=FULL, the
// statements prepared once.
class BareStore
{
public:
    explicit BareStore(const QString& path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            qFatal("bare store did not open");
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
             "CREATE TABLE installments (id TEXT PRIMARY KEY, user_id TEXT, customer_id TEXT, "
             "remaining_amount NUMERIC, due_date TEXT);"
             "CREATE TABLE payments (id TEXT PRIMARY KEY, installment_id TEXT, customer_id TEXT, "
             "amount_paid NUMERIC, payment_date TEXT, user_id TEXT, created_at TEXT);"
             "CREATE INDEX payments_installment_idx ON payments (installment_id);");
        const std::string seed =
            "BEGIN; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(Contracts - 1) +
            ") INSERT INTO installments SELECT printf('k-%06d', i), 'u', printf('c-%04d', i % " +
            std::to_string(Customers) + "), 1000000, '2025-02-01' FROM n; COMMIT;";
        exec(seed.c_str());
        m_read = prepare("SELECT remaining_amount FROM installments WHERE id = ?1");
        m_insert = prepare("INSERT INTO payments VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        m_update = prepare("UPDATE installments SET remaining_amount = ?1, due_date = ?2 WHERE id = ?3");
        watchFrames(m_db, frames);
    }
    qint64 frames = 0;

    ~BareStore()
    {
        for (sqlite3_stmt* s : {m_read, m_insert, m_update})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    [[gnu::noinline]] void pay(int contract, qint64 amount, const QString& date)
    {
        const QByteArray id = QStringLiteral("k-%1").arg(contract, 6, 10, QLatin1Char('0')).toLatin1();
        const QByteArray paymentId = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        const QByteArray day = date.toLatin1();
        const QByteArray now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1();
        exec("BEGIN IMMEDIATE");
        sqlite3_bind_text(m_read, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        if (sqlite3_step(m_read) != SQLITE_ROW)
            qFatal("bare contract missing");
        const qint64 remaining = sqlite3_column_int64(m_read, 0);
        sqlite3_reset(m_read);
        sqlite3_bind_text(m_insert, 1, paymentId.constData(), int(paymentId.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 2, id.constData(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 3, "c", 1, SQLITE_STATIC);
        sqlite3_bind_int64(m_insert, 4, amount);
        sqlite3_bind_text(m_insert, 5, day.constData(), int(day.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 6, "u", 1, SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 7, now.constData(), int(now.size()), SQLITE_STATIC);
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            qFatal("bare insert failed");
        sqlite3_reset(m_insert);
        sqlite3_bind_int64(m_update, 1, remaining - amount);
        sqlite3_bind_text(m_update, 2, "2025-03-01", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_update, 3, id.constData(), int(id.size()), SQLITE_STATIC);
        if (sqlite3_step(m_update) != SQLITE_DONE)
            qFatal("bare update failed");
        sqlite3_reset(m_update);
        exec("COMMIT");
    }

private:
    void exec(const char* sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK)
            qFatal("bare store: %s", err);
    }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK)
            qFatal("bare store: %s", sqlite3_errmsg(m_db));
        return s;
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_read = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_update = nullptr;
};

BareStore& bareStore()
{
    static BareStore bare(store().dir.filePath(QStringLiteral("bare.db")));
    return bare;
}

// The processor time this thread has used (the kernel's work for it included): the part of a
// call that is not waiting for the disk.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// The parameters of the store's `n`th payment: each goes to another contract and another day.
QVariantMap paymentParams(Store& s, qint64 n, bool delegate)
{
    const int index = int((n * 7919) % Contracts);
    const auto& [id, customer] = s.contracts.at(index);
    QVariantMap params{{"p_customer_id", customer},
                       {"p_installment_id", id},
                       {"p_payment_date", QDate(2025, 1, 1).addDays(n % 3000).toString(Qt::ISODate)},
                       {"p_amount_paid", 1000},
                       {"p_notes", QString()},
                       {"p_user_id", s.uid},
                       {"p_group_id", QVariant()},
                       {"p_remaining_amount", s.remaining.at(index) - 1000},
                       {"p_due_date", QStringLiteral("2025-03-01")}};
    if (delegate)
        params.insert(QStringLiteral("p_delegate_id"), s.delegateId);
    return params;
}

// The page numbers the write-ahead log holds, in the order of its frames (its 32-byte header, then
// per frame a 24-byte header that starts with the page number, big-endian, and the page).
QList<quint32> walPages(const QString& path, int pageSize)
{
    QFile wal(path);
    QList<quint32> pages;
    if (!wal.open(QIODevice::ReadOnly))
        return pages;
    const QByteArray bytes = wal.readAll();
    for (qsizetype at = 32; at + 24 + pageSize <= bytes.size(); at += 24 + pageSize) {
        const auto* b = reinterpret_cast<const uchar*>(bytes.constData() + at);
        pages.append(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]));
    }
    return pages;
}

// One payment through the store that must succeed.
void pay(Store& s, bool delegate)
{
    const QString procedure =
        delegate ? QStringLiteral("save_payment_delegate") : QStringLiteral("save_payment_tx_v2");
    const qint64 n = s.calls++;
    auto reply = run(s.client->rpc(procedure, paymentParams(s, n, delegate)));
    if (!reply || !reply->toMap().value(QStringLiteral("success")).toBool())
        qFatal("payment refused");
    s.remaining[int((n * 7919) % Contracts)] -= 1000;
}

// VELTO_BENCH_WAL_PAGES=n: instead of the benchmarks, makes n payments of each kind, each after a
// checkpoint that empties the log, and names the b-tree each page they wrote belongs to. As many
// payments as the benchmarks make come first, so the payments' indexes are as deep as there.
void printWalBreakdown(int payments)
{
    Store& s = store();
    for (int i = 0; i < 2000; ++i)
        pay(s, i % 2 == 1);
    sqlite3* db = s.client->database().handle();
    const QString walPath = s.client->database().path() + QStringLiteral("-wal");
    const int pageSize = s.client->database().scalar(QStringLiteral("PRAGMA page_size"))->toInt();
    for (const bool delegate : {false, true}) {
        // A page freed by one b-tree may be taken by another a few payments later, so each
        // payment's pages are named right after it; dbstat names the b-tree of every page in use,
        // and what it does not list is on the freelist.
        QMap<QString, int> byTree;
        qint64 frames = 0;
        for (int i = 0; i < payments; ++i) {
            if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) !=
                SQLITE_OK)
                qFatal("checkpoint: %s", sqlite3_errmsg(db));
            pay(s, delegate);
            const QList<quint32> pages = walPages(walPath, pageSize);
            frames += pages.size();
            QHash<quint32, QString> trees;
            auto stat =
                s.client->database().prepare(QStringLiteral("SELECT pageno, name, pagetype FROM dbstat"));
            while (stat->next())
                trees.insert(quint32(stat->int64(0)), stat->text(1) + QLatin1Char(' ') + stat->text(2));
            stat = local::Statement();
            for (quint32 page : pages)
                ++byTree[page == 1 ? QStringLiteral("page 1 (file header)")
                                   : trees.value(page, QStringLiteral("(free list)"))];
        }
        std::printf("%s: %.2f WAL pages per payment over %d payments\n",
                    delegate ? "save_payment_delegate" : "save_payment_tx_v2", double(frames) / payments,
                    payments);
        for (auto it = byTree.cbegin(); it != byTree.cend(); ++it)
            std::printf("  %6.2f  %s\n", double(it.value()) / payments, qPrintable(it.key()));
    }
}

// Each iteration makes one bare payment and one through the store; the reported time is the store's.
void savePayments(benchmark::State& state, bool delegate)
{
    Store& s = store();
    BareStore& bare = bareStore();
    std::vector<double> ms;
    std::vector<double> bareMs;
    std::vector<double> cpuMs;
    std::vector<double> bareCpuMs;
    ms.reserve(100'000);
    bareMs.reserve(100'000);
    const qint64 frames0 = s.frames;
    const qint64 bareFrames0 = bare.frames;
    qint64& n = s.calls;
    const QString procedure =
        delegate ? QStringLiteral("save_payment_delegate") : QStringLiteral("save_payment_tx_v2");
    for (auto _ : state) {
        const int index = int((n * 7919) % Contracts);
        const QVariantMap params = paymentParams(s, n, delegate);
        const QString day = params.value(QStringLiteral("p_payment_date")).toString();
        const double bc0 = threadMs();
        const auto b0 = std::chrono::steady_clock::now();
        bare.pay(index, 1000, day);
        const double c0 = threadMs();
        const auto t0 = std::chrono::steady_clock::now();
        auto reply = run(s.client->rpc(procedure, params));
        const double c1 = threadMs();
        const auto t1 = std::chrono::steady_clock::now();
        if (!reply || !reply->toMap().value(QStringLiteral("success")).toBool()) {
            static QByteArray why;
            why = reply ? reply->toMap().value(QStringLiteral("error")).toString().toUtf8()
                        : reply.error().toString().toUtf8();
            state.SkipWithError(why.constData());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        bareMs.push_back(std::chrono::duration<double, std::milli>(t0 - b0).count());
        cpuMs.push_back(c1 - c0);
        bareCpuMs.push_back(c0 - bc0);
        s.remaining[index] -= 1000;
        ++n;
    }
    if (ms.empty())
        return;
    const double storeMedian = median(ms);
    const double bareMedian = median(bareMs);
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = storeMedian;
    state.counters["p95_ms"] = ms.at(std::min(ms.size() - 1, ms.size() * 95 / 100));
    state.counters["bare_median_ms"] = bareMedian;
    state.counters["x_bare"] = storeMedian / bareMedian;
    state.counters["x_bare_cpu"] = median(cpuMs) / median(bareCpuMs);
    state.counters["contracts"] = Contracts;
    state.counters["wal_pages"] = double(s.frames - frames0) / double(ms.size());
    state.counters["bare_wal_pages"] = double(bare.frames - bareFrames0) / double(ms.size());
}

void BM_SavePaymentTxV2(benchmark::State& state)
{
    savePayments(state, false);
}
BENCHMARK(BM_SavePaymentTxV2)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

void BM_SavePaymentDelegate(benchmark::State& state)
{
    savePayments(state, true);
}
BENCHMARK(BM_SavePaymentDelegate)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (const int payments = qEnvironmentVariableIntValue("VELTO_BENCH_WAL_PAGES"); payments > 0) {
        printWalBreakdown(payments);
        storeSlot().reset();
        return 0;
    }
    store();
    bareStore();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    storeSlot().reset(); // closes the store and removes its folder
    return 0;
}
