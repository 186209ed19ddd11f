// Opening the customers list of a merchant with 20,000 accounts on the embedded store (a file):
// the list's state end to end (the contract counts, 20 pages of 1000, the counters and the name
// search), and the same with the screen shown offscreen, until the cards in view are built.

#include "BenchShop.h"
#include "customers/CustomersScreen.h"
#include "customers/CustomersState.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/VirtualColumn.h"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <chrono>

using namespace velto;

namespace {

constexpr int Accounts = 20000;

// 20,000 accounts (one in ten a supplier, one in fifty without a name) and 5,000 contracts over the
// first 2,000 of them.
struct Shop : bench::BenchShop
{
    Shop()
        : BenchShop(QStringLiteral(R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {accounts})
INSERT INTO customers (id, user_id, cust_name, cust_phone, cust_address, type, created_at)
  SELECT printf('c-%05d', i), '{merchant}', CASE WHEN i % 50 = 0 THEN NULL ELSE 'زبون رقم ' || i END,
         printf('+964770%07d', i), 'بغداد', CASE WHEN i % 10 = 0 THEN 'حساب مورد' ELSE 'حساب عميل' END,
         strftime('%Y-%m-%dT%H:%M:%f+00:00', '2024-01-01', '+' || (i * 60) || ' seconds')
  FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
INSERT INTO installments (user_id, customer_id, item_type, total_with_interest, remaining_amount, created_at)
  SELECT '{merchant}', printf('c-%05d', 1 + i % 2000), 'item ' || i, 500000, 250000,
         strftime('%Y-%m-%dT%H:%M:%f+00:00', '2025-01-01', '+' || i || ' seconds')
  FROM n;
)sql")
                        .replace(QStringLiteral("{accounts}"), QString::number(Accounts)))
    {}
};

Shop& shop()
{
    static Shop s;
    return s;
}

void BM_CustomersStateLoad(benchmark::State& state)
{
    Shop& s = shop();
    customers::CustomersState list(s.fx.context);
    for (auto _ : state) {
        test::run(list.load());
        if (list.customerCount() + list.supplierCount() != Accounts)
            state.SkipWithError("wrong row count");
    }
    state.counters["shown"] = double(list.shownRows().size());
}
BENCHMARK(BM_CustomersStateLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// A search keystroke: the same load, with a text only a few names contain.
void BM_CustomersStateSearch(benchmark::State& state)
{
    Shop& s = shop();
    customers::CustomersState list(s.fx.context);
    list.setSearchText(QStringLiteral("رقم 1999"));
    for (auto _ : state)
        test::run(list.load());
    state.counters["shown"] = double(list.shownRows().size());
}
BENCHMARK(BM_CustomersStateSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

// The screen built and shown until its first cards stand in the list.
void BM_CustomersScreenOpen(benchmark::State& state)
{
    Shop& s = shop();
    QWidget top;
    top.setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(&top);
    auto* navigator = new ui::Navigator(&top);
    layout->addWidget(navigator);
    new ui::OverlayHost(&top);
    top.resize(1600, 1000);
    top.show();
    navigator->push(new ui::Page);
    int cards = 0;
    for (auto _ : state) {
        auto* screen = new customers::CustomersScreen(s.fx.context);
        navigator->push(screen);
        while (screen->state()->isLoading() || !screen->list()->widgetFor(0))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        cards = screen->list()->widgetCount();
        state.PauseTiming();
        navigator->pop();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["cards"] = cards;
}
BENCHMARK(BM_CustomersScreenOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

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
