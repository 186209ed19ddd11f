// The payments log of a merchant with 1,000,000 payments on the embedded store (a file): the load
// of every day's payments (1,000 pages of 1000 with their customer, contract and group) beside one
// hand-written join of the same rows into plain structs, with the memory of each; the tab in a
// window, from being shown to its first cards and from the choice of every day's payments to the
// first cards and the last page, with the longest time the event loop was held; a change of the
// search text over the loaded rows (a new text, and typing on at its end), a change of the
// searched column, and the sums of what is shown, as the log redraws after each change.

#include "BenchShop.h"
#include "BenchWindow.h"
#include "PlainRows.h"
#include "accounts/PaymentsLogScreen.h"
#include "accounts/PaymentsLogState.h"
#include "installments/InstallmentSearchKeys.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "ui/VirtualColumn.h"

#include <QApplication>
#include <QPixmap>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace velto;
using namespace velto::accounts;
using velto::bench::optionalNumber;
using velto::bench::optionalText;

namespace {

constexpr int Payments = 1000000;

// The installments shop (5,000 customers, 20,000 contracts) and 50 payments on each contract over
// the year before 15 July 2025, a few of them on that day, one in ten with a note.
QString paymentsShopSql()
{
    return bench::installmentsShopSql(5000, 20000) + QStringLiteral(R"sql(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49)
INSERT INTO payments (installment_id, customer_id, group_id, amount_paid, payment_date, notes, user_id,
                      created_at)
  SELECT c.id, c.customer_id, c.group_id, 25000 + 1000 * (n.i % 7),
         date('2025-07-15', '-' || ((c.rowid * 7 + n.i * 13) % 365) || ' days'),
         CASE WHEN n.i % 10 = 0 THEN 'دفعة نقدية ' || n.i ELSE NULL END, '{merchant}',
         strftime('%Y-%m-%dT%H:%M:%f+00:00', '2025-01-01', '+' || (c.rowid * 50 + n.i) || ' seconds')
  FROM installments c CROSS JOIN n;
)sql");
}

struct Shop : bench::BenchShop
{
    Shop() : BenchShop(paymentsShopSql())
    {
        store.clock.set(QDateTime(QDate(2025, 7, 15), QTime(12, 0)));
        const qint64 all =
            test::scalar(store.db, QStringLiteral("SELECT count(*) FROM payments")).toLongLong();
        if (all != Payments)
            qFatal("seeded %lld payments", qlonglong(all));
        // The log searches by the customer's name from the start, so the payments of the customers
        // without a name are not kept.
        named = test::scalar(store.db, QStringLiteral("SELECT count(*) FROM payments p JOIN customers c ON "
                                                      "c.id = p.customer_id WHERE c.cust_name IS NOT NULL"))
                    .toLongLong();
    }
    qint64 named = 0;
};

Shop& shop()
{
    static Shop s;
    return s;
}

// The log with every payment loaded once, under every day.
PaymentsLogState& loadedLog()
{
    static PaymentsLogState* log = [] {
        auto* s = new PaymentsLogState(shop().fx.context);
        test::run(s->loadPaymentsLog());
        if (s->paymentRows().size() != shop().named)
            qFatal("loaded %lld payments", qlonglong(s->paymentRows().size()));
        return s;
    }();
    return *log;
}

// A payment as the log shows it, as plain values: its columns and what it shows of its customer,
// contract and group.
struct PlainPayment
{
    std::string id;
    std::string installmentId;
    std::string customerId;
    std::optional<std::string> groupId;
    std::optional<std::string> delegateId;
    std::optional<double> amountPaid;
    std::optional<std::string> paymentDate;
    std::optional<std::string> notes;
    std::string userId;
    std::string createdAt;
    std::optional<std::string> custName;
    std::optional<std::string> itemType;
    std::optional<std::string> sponsorName;
    std::optional<double> interestRate;
    std::optional<double> salePrice;
    std::optional<double> totalWithInterest;
    std::optional<std::string> groupName;
};

// The log's rows in one statement, newest first, the payments of customers without a name left
// out as the log leaves them.
std::vector<PlainPayment> handWrittenJoin(sqlite3* db, const QString& merchant)
{
    static const char* sql =
        "SELECT p.id, p.installment_id, p.customer_id, p.group_id, p.delegate_id, p.amount_paid, "
        "p.payment_date, p.notes, p.user_id, p.created_at, c.cust_name, i.item_type, i.sponsor_name, "
        "i.interest_rate, i.sale_price, i.total_with_interest, g.group_name FROM payments p "
        "LEFT JOIN customers c ON c.id = p.customer_id LEFT JOIN installments i ON i.id = p.installment_id "
        "LEFT JOIN groups g ON g.id = p.group_id WHERE p.user_id = ?1 ORDER BY p.created_at DESC";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    const QByteArray owner = merchant.toUtf8();
    sqlite3_bind_text(stmt, 1, owner.constData(), int(owner.size()), SQLITE_STATIC);
    std::vector<PlainPayment> rows;
    rows.reserve(Payments);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        PlainPayment r;
        r.custName = optionalText(stmt, 10);
        if (!r.custName)
            continue;
        r.id = *optionalText(stmt, 0);
        r.installmentId = optionalText(stmt, 1).value_or(std::string());
        r.customerId = optionalText(stmt, 2).value_or(std::string());
        r.groupId = optionalText(stmt, 3);
        r.delegateId = optionalText(stmt, 4);
        r.amountPaid = optionalNumber(stmt, 5);
        r.paymentDate = optionalText(stmt, 6);
        r.notes = optionalText(stmt, 7);
        r.userId = optionalText(stmt, 8).value_or(std::string());
        r.createdAt = optionalText(stmt, 9).value_or(std::string());
        r.itemType = optionalText(stmt, 11);
        r.sponsorName = optionalText(stmt, 12);
        r.interestRate = optionalNumber(stmt, 13);
        r.salePrice = optionalNumber(stmt, 14);
        r.totalWithInterest = optionalNumber(stmt, 15);
        r.groupName = optionalText(stmt, 16);
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(stmt);
    return rows;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values.at(values.size() / 2);
}

// The log's load of every day's payments (pages, narrowing, what it reads of each row) against the
// hand-written join in the same iteration: the time is the log's, x_join the median of the two
// times' ratio. Beside it the heap each loaded row holds (its values, embeds and what the log reads
// of it) and a plain struct's.
void BM_PaymentsLoad(benchmark::State& state)
{
    Shop& s = shop();
    std::vector<double> ratios;
    double rowBytes = 0, plainBytes = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const qint64 plainHeap = heapInUse();
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<PlainPayment> plain = handWrittenJoin(s.store.db.handle(), s.merchant.id);
        const auto t1 = std::chrono::steady_clock::now();
        plainBytes = double(heapInUse() - plainHeap) / double(plain.size());
        benchmark::DoNotOptimize(plain);
        plain = {};
        malloc_trim(0);
        const qint64 logHeap = heapInUse();
        PaymentsLogState log(s.fx.context);
        const auto t2 = std::chrono::steady_clock::now();
        test::run(log.loadPaymentsLog());
        const auto t3 = std::chrono::steady_clock::now();
        rowBytes = double(heapInUse() - logHeap) / double(log.paymentRows().size());
        rows = log.paymentRows().size();
        if (rows != s.named)
            state.SkipWithError("wrong row count");
        state.SetIterationTime(seconds(t3 - t2));
        ratios.push_back(seconds(t3 - t2) / seconds(t1 - t0));
        state.counters["join_ms"] = seconds(t1 - t0) * 1000;
    }
    state.counters["rows"] = double(rows);
    state.counters["x_join"] = median(ratios);
    state.counters["bytes_per_row"] = rowBytes;
    state.counters["plain_bytes_per_row"] = plainBytes;
}
BENCHMARK(BM_PaymentsLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The tab in a window, as the merchant opens it: from being shown to its first cards painted (the
// day's payments, after the tab's own wait), then from the choice of every day's payments to the
// first cards of that load (first_ms) and to its last page (last_ms), with the longest time the
// event loop was held meanwhile (stall_ms; stall_cpu_ms the processor time the thread used in it).
void BM_PaymentsTabOpenAndAll(benchmark::State& state)
{
    Shop& s = shop();
    bench::Window window;
    std::vector<double> opened, first, last, stalls, cpuStalls;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto* tab = new PaymentsLogScreen(s.fx.context);
        window.show(tab);
        PaymentsLogState* log = tab->state();
        const auto cardsPainted = [tab] {
            if (!tab->cardAt(0))
                return false;
            benchmark::DoNotOptimize(tab->grab());
            return true;
        };
        bench::Window::until([&] { return !log->isLoading() && cardsPainted(); });
        opened.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (log->paymentRows().isEmpty())
            state.SkipWithError("no payments today");

        const bench::LoopWatch watch;
        clock.restart();
        log->choosePeriod(period::All);
        bench::Window::until([&] { return log->pagesArriving() && cardsPainted(); });
        first.push_back(double(clock.nsecsElapsed()) / 1e6);
        bench::Window::until([&] { return !log->isLoading(); });
        last.push_back(double(clock.nsecsElapsed()) / 1e6);
        stalls.push_back(watch.longestStallMs());
        cpuStalls.push_back(watch.longestStallCpuMs());
        if (log->paymentRows().size() != s.named)
            state.SkipWithError("the tab did not load every payment");
        state.PauseTiming();
        window.close(tab);
        state.ResumeTiming();
    }
    state.counters["open_ms"] = median(opened);
    state.counters["after_wait_ms"] = median(opened) - PaymentsLogState::FirstLoadDelayMs;
    state.counters["first_ms"] = median(first);
    state.counters["last_ms"] = median(last);
    state.counters["stall_ms"] = median(stalls);
    state.counters["stall_cpu_ms"] = median(cpuStalls);
}
BENCHMARK(BM_PaymentsTabOpenAndAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A new search text each time (the whole list is searched) and the sums of what it shows.
void BM_PaymentsSearchNewText(benchmark::State& state)
{
    PaymentsLogState& log = loadedLog();
    const QStringList texts{QStringLiteral("رقم 12"), QStringLiteral("رقم 7")};
    log.setSearchText(texts.at(1));
    log.visibleIndexes();
    int turn = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        log.setSearchText(texts.at(turn++ % 2));
        const PaymentsSummary sums = log.summary();
        benchmark::DoNotOptimize(sums);
        shown = sums.count;
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_PaymentsSearchNewText)->Unit(benchmark::kMillisecond);

// Typing one more letter: only what the text shown before kept is searched.
void BM_PaymentsSearchTypingOn(benchmark::State& state)
{
    PaymentsLogState& log = loadedLog();
    qsizetype shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        log.setSearchText(QStringLiteral("زبون"));
        log.visibleIndexes();
        state.ResumeTiming();
        log.setSearchText(QStringLiteral("زبون رقم 4"));
        const PaymentsSummary sums = log.summary();
        benchmark::DoNotOptimize(sums);
        shown = sums.count;
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_PaymentsSearchTypingOn)->Unit(benchmark::kMillisecond);

// Emptying the field: every payment shown and summed.
void BM_PaymentsSumsOfEverything(benchmark::State& state)
{
    PaymentsLogState& log = loadedLog();
    for (auto _ : state) {
        state.PauseTiming();
        log.setSearchText(QStringLiteral("x"));
        log.visibleIndexes();
        state.ResumeTiming();
        log.setSearchText(QString());
        const PaymentsSummary sums = log.summary();
        benchmark::DoNotOptimize(sums);
    }
}
BENCHMARK(BM_PaymentsSumsOfEverything)->Unit(benchmark::kMillisecond);

// Choosing another column: its values are read once from the rows, then searched.
void BM_PaymentsSearchKeyChange(benchmark::State& state)
{
    PaymentsLogState& log = loadedLog();
    log.setSearchText(QStringLiteral("1"));
    int turn = 0;
    for (auto _ : state) {
        log.setSearchKey(turn++ % 2 ? installments::kSearchByItem : installments::kSearchByName);
        const PaymentsSummary sums = log.summary();
        benchmark::DoNotOptimize(sums);
    }
}
BENCHMARK(BM_PaymentsSearchKeyChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
