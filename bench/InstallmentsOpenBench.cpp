// Opening the installments tab of a merchant with 100,000 contracts over 25,000 customers on the
// embedded store (a file): from building the detailed view (what a tap on the tab does) to its first
// cards on screen in a 1600×1000 window, with the time of each step and of the whole load, and each
// step on its own without the view's wait before its first load: the load end to end, the display
// narrowing with its sums, and the first paint of the cards.

#include "BenchShop.h"
#include "BenchWindow.h"
#include "core/Diagnostics.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/InvoicesDetailedView.h"
#include "support/Await.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "ui/VirtualColumn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <benchmark/benchmark.h>

using namespace velto;
using namespace velto::installments;

namespace {

constexpr int Contracts = 100000;
constexpr int Customers = 25000;

// 25,000 customers and 100,000 contracts, four per customer.
struct Shop : bench::BenchShop
{
    Shop() : BenchShop(bench::installmentsShopSql(Customers, Contracts)) {}
};

Shop& shop()
{
    static Shop s;
    return s;
}

// The window, with the view's first cards standing and a frame of it painted.
struct Window : bench::Window
{
    static void untilCards(InvoicesDetailedView* view)
    {
        until([view] { return view->list()->widgetFor(0) != nullptr; });
        benchmark::DoNotOptimize(view->grab());
    }
};

// The load's lines name the moment its rows are in, before the view draws them; the rest is muted.
struct LoadMarks
{
    QElapsedTimer clock;
    qint64 loaded = -1;

    LoadMarks()
    {
        clock.start();
        diag::setSink([this](const QString&, const QString& line) {
            if (loaded < 0 && line.startsWith(QStringLiteral("🎯 [FILTER")))
                loaded = clock.nsecsElapsed();
        });
    }
    ~LoadMarks() { diag::setSink({}); }
    LoadMarks(const LoadMarks&) = delete;
    LoadMarks& operator=(const LoadMarks&) = delete;
};

double ms(qint64 nsecs)
{
    return double(nsecs) / 1e6;
}

// The whole opening as the merchant sees it, the view's wait before its first load included: the
// time from the tap to the first cards painted (the iteration's), with the time of each step beside
// it: building the view, the wait, the first page read and drawn (its rows with their customers and
// groups, what the view reads of them, the first binding), the cards laid out at the window's size
// and painted; and the time from the tap until every contract is in, its sums shown.
void BM_OpenTabToFirstCards(benchmark::State& state)
{
    Shop& s = shop();
    Window window;
    double built = 0, waited = 0, firstPage = 0, painted = 0, complete = 0;
    for (auto _ : state) {
        LoadMarks marks;
        auto* view = new InvoicesDetailedView(s.fx.context);
        const qint64 t1 = marks.clock.nsecsElapsed();
        // The load's start is the first redraw that is not the group names arriving.
        qint64 started = -1, rendered = -1;
        qsizetype names = view->state()->groupNames().size();
        QObject::connect(view->state(), &InstallmentsWindowState::changed, view, [&, view] {
            const InstallmentsWindowState* st = view->state();
            if (started < 0 && st->isLoading() && st->groupNames().size() == names)
                started = marks.clock.nsecsElapsed();
            names = st->groupNames().size();
            if (rendered < 0 && started >= 0 && (!st->isLoading() || st->pagesArriving()))
                rendered = marks.clock.nsecsElapsed();
        });
        window.show(view);
        Window::untilCards(view);
        const qint64 t4 = marks.clock.nsecsElapsed();
        Window::until([view] { return !view->state()->isLoading(); });
        const qint64 t5 = marks.clock.nsecsElapsed();
        if (view->state()->installmentRows().size() != Contracts || started < 0 || rendered < 0 ||
            marks.loaded < 0)
            state.SkipWithError("the open did not load every contract");
        state.SetIterationTime(double(t4) / 1e9);
        built += ms(t1);
        waited += ms(started - t1);
        firstPage += ms(rendered - started);
        painted += ms(t4 - rendered);
        complete += ms(t5);
        state.PauseTiming();
        window.close(view);
        state.ResumeTiming();
    }
    const auto avg = benchmark::Counter::kAvgIterations;
    state.counters["build_ms"] = benchmark::Counter(built, avg);
    state.counters["wait_ms"] = benchmark::Counter(waited, avg);
    state.counters["first_page_ms"] = benchmark::Counter(firstPage, avg);
    state.counters["paint_ms"] = benchmark::Counter(painted, avg);
    state.counters["all_in_ms"] = benchmark::Counter(complete, avg);
}
BENCHMARK(BM_OpenTabToFirstCards)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The load on its own: every page of 1000 with its customers and groups, narrowed, read for the sums.
void BM_OpenLoad(benchmark::State& state)
{
    Shop& s = shop();
    const LoadMarks muted;
    InstallmentsWindowState window(s.fx.context, InstallmentsViewKind::Detailed);
    for (auto _ : state) {
        test::run(window.loadInstallmentsPage());
        if (window.installmentRows().size() != Contracts)
            state.SkipWithError("wrong row count");
    }
    state.counters["rows"] = double(window.installmentRows().size());
}
BENCHMARK(BM_OpenLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The contracts per customer the window reads at its start beside the first load (every page of
// them, in the order of their ids); on the embedded store it runs inside the view's building.
void BM_OpenCustomerCounts(benchmark::State& state)
{
    Shop& s = shop();
    InstallmentsWindowState window(s.fx.context, InstallmentsViewKind::Detailed);
    for (auto _ : state)
        test::run(window.loadInstallmentCountsByCustomer());
    state.counters["customers"] = double(window.installmentCountByCustomer().size());
}
BENCHMARK(BM_OpenCustomerCounts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A state with every contract loaded once, as the view's own is after its first load.
InstallmentsWindowState& loadedState()
{
    static InstallmentsWindowState* loaded = [] {
        const LoadMarks muted;
        auto* s = new InstallmentsWindowState(shop().fx.context, InstallmentsViewKind::Detailed);
        test::run(s->loadInstallmentsPage());
        if (s->installmentRows().size() != Contracts)
            qFatal("loaded %lld contracts", qlonglong(s->installmentRows().size()));
        return s;
    }();
    return *loaded;
}

// What the view asks of the loaded state before it draws: the shown rows under the opening's choices
// (every contract, newest first) and their sums.
void BM_OpenDisplayFilterAndSums(benchmark::State& state)
{
    const InstallmentsWindowState& loaded = loadedState();
    qsizetype shown = 0;
    for (auto _ : state) {
        const QList<qsizetype> visible = loaded.visibleIndexes();
        const InstallmentsSummary sums = loaded.summaryOf(visible);
        benchmark::DoNotOptimize(sums);
        shown = visible.size();
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_OpenDisplayFilterAndSums)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first paint without the wait and the load: the view built, the loaded rows handed to it, the
// view shown in the window until its cards stand and a frame is painted. The view's own state is
// kept from redrawing it, so that nothing it loads takes part; the view goes before that state's
// first load would start.
void BM_OpenFirstPaint(benchmark::State& state)
{
    const InstallmentsWindowState& loaded = loadedState();
    const QList<qsizetype> visible = loaded.visibleIndexes();
    const InstallmentsSummary sums = loaded.summaryOf(visible);
    RowList rows;
    rows.reserve(visible.size());
    for (qsizetype i : visible)
        rows.append(loaded.installmentRows().at(i));
    Window window;
    int cards = 0;
    double built = 0, painted = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto* view = new InvoicesDetailedView(shop().fx.context);
        built += ms(clock.nsecsElapsed());
        view->state()->disconnect(view);
        view->showContracts(rows, sums.remaining, sums.monthly);
        window.show(view);
        Window::untilCards(view);
        painted += ms(clock.nsecsElapsed());
        cards = view->list()->widgetCount();
        state.PauseTiming();
        window.close(view);
        state.ResumeTiming();
    }
    state.counters["cards"] = cards;
    state.counters["build_ms"] = benchmark::Counter(built, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(painted - built, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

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
