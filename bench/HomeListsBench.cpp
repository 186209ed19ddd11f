// The home tab's daily lists on a shop at lifetime scale (100,000 contracts,
// 1,000,000 payments) on the embedded store (a file): each sheet in a window, from its opening to
// its first cards painted and to its last page, with the longest time the event loop was held
// meanwhile; beside the late list, its first page read by one hand-written statement into plain
// values. And the late list's A4 preview of 1,000 of its rows, from the print to the first page
// painted.

#include "BenchShop.h"
#include "BenchWindow.h"
#include "PlainRows.h"
#include "home/lists/DailyInstallmentsSheet.h"
#include "home/lists/DailyPaymentsSheet.h"
#include "home/lists/DailyPaymentsState.h"
#include "home/lists/TodaysInvoicesSheet.h"
#include "home/lists/TodaysInvoicesState.h"
#include "receipts/documents/DocumentPreviewPage.h"
#include "receipts/documents/ReportPreview.h"
#include "receipts/documents/ReportPreviewScreen.h"
#include "receipts/lists/ListSheetScaffold.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "ui/VirtualColumn.h"

#include <QApplication>
#include <QPrintPreviewWidget>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace velto;
using velto::bench::optionalNumber;
using velto::bench::optionalText;
using namespace velto::home;

namespace {

struct Shop : bench::BenchShop
{
    Shop() : BenchShop(bench::lifetimeShopSql())
    {
        store.clock.set(QDateTime(QDate(2025, 7, 15), QTime(12, 0)));
        // The shop's own due days leave nothing owed today: one contract in two hundred is due today.
        test::must(store.db.exec(QStringLiteral("UPDATE installments SET due_date = '2025-07-15' "
                                                "WHERE rowid % 200 = 37")),
                   "contracts due today");
        late = test::scalar(store.db,
                            QStringLiteral("SELECT count(*) FROM installments WHERE remaining_amount > 0 "
                                           "AND due_date < '2025-07-15'"))
                   .toLongLong();
        dueToday = test::scalar(store.db, QStringLiteral("SELECT count(*) FROM installments WHERE "
                                                         "remaining_amount > 0 AND due_date = '2025-07-15'"))
                       .toLongLong();
    }
    qint64 late = 0;
    qint64 dueToday = 0;
};

Shop& shop()
{
    static Shop s;
    return s;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values.at(values.size() / 2);
}

// A late contract as its card shows it, as plain values.
struct PlainContract
{
    std::string id;
    std::optional<std::string> item;
    std::optional<double> remaining;
    std::optional<double> monthly;
    std::optional<std::string> due;
    std::optional<std::string> type;
    std::optional<std::string> name;
    std::optional<std::string> phone;
};

// The late list's first page in one statement.
std::vector<PlainContract> handWrittenFirstPage(sqlite3* db, const QString& merchant)
{
    static const char* sql =
        "SELECT i.id, i.item_type, i.remaining_amount, i.monthly_payment, i.due_date, i.installment_type, "
        "c.cust_name, c.cust_phone FROM installments i LEFT JOIN customers c ON c.id = i.customer_id "
        "WHERE i.user_id = ?1 AND i.remaining_amount > 0 AND i.due_date < '2025-07-15' "
        "ORDER BY i.due_date DESC LIMIT 1000";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    const QByteArray owner = merchant.toUtf8();
    sqlite3_bind_text(stmt, 1, owner.constData(), int(owner.size()), SQLITE_STATIC);
    std::vector<PlainContract> rows;
    rows.reserve(1000);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        PlainContract r;
        r.id = optionalText(stmt, 0).value_or(std::string());
        r.item = optionalText(stmt, 1);
        r.remaining = optionalNumber(stmt, 2);
        r.monthly = optionalNumber(stmt, 3);
        r.due = optionalText(stmt, 4);
        r.type = optionalText(stmt, 5);
        r.name = optionalText(stmt, 6);
        r.phone = optionalText(stmt, 7);
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Turns the event loop a few milliseconds more, so that the watch's timer ticks after the last
// stretch the loop was held.
void letTheWatchTick()
{
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < 3)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

bool painted(QWidget* widget)
{
    benchmark::DoNotOptimize(widget->grab());
    return true;
}

// The sheet of `kind` in a window: from its opening to the first cards painted (first_ms) and to
// its last page (last_ms), the longest time the event loop was held (stall_ms; stall_cpu_ms the
// processor time the thread used in it), and the first page read by hand (anchor_ms).
void sheetOpen(benchmark::State& state, DailyListKind kind)
{
    Shop& s = shop();
    const qint64 expected = kind == DailyListKind::Late ? s.late : s.dueToday;
    if (expected == 0) {
        state.SkipWithError("the list is empty");
        return;
    }
    bench::Window window;
    std::vector<double> first, last, stalls, cpuStalls, anchors;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const std::vector<PlainContract> plain = handWrittenFirstPage(s.store.db.handle(), s.merchant.id);
        anchors.push_back(double(clock.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(plain);

        auto* sheet = new DailyInstallmentsSheet(s.fx.context, kind);
        window.show(sheet);
        const bench::LoopWatch watch;
        clock.restart();
        sheet->state().open();
        bench::Window::until([&] {
            return sheet->body() == DailyInstallmentsSheet::Body::Cards && sheet->column()->widgetFor(0) &&
                   painted(sheet);
        });
        first.push_back(double(clock.nsecsElapsed()) / 1e6);
        bench::Window::until([&] { return !sheet->state().isLoading(); });
        last.push_back(double(clock.nsecsElapsed()) / 1e6);
        letTheWatchTick();
        stalls.push_back(watch.longestStallMs());
        cpuStalls.push_back(watch.longestStallCpuMs());
        if (sheet->state().rows().size() != expected)
            state.SkipWithError("the sheet did not list every contract");
        state.PauseTiming();
        window.close(sheet);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(expected);
    state.counters["first_ms"] = median(first);
    state.counters["last_ms"] = median(last);
    state.counters["stall_ms"] = median(stalls);
    state.counters["stall_cpu_ms"] = median(cpuStalls);
    state.counters["anchor_ms"] = median(anchors);
}

void BM_LateListOpen(benchmark::State& state)
{
    sheetOpen(state, DailyListKind::Late);
}
BENCHMARK(BM_LateListOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DueTodayListOpen(benchmark::State& state)
{
    sheetOpen(state, DailyListKind::DueToday);
}
BENCHMARK(BM_DueTodayListOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A card list of the day (the day's payments, today's contracts) in a window: from its opening to
// its first cards painted and to its last page, with the longest time the event loop was held and
// the cards made (a screenful, whatever the rows).
template <typename Sheet> void cardListOpen(benchmark::State& state)
{
    Shop& s = shop();
    bench::Window window;
    std::vector<double> first, last, stalls;
    qsizetype rows = 0;
    qsizetype cards = 0;
    for (auto _ : state) {
        const bench::LoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        auto* sheet = new Sheet(s.fx.context);
        window.show(sheet);
        bench::Window::until([&] {
            return !sheet->template findChildren<receipts::DailyListCard*>().isEmpty() && painted(sheet);
        });
        first.push_back(double(clock.nsecsElapsed()) / 1e6);
        bench::Window::until([&] { return !sheet->state().isLoading(); });
        last.push_back(double(clock.nsecsElapsed()) / 1e6);
        letTheWatchTick();
        stalls.push_back(watch.longestStallMs());
        rows = sheet->state().rows().size();
        cards = sheet->template findChildren<receipts::DailyListCard*>().size();
        state.PauseTiming();
        window.close(sheet);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["cards"] = double(cards);
    state.counters["first_ms"] = median(first);
    state.counters["last_ms"] = median(last);
    state.counters["stall_ms"] = median(stalls);
}
BENCHMARK_TEMPLATE(cardListOpen, DailyPaymentsSheet)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_TEMPLATE(cardListOpen, TodaysInvoicesSheet)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The preview `open` makes, in a window: from its making to its first page painted (ready_ms), with
// the longest time the event loop was held and the pages.
template <typename Open>
void previewRuns(Open open, std::vector<double>& ready, std::vector<double>& stalls,
                 std::vector<double>& pages)
{
    bench::Window window;
    const bench::LoopWatch watch;
    QElapsedTimer clock;
    clock.start();
    receipts::DocumentPreviewPage* screen = open();
    window.show(screen);
    bench::Window::until([&] { return screen->pageCount() > 0 && painted(screen->preview()); });
    ready.push_back(double(clock.nsecsElapsed()) / 1e6);
    letTheWatchTick();
    stalls.push_back(watch.longestStallMs());
    pages.push_back(screen->pageCount());
    window.close(screen);
}

// The late list's report of its first 1,000 rows previewed: from the print to the preview's first
// page painted (ready_ms), with the longest time the event loop was held.
void BM_LateListPreview(benchmark::State& state)
{
    Shop& s = shop();
    DailyInstallmentsState list(s.fx.context, DailyListKind::Late);
    test::run(list.load());
    const RowList rows = list.rows().mid(0, 1000);
    const Result<receipts::DocumentFont> font = receipts::loadDocumentFont(receipts::reportPreviewFontFile());
    if (rows.size() != 1000 || !font.ok()) {
        state.SkipWithError("no rows or no font");
        return;
    }
    const receipts::ReportPreviewScreen::Builder builder = [&rows, &s] {
        receipts::ReportDocument report = dailyListReport(DailyListKind::Late, rows);
        report.printStamp = receipts::reportPrintStamp(s.store.clock.now());
        return report;
    };
    const QString fileName = dailyListReportFileName(DailyListKind::Late);
    std::vector<double> ready, stalls, pages;
    for (auto _ : state)
        previewRuns(
            [&]() -> receipts::DocumentPreviewPage* {
                return new receipts::ReportPreviewScreen(s.fx.context, *font, builder, fileName);
            },
            ready, stalls, pages);
    state.counters["ready_ms"] = median(ready);
    state.counters["stall_ms"] = median(stalls);
    state.counters["pages"] = median(pages);
}
BENCHMARK(BM_LateListPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
