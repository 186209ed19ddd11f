// The payments log of a merchant with 1,000,000 payments on the embedded store (a file): the load
// of every day's payments (1,000 pages of 1000 with their customer, contract and group), a change
// of the search text over the loaded rows (a new text, and typing on at its end), a change of the
// searched column, and the sums of what is shown, as the log redraws after each change.

#include "BenchShop.h"
#include "accounts/PaymentsLogState.h"
#include "installments/InstallmentSearchKeys.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace velto;
using namespace velto::accounts;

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

void BM_PaymentsLoad(benchmark::State& state)
{
    PaymentsLogState log(shop().fx.context);
    for (auto _ : state) {
        test::run(log.loadPaymentsLog());
        if (log.paymentRows().size() != shop().named)
            state.SkipWithError("wrong row count");
    }
    state.counters["rows"] = double(log.paymentRows().size());
}
BENCHMARK(BM_PaymentsLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
