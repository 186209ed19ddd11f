#include "common/Paging.h"

#include "backend/BackendClient.h"
#include "common/PreferenceKeys.h"
#include "core/ResumeGuard.h"
#include "platform/PreferenceStore.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>

namespace velto {

namespace {

// How long a load reads pages on before it lets the event loop turn: about a frame, so the window
// paints and takes input while a long list is read, without paying a turn for every cheap page.
// The next page is expected to cost what the last one did: a load turns before it when that page
// would take it past the frame, so a run of dear pages turns after each.
constexpr qint64 kTurnAfterNs = 16'000'000;

Error pagingError(QLatin1String message, const QString& details = {})
{
    return Error{QString::fromLatin1(errc::Internal), message, details};
}

} // namespace

namespace {

// The interface thread's own time so far (what it spent computing, not waiting): what a page
// cost it, whichever backend answered and however busy the machine is.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A stream's pages are sized by what they cost the calling thread: an embedded store reads them
// on it, and a thousand customers with their pictures hold it for a tenth of a second. The first
// page is small, each next one is sized from the last one's cost per row to about this long
// (at most twice the rows of the last, never more than kPageSize).
constexpr qint64 kStreamPageNs = 8'000'000;
constexpr qint64 kStreamFirstRows = 100;
constexpr qint64 kStreamFewestRows = 10;

qint64 nextStreamRows(qint64 rows, qint64 costNs)
{
    const qint64 fitting = costNs > 0 ? rows * kStreamPageNs / costNs : kPageSize;
    return std::clamp(std::min(fitting, 2 * rows), kStreamFewestRows, kPageSize);
}

// The paging of every loader: each page to `takePage`, or to `pageTask`, whose task for a page
// runs while the next one is read and is awaited before that one is handed over; the pages of
// `pageTask` are sized by their cost (nextStreamRows), the others hold kPageSize rows.
QCoro::Task<Status> readPages(BackendClient& client, QString table, QString columns, QList<Filter> filters,
                              QString orderColumn, SortOrder direction, PageSink takePage,
                              PageTask pageTask = {})
{
    std::optional<QCoro::Task<bool>> running;
    const ResumeGuard guard(&client);
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    qint64 lastPageNs = 0;
    qint64 offset = 0;
    qint64 rows = pageTask ? kStreamFirstRows : kPageSize;
    for (qint64 page = 0;; ++page) {
        if (sinceTurn.nsecsElapsed() + lastPageNs >= kTurnAfterNs) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            sinceTurn.restart();
        }
        const qint64 pageStart = sinceTurn.nsecsElapsed();
        if (guard.gone() && running)
            (void)co_await *running;
        if (guard.gone())
            co_return pagingError(QLatin1String("backend client is gone"));
        QueryBuilder request = client.from(table);
        request.select(columns);
        for (const Filter& f : std::as_const(filters))
            request.filter(f.column, f.op, f.value);
        request.order(orderColumn, direction, Nulls::Last);
        request.range(offset, offset + rows - 1);

        const qint64 cpuBefore = threadCpuNs();
        Result<RowList> answer = co_await request.execute();
        const qint64 readNs = threadCpuNs() - cpuBefore;
        // A failure waits for the last page's task: nothing of the load runs on after it.
        if (!answer.ok() && running)
            (void)co_await *running;
        if (!answer.ok())
            co_return answer.error();
        const qsizetype received = answer->size();
        // A backend that ignores the range would make this loop forever.
        if (received > rows) {
            if (running)
                (void)co_await *running;
            co_return pagingError(QLatin1String("a page holds more rows than were asked for"), table);
        }
        if (running) {
            const bool goOn = co_await *running;
            running.reset();
            if (!goOn)
                co_return Status{};
        }
        if (guard.gone())
            co_return pagingError(QLatin1String("backend client is gone"));
        if (pageTask) {
            running.emplace(pageTask(page, std::move(answer).value()));
            if (received < rows) {
                (void)co_await *running;
                co_return Status{};
            }
            offset += rows;
            rows = nextStreamRows(rows, readNs);
        } else if (!takePage(page, std::move(answer).value()) || received < rows) {
            co_return Status{};
        } else {
            offset += rows;
        }
        lastPageNs = sinceTurn.nsecsElapsed() - pageStart;
    }
}

} // namespace

QCoro::Task<Status> loadPages(BackendClient& client, QString table, QString columns, QList<Filter> filters,
                              QString orderColumn, SortOrder direction, PageSink takePage)
{
    return readPages(client, std::move(table), std::move(columns), std::move(filters), std::move(orderColumn),
                     direction, std::move(takePage));
}

QCoro::Task<Status> streamPages(BackendClient& client, QString table, QString columns, QList<Filter> filters,
                                QString orderColumn, SortOrder direction, PageTask takePage)
{
    return readPages(client, std::move(table), std::move(columns), std::move(filters), std::move(orderColumn),
                     direction, PageSink(), std::move(takePage));
}

QCoro::Task<Result<RowList>> loadAllPages(BackendClient& client, QString table, QString columns,
                                          QList<Filter> filters, QString orderColumn, SortOrder direction,
                                          PageNarrowing narrowPage)
{
    RowList rows;
    const PageSink keep = [&rows, &narrowPage](qint64 page, RowList pageRows) {
        if (narrowPage)
            narrowPage(page, pageRows);
        rows.append(std::move(pageRows));
        return true;
    };
    Status loaded = co_await readPages(client, std::move(table), std::move(columns), std::move(filters),
                                       std::move(orderColumn), direction, keep);
    if (!loaded.ok())
        co_return loaded.error();
    co_return rows;
}

QCoro::Task<Status> countInstallmentsPerCustomer(BackendClient& client, PreferenceStore& prefs,
                                                 QHash<QString, int>& counts)
{
    const Result<std::optional<QString>> userId = prefs.getText(prefkey::UserID);
    if (!userId.ok())
        co_return userId.error();
    if (!userId->has_value())
        co_return Status{};

    // Paged like every other list, so a backend's cap on the rows of one answer cannot make a
    // customer with contracts look like one without.
    const QString customerId = QLatin1String("customer_id");
    QList<Filter> filters{Filter{QLatin1String("user_id"), FilterOp::Eq, **userId}};
    // Newest first like the lists: the store walks its (owner, created_at) index and its rows in
    // the order they were written. (By the random ids, 100,000 contracts took seconds of reads from
    // all over the file.) Equal times keep one order between pages.
    Result<RowList> rows =
        co_await loadAllPages(client, QLatin1String("installments"), customerId, std::move(filters));
    if (!rows.ok())
        co_return rows.error();

    QHash<QString, int> fresh;
    for (const RowMap& row : std::as_const(*rows))
        ++fresh[row.text(customerId)];
    counts = std::move(fresh);
    co_return Status{};
}

} // namespace velto
