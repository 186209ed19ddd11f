/*
 * Turns the rows of a report into a painted document and passes it to a print step. Four thin
 * entry points differ only in the build function and the message for an empty report;
 * printReport() does the work in order: rows checked, font loaded, time stamped, document built,
 * print step awaited. An empty report ends as a success, while a font that fails to load or a
 * failing step comes back in the Status.
 */
#include "home/reports/ReportPrinting.h"

#include "common/AppContext.h"
#include "core/Clock.h"
#include "home/reports/InstallmentReports.h"
#include "receipts/documents/ReportPreview.h"
#include "ui/Overlays.h"

#include <QPointer>

namespace velto::home {

namespace {

using BuildReport = receipts::ReportDocument (*)(RowList, const QString&, const AmountFormatter&);

void tell(QWidget* home, const QString& text)
{
    if (!home)
        return;
    ui::SnackBarOptions options;
    options.text = text;
    options.durationSeconds = 4;
    ui::showSnackBar(home, options);
}

// Fits the document printing call, which also wants a job name, to the shape of a ReportPrintStep.
QCoro::Task<Status> printWithSystemDialog(QWidget* parent, receipts::DocumentPaint paint)
{
    co_await receipts::printReportDocument(parent, std::move(paint), QStringLiteral("Document"));
    co_return Status{};
}

// The coroutine can stay suspended while the print step runs, so rows, print and emptyText are
// taken by value; home and context are used only before the co_await.
QCoro::Task<Status> printReport(QWidget* home, AppContext& context, RowList rows, ReportPrintStep print,
                                BuildReport build, QString emptyText)
{
    // Checked before the font is loaded, so an empty report gives its message even when the font
    // is unavailable.
    if (rows.isEmpty()) {
        tell(home, emptyText);
        co_return Status{};
    }
    Result<receipts::DocumentFont> font = receipts::loadDocumentFont(installmentReportFontFile());
    if (!font.ok())
        co_return Error::of(QLatin1StringView("report_font"),
                            QStringLiteral("تعذر تجهيز التقرير للطباعة: ملف الخط غير متوفر."));
    const QString stamp = receipts::reportPrintStamp(context.clock.now());
    receipts::DocumentPaint paint = receipts::reportPaint(
        build(std::move(rows), stamp, reportAmountFormatter()), std::move(font).value());
    // A print left at its default is an empty std::function, and calling that would throw; the
    // system dialog takes its place.
    const ReportPrintStep step = print ? print : systemReportPrintStep();
    // The dialog stands over the home page, when it is still there.
    const QPointer<QWidget> parent = home;
    Status printed = co_await step(parent.data(), std::move(paint));
    co_return printed;
}

} // namespace

ReportPrintStep systemReportPrintStep()
{
    return printWithSystemDialog;
}

QString emptyDailyReportText()
{
    return QStringLiteral("لا توجد بيانات لطباعة كشف اليوم");
}

QString emptyOpenInstallmentsReportText()
{
    return QStringLiteral("لا توجد أقساط مفتوحة لطباعة التقرير");
}

// Not a coroutine itself: it moves its arguments into printReport() and hands back that task.
QCoro::Task<Status> printDailyInstallmentsReport(QWidget* home, AppContext& context, RowList rows,
                                                 ReportPrintStep print)
{
    return printReport(home, context, std::move(rows), std::move(print), buildDailyInstallmentsReport,
                       emptyDailyReportText());
}

QCoro::Task<Status> printProfitAmountReport(QWidget* home, AppContext& context, RowList rows,
                                            ReportPrintStep print)
{
    return printReport(home, context, std::move(rows), std::move(print), buildProfitAmountReport,
                       emptyOpenInstallmentsReportText());
}

QCoro::Task<Status> printProfitRateReport(QWidget* home, AppContext& context, RowList rows,
                                          ReportPrintStep print)
{
    return printReport(home, context, std::move(rows), std::move(print), buildProfitRateReport,
                       emptyOpenInstallmentsReportText());
}

QCoro::Task<Status> printAllInstallmentsReport(QWidget* home, AppContext& context, RowList rows,
                                               ReportPrintStep print)
{
    return printReport(home, context, std::move(rows), std::move(print), buildAllInstallmentsReport,
                       emptyOpenInstallmentsReportText());
}

} // namespace velto::home
