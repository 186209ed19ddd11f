#pragma once

#include "backend/Query.h"
#include "core/Result.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace velto {

class BackendClient;
class PreferenceStore;

// Rows per request of a paged load.
inline constexpr qint64 kPageSize = 1000;

// Every matching row of a table, read page after page (rows page × 1000 to page × 1000 + 999)
// with the same filters and order on every page, nulls of the order column last. A page of fewer
// than 1000 rows is the last. A failing page fails the whole load: no partial rows.
// `narrowPage`, when given, sees each page (its number and rows) as it arrives and may drop rows
// before they are kept; the paging still counts the rows the page held. The client must outlive
// the task.
using PageNarrowing = std::function<void(qint64 page, RowList& rows)>;
QCoro::Task<Result<RowList>> loadAllPages(BackendClient& client, QString table, QString columns,
                                          QList<Filter> filters,
                                          QString orderColumn = QStringLiteral("created_at"),
                                          SortOrder direction = SortOrder::Desc,
                                          PageNarrowing narrowPage = {});

// Refills `counts` (customer id → number of its installment contracts, paid-off ones included)
// for the signed-in merchant (`UserID`). Without a stored `UserID` nothing happens. The map is
// replaced only once every row has arrived, so a failure keeps the previous counts.
// `counts`, the client and the store must outlive the task.
QCoro::Task<Status> countInstallmentsPerCustomer(BackendClient& client, PreferenceStore& prefs,
                                                 QHash<QString, int>& counts);

} // namespace velto
