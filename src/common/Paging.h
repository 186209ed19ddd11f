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
// before they are kept; the paging still counts the rows the page held. The event loop turns
// between pages as it does for loadPages, so the window goes on painting while a long list is
// read. The client must outlive the task.
using PageNarrowing = std::function<void(qint64 page, RowList& rows)>;
QCoro::Task<Result<RowList>> loadAllPages(BackendClient& client, QString table, QString columns,
                                          QList<Filter> filters,
                                          QString orderColumn = QStringLiteral("created_at"),
                                          SortOrder direction = SortOrder::Desc,
                                          PageNarrowing narrowPage = {});

// The same paging with each page handed over as it arrives, so a screen shows the first rows of a
// long list while the rest is read. `takePage` gets the page's number and its rows and answers
// whether to go on; a false answer ends the load there (a newer load took its place), with no
// error. The event loop turns between pages once a frame's time has passed since it last turned,
// or would pass while the next page is read (as dear as the last one), so the window paints the
// rows in so far: a store that answers at once would otherwise hold it for the whole list. A
// failing page ends the load with its error; the pages taken before it are the caller's to drop.
// `takePage` is not called after the client is gone.
using PageSink = std::function<bool(qint64 page, RowList rows)>;
QCoro::Task<Status> loadPages(BackendClient& client, QString table, QString columns, QList<Filter> filters,
                              QString orderColumn, SortOrder direction, PageSink takePage);

// The same paging with each page handed to a task that may take its time (a page written to a
// file on another thread): the next page is asked for while the task runs, and handed over once
// it has completed, so no more than two pages are held at once however fast the backend answers.
// Its pages are sized by what the last one cost the calling thread (an embedded store reads them
// on it): a few dozen rows of pictures, up to 1000 plain rows, each page about 8 ms of its time;
// the rows still come in order, each page after the last. A page of fewer rows than asked is the
// last. A false answer ends the load there, with no error; a failing page ends it with its error
// once the page before it was taken. `takePage` is not called after the client is gone; it must
// outlive the load.
using PageTask = std::function<QCoro::Task<bool>(qint64 page, RowList rows)>;
QCoro::Task<Status> streamPages(BackendClient& client, QString table, QString columns, QList<Filter> filters,
                                QString orderColumn, SortOrder direction, PageTask takePage);

// Refills `counts` (customer id → number of its installment contracts, paid-off ones included)
// for the signed-in merchant (`UserID`). Without a stored `UserID` nothing happens. The map is
// replaced only once every row has arrived, so a failure keeps the previous counts.
// `counts`, the client and the store must outlive the task.
QCoro::Task<Status> countInstallmentsPerCustomer(BackendClient& client, PreferenceStore& prefs,
                                                 QHash<QString, int>& counts);

} // namespace velto
