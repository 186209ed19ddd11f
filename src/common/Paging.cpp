#include "common/Paging.h"

#include "backend/BackendClient.h"
#include "common/PreferenceKeys.h"
#include "core/ResumeGuard.h"
#include "platform/PreferenceStore.h"

namespace velto {

namespace {

Error pagingError(QLatin1String message, const QString& details = {})
{
    return Error{QString::fromLatin1(errc::Internal), message, details};
}

} // namespace

QCoro::Task<Result<RowList>> loadAllPages(BackendClient& client, QString table, QString columns,
                                          QList<Filter> filters, QString orderColumn, SortOrder direction,
                                          PageNarrowing narrowPage)
{
    const ResumeGuard guard(&client);
    RowList rows;
    for (qint64 page = 0;; ++page) {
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
        if (narrowPage)
            narrowPage(page, *answer);
        rows.append(std::move(answer).value());
        if (received < kPageSize)
            break;
    }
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
