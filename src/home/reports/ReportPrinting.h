#pragma once

#include "core/Result.h"
#include "core/RowMap.h"
#include "receipts/documents/DocumentPainter.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::home {

// Hands a finished report to the printer; by default the system print dialog over `parent` (job
// "Document", A4 with 2 cm margins), completing when it has closed, printed or cancelled. Fails
// with the merchant's text when the report could not be sent.
using ReportPrintStep = std::function<QCoro::Task<Status>(QWidget* parent, receipts::DocumentPaint paint)>;
ReportPrintStep systemReportPrintStep();

// The home tab's four reports, printed from their loaders' rows: each loads the report font, takes
// the print stamp, builds its document and hands it to `print` (the system print dialog when
// empty) over `home`. With no row nothing is printed: the daily report says "لا توجد بيانات لطباعة
// كشف اليوم" on `home` for 4 seconds, the other three that there is no open installment. A font that
// cannot be loaded fails the print with the merchant's text.
QCoro::Task<Status> printDailyInstallmentsReport(QWidget* home, AppContext& context, RowList rows,
                                                 ReportPrintStep print = {});
QCoro::Task<Status> printProfitAmountReport(QWidget* home, AppContext& context, RowList rows,
                                            ReportPrintStep print = {});
QCoro::Task<Status> printProfitRateReport(QWidget* home, AppContext& context, RowList rows,
                                          ReportPrintStep print = {});
QCoro::Task<Status> printAllInstallmentsReport(QWidget* home, AppContext& context, RowList rows,
                                               ReportPrintStep print = {});

// The messages of a report that has nothing to print.
QString emptyDailyReportText();
QString emptyOpenInstallmentsReportText();

} // namespace velto::home
