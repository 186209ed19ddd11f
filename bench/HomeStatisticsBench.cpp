// The home page's figures for a merchant with 100,000 contracts and 1,000,000 payments on the
// embedded store (a file): every contract and customer read page by page and counted, and the
// day's payments summed.

#include "BenchShop.h"
#include "common/Paging.h"
#include "home/HomeStatistics.h"
#include "support/Await.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace velto;

namespace {

// Times the full statistics load and, on its own, the paged read of one day's payments, both
// against one shared shop. The shop takes its expected figures straight from the tables by SQL
// while it is built. The first benchmark holds the loaded figures against them once its loop is
// over; the second only reports how many rows it read.
constexpr int Payments = bench::LifetimePayments;

struct Shop : bench::BenchShop
{
    Shop() : BenchShop(bench::lifetimeShopSql())
    {
        // The same day stands in the sum below and in the payment filters further down, so the
        // three must change together.
        store.clock.set(QDateTime(QDate(2025, 7, 15), QTime(12, 0)));
        const qint64 all =
            test::scalar(store.db, QStringLiteral("SELECT count(*) FROM payments")).toLongLong();
        if (all != Payments)
            qFatal("seeded %lld payments", qlonglong(all));
        todaysSum = test::scalar(store.db, QStringLiteral("SELECT sum(amount_paid) FROM payments WHERE "
                                                          "payment_date = '2025-07-15'"))
                        .toDouble();
        // Paid-off contracts are left out, and the load's allInstallments figure must equal this
        // count.
        open = test::scalar(store.db,
                            QStringLiteral("SELECT count(*) FROM installments WHERE remaining_amount > 0"))
                   .toLongLong();
    }
    double todaysSum = 0;
    qint64 open = 0;
};

Shop& shop()
{
    // Built at the first call, which each benchmark makes before its loop, so the seeding stays
    // out of the timing.
    static Shop s;
    return s;
}

void BM_LoadHomeStatistics(benchmark::State& state)
{
    Shop& s = shop();
    home::HomeStatistics figures;
    for (auto _ : state) {
        Result<home::HomeStatistics> loaded =
            test::run(home::loadHomeStatistics(s.fx.context.backend, s.fx.context.prefs, s.fx.context.clock));
        if (!loaded.ok()) {
            state.SkipWithError("the load failed");
            return;
        }
        figures = std::move(loaded).value();
    }
    // Only the last iteration's figures are checked. The sums are compared exactly, which works
    // for whole amounts below 2^53 in whatever order they are added.
    if (home::figureValue(figures, home::figure::allInstallments) != double(s.open) ||
        home::figureValue(figures, home::figure::paymentsToday) != s.todaysSum)
        state.SkipWithError("wrong figures");
    state.counters["open"] = home::figureValue(figures, home::figure::allInstallments);
    state.counters["paidToday"] = home::figureValue(figures, home::figure::paymentsToday);
}
BENCHMARK(BM_LoadHomeStatistics)->Unit(benchmark::kMillisecond)->Iterations(3);

// The part of it that reads the day's payments: a few pages found among the million.
void BM_TodaysPaymentsPages(benchmark::State& state)
{
    Shop& s = shop();
    QList<Filter> filters;
    filters.append(Filter{QStringLiteral("user_id"), FilterOp::Eq, s.merchant.id});
    // The range is half open: 23:59:59.999 on the 15th is in, midnight of the 16th is out.
    filters.append(
        Filter{QStringLiteral("payment_date"), FilterOp::Gte, QStringLiteral("2025-07-15T00:00:00.000")});
    filters.append(
        Filter{QStringLiteral("payment_date"), FilterOp::Lt, QStringLiteral("2025-07-16T00:00:00.000")});
    qsizetype rows = 0;
    for (auto _ : state) {
        Result<RowList> loaded =
            test::run(loadAllPages(s.fx.context.backend, QStringLiteral("payments"),
                                   QStringLiteral("amount_paid, payment_date"), filters));
        // A failed read shows as -1 rows, apart from the 0 of an empty day, and does not stop the
        // run.
        rows = loaded.ok() ? loaded->size() : -1;
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_TodaysPaymentsPages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
