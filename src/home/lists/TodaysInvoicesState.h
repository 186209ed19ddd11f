#pragma once

#include "core/RowMap.h"
#include "receipts/documents/PdfReportFrame.h"
#include "receipts/lists/DailyListState.h"

#include <QCoro/QCoroTask>

namespace velto::home {

// The contracts the merchant opened today: loaded once when the list opens, ticked and printed.
class TodaysInvoicesState : public receipts::DailyListState
{
    Q_OBJECT
public:
    explicit TodaysInvoicesState(AppContext& context, QObject* parent = nullptr);

    // Every contract of the signed-in merchant whose start date is today, page after page.
    // Without a stored merchant nothing happens (the list stays loading).
    QCoro::Task<> loadTodaysInvoices();
};

// The A4 report of the ticked contracts: start date, remaining, item, customer (right).
receipts::ReportDocument todaysInvoicesReport(const RowList& rows);

} // namespace velto::home
