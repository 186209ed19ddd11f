// Loading a merchant's whole installments list the way the screens do (pages of 1000 with the
// customer's name and the group's name embedded, newest first) through the query engine,
// against one hand-written join over the same rows into plain structs, in the same run. Also
// the resident memory of the loaded rows.

#include "backend/BackendClient.h"
#include "backend/local/query/QueryEngine.h"
#include "backend/local/store/Database.h"
#include "support/FakePlatform.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <time.h>
#include <vector>

using namespace velto;

namespace {

constexpr int Contracts = 100000;
constexpr int PageSize = 1000;
constexpr auto Select =
    "id, customer_id, remaining_amount, customers(cust_name), groups:fk_installments_group(group_name)";

struct Store
{
    QTemporaryDir dir;
    local::Database db;
    test::FakeClock clock;
    std::unique_ptr<local::QueryEngine> engine;

    Store()
    {
        if (!db.open(dir.filePath(QStringLiteral("bench.db"))))
            qFatal("store did not open");
        engine = std::make_unique<local::QueryEngine>(db, clock, local::QueryEngine::Options{});
        // 2,000 customers, 50 groups, 100,000 contracts (one in ten without a group) of merchant
        // m1, and a second merchant's rows the filter has to pass over.
        const char* seed = R"sql(
INSERT INTO users_full_profile (id, display_name) VALUES ('m1', 'merchant'), ('m2', 'other');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
INSERT INTO customers (id, user_id, cust_name, cust_phone)
  SELECT printf('c-%05d', i), 'm1', 'زبون رقم ' || i, printf('+964770%07d', i) FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)
INSERT INTO groups (id, user_id, group_name) SELECT printf('g-%03d', i), 'm1', 'مجموعة ' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO installments (user_id, customer_id, group_id, item_type, remaining_amount, total_with_interest,
                          due_date, created_at)
  SELECT 'm1', printf('c-%05d', 1 + i % 2000), CASE WHEN i % 10 = 0 THEN NULL ELSE printf('g-%03d', 1 + i % 50) END,
         'item ' || i, CASE WHEN i % 3 = 0 THEN 1250.5 ELSE (i % 7) * 25000 END, 500000, '2025-07-15',
         strftime('%Y-%m-%dT%H:%M:%f+00:00', '2025-01-01', '+' || (i * 37) || ' seconds')
  FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
INSERT INTO installments (user_id, item_type, created_at)
  SELECT 'm2', 'other ' || i, strftime('%Y-%m-%dT%H:%M:%f+00:00', '2025-02-01', '+' || i || ' seconds') FROM n;
)sql";
        if (!db.transaction([&] { return db.exec(QString::fromUtf8(seed)); }))
            qFatal("seeding failed");
    }
};

Store& store()
{
    static Store s;
    return s;
}

// The screens' loop: pages of 1000 until a short page.
RowList loadAllPages(local::QueryEngine& engine)
{
    RowList all;
    const local::Caller merchant = local::Caller::user(QStringLiteral("m1"));
    for (qint64 page = 0;; ++page) {
        QueryBuilder q(nullptr, QStringLiteral("installments"));
        q.select(QString::fromLatin1(Select))
            .eq(QStringLiteral("user_id"), QStringLiteral("m1"))
            .order(QStringLiteral("created_at"), SortOrder::Desc, Nulls::Last)
            .range(page * PageSize, page * PageSize + PageSize - 1);
        auto rows = engine.execute(q.query(), merchant);
        if (!rows)
            qFatal("page failed: %s", qPrintable(rows.error().toString()));
        // Each page moves into the list, as the screens keep it.
        const qsizetype received = rows->size();
        all.append(std::move(*rows));
        if (received < PageSize)
            break;
    }
    return all;
}

struct PlainRow
{
    std::string id;
    std::string customerId;
    std::optional<double> remaining;
    std::optional<std::string> custName;
    std::optional<std::string> groupName;
};

std::optional<std::string> optionalText(sqlite3_stmt* stmt, int i)
{
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                       size_t(sqlite3_column_bytes(stmt, i)));
}

std::vector<PlainRow> handWrittenJoin(sqlite3* db)
{
    static const char* sql =
        "SELECT i.id, i.customer_id, i.remaining_amount, c.cust_name, g.group_name FROM installments i "
        "LEFT JOIN customers c ON c.id = i.customer_id LEFT JOIN groups g ON g.id = i.group_id "
        "WHERE i.user_id = ?1 ORDER BY i.created_at DESC";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, "m1", -1, SQLITE_STATIC);
    std::vector<PlainRow> rows;
    rows.reserve(Contracts);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        PlainRow r;
        r.id = *optionalText(stmt, 0);
        r.customerId = optionalText(stmt, 1).value_or(std::string());
        if (sqlite3_column_type(stmt, 2) != SQLITE_NULL)
            r.remaining = sqlite3_column_double(stmt, 2);
        r.custName = optionalText(stmt, 3);
        r.groupName = optionalText(stmt, 4);
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(stmt);
    return rows;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The processor time this thread has used: on a machine shared with other work, the part of a
// load that is its own.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Each iteration runs both loads and reports the engine's time; the counters are the medians of
// the engine's time over the join's in the same iteration, by the clock and by the processor
// time used.
void BM_LoadAllPagesVsHandWrittenJoin(benchmark::State& state)
{
    Store& s = store();
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    for (auto _ : state) {
        const double c0 = threadSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        auto plain = handWrittenJoin(s.db.handle());
        const double c1 = threadSeconds();
        const auto t1 = std::chrono::steady_clock::now();
        RowList rows = loadAllPages(*s.engine);
        const double c2 = threadSeconds();
        const auto t2 = std::chrono::steady_clock::now();
        if (int(rows.size()) != Contracts || int(plain.size()) != Contracts)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
        benchmark::DoNotOptimize(plain);
        state.SetIterationTime(seconds(t2 - t1));
        ratios.push_back(seconds(t2 - t1) / seconds(t1 - t0));
        cpuRatios.push_back((c2 - c1) / (c1 - c0));
        state.counters["join_ms"] = seconds(t1 - t0) * 1000;
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpuRatios.begin(), cpuRatios.end());
    state.counters["x_join"] = ratios.at(ratios.size() / 2);
    state.counters["x_join_cpu"] = cpuRatios.at(cpuRatios.size() / 2);
}
BENCHMARK(BM_LoadAllPagesVsHandWrittenJoin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_HandWrittenJoin(benchmark::State& state)
{
    Store& s = store();
    for (auto _ : state)
        benchmark::DoNotOptimize(handWrittenJoin(s.db.handle()));
}
BENCHMARK(BM_HandWrittenJoin)->Unit(benchmark::kMillisecond);

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// Memory the 100,000 loaded rows hold (their values, the embedded rows and the shared column
// lists): the heap they take, and the growth of the resident set while they are loaded; beside
// it the heap the same rows take as plain structs.
void BM_MemoryOfLoadedRows(benchmark::State& state)
{
    Store& s = store();
    for (auto _ : state) {
        loadAllPages(*s.engine); // the page cache and the statements settle
        malloc_trim(0);
        const qint64 heapBefore = heapInUse();
        const qint64 residentBefore = residentBytes();
        RowList rows = loadAllPages(*s.engine);
        const qint64 heapAfter = heapInUse();
        const qint64 residentAfter = residentBytes();
        state.counters["heap_bytes_per_row"] = double(heapAfter - heapBefore) / double(rows.size());
        state.counters["resident_bytes_per_row"] =
            double(residentAfter - residentBefore) / double(rows.size());
        // One key list per page and embed shape, not one per row.
        QSet<const RowColumns*> keyLists;
        for (const RowMap& r : rows) {
            keyLists.insert(r.columns().get());
            keyLists.insert(r.embedded(QStringLiteral("customers")).columns().get());
        }
        state.counters["key_lists"] = double(keyLists.size());
        benchmark::DoNotOptimize(rows);

        malloc_trim(0);
        const qint64 plainBefore = heapInUse();
        const std::vector<PlainRow> plain = handWrittenJoin(s.db.handle());
        const qint64 plainAfter = heapInUse();
        benchmark::DoNotOptimize(plain);
        const double plainPerRow = double(plainAfter - plainBefore) / double(plain.size());
        state.counters["plain_bytes_per_row"] = plainPerRow;
        state.counters["x_plain"] = (double(heapAfter - heapBefore) / double(rows.size())) / plainPerRow;
    }
}
BENCHMARK(BM_MemoryOfLoadedRows)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
