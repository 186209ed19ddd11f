#include "common/Paging.h"

#include "backend/BackendClient.h"
#include "common/PreferenceKeys.h"
#include "core/ResumeGuard.h"
#include "platform/PreferenceStore.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>

#include <chrono>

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

// The paging of both loaders.
QCoro::Task<Status> readPages(BackendClient& client, QString table, QString columns, QList<Filter> filters,
                              QString orderColumn, SortOrder direction, PageSink takePage)
{
    const ResumeGuard guard(&client);
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    qint64 lastPageNs = 0;
    for (qint64 page = 0;; ++page) {
        if (sinceTurn.nsecsElapsed() + lastPageNs >= kTurnAfterNs) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            sinceTurn.restart();
        }
        const qint64 pageStart = sinceTurn.nsecsElapsed();
        if (guard.gone())
            co_return pagingError(QLatin1String("backend client is gone"));
        QueryBuilder request = client.from(table);
        request.select(columns);
        for (const Filter& f : std::as_const(filters))
            request.filter(f.column, f.op, f.value);
        request.order(orderColumn, direction, Nulls::Last);
        request.range(page * kPageSize, page * kPageSize + kPageSize - 1);

        Result<RowList> answer = co_await request.execute();
        if (!answer.ok())
            co_return answer.error();
        const qsizetype received = answer->size();
        // A backend that ignores the range would make this loop forever.
        if (received > kPageSize)
            co_return pagingError(QLatin1String("a page holds more rows than were asked for"), table);
        if (guard.gone())
            co_return pagingError(QLatin1String("backend client is gone"));
        if (!takePage(page, std::move(answer).value()) || received < kPageSize)
            co_return Status{};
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
