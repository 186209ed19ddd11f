/*
 * Takes the ticked rows of a list to a report preview, and a finished document to the system print
 * dialog. preparePdfPreview() makes its checks one after another; each one that fails after the
 * print-running flag is set clears it again and shows a snack bar before leaving. Once they pass,
 * it hands the preview screen a builder instead of a finished report. printReportDocument() is
 * separate: it sets up a printer, waits for the dialog's answer and paints only if that was yes.
 */
#include "receipts/documents/ReportPreview.h"

#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Clock.h"
#include "receipts/documents/PrintDialog.h"
#include "receipts/documents/ReportPreviewScreen.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"

#include <QPrinter>

namespace velto::receipts {

namespace {

void tell(QWidget* host, const QString& text)
{
    ui::SnackBarOptions options;
    options.text = text;
    options.durationSeconds = 4;
    ui::showSnackBar(host, options);
}

// The navigator that shows `host`, or the one of its window when `host` lies in a dialog or sheet.
ui::Navigator* navigatorFor(QWidget* host)
{
    if (ui::Navigator* own = ui::Navigator::of(host))
        return own;
    QWidget* window = host ? host->window() : nullptr;
    // findChild() searches the window's whole tree; null comes back when it holds no navigator,
    // which preparePdfPreview() reports as an error.
    return window ? window->findChild<ui::Navigator*>() : nullptr;
}

QCoro::Task<> pushAndWait(ui::Navigator* navigator, ui::Page* page)
{
    co_await navigator->push(page);
}

} // namespace

QString reportPreviewFontFile()
{
    return QStringLiteral(":/fonts/Tajawal-Regular.ttf");
}

QCoro::Task<> preparePdfPreview(QWidget* host, AppContext& context, ReportList& list, ReportContent content,
                                QString fileName, ShowPreviewPage show, QString fontFile,
                                ListPreviewOptions options)
{
    // Leaves before the flag is set, so there is nothing to clear here; every later early exit has
    // to clear it.
    if (list.selectedIds().isEmpty())
        co_return;
    list.setPrintRunning(true);
    const QString failed = QStringLiteral("حدث خطأ أثناء تجهيز المعاينة: ");
    Result<DocumentFont> font = loadDocumentFont(fontFile);
    if (!font.ok()) {
        list.setPrintRunning(false);
        tell(host, failed + font.error().message);
        co_return;
    }
    if (!storedUserId(context.prefs)) {
        list.setPrintRunning(false);
        tell(host, QStringLiteral("لم يتم العثور على مستخدم"));
        co_return;
    }
    // The builder below works from this copy, so ticks or loads that change the list later do not
    // alter an open preview.
    const RowList rows = selectedReportRows(list.listedRows(), list.selectedIds());
    ui::Navigator* navigator = show ? nullptr : navigatorFor(host);
    if (!show && !navigator) {
        list.setPrintRunning(false);
        tell(host, failed + QStringLiteral("لا توجد صفحة تعرض المعاينة"));
        co_return;
    }
    // The list's print control is free again while the preview stands over it, unless the list
    // keeps it busy until the preview closes.
    if (!options.busyUntilClosed)
        list.setPrintRunning(false);
    const Clock& clock = context.clock;
    // Content and rows are held by value but the clock by reference, so the clock has to outlive
    // every build the screen asks for.
    const ReportPreviewScreen::Builder builder = [content, rows, &clock] {
        ReportDocument report = content(rows);
        report.printStamp = reportPrintStamp(clock.now(), report.stampPattern);
        return report;
    };
    auto* screen = new ReportPreviewScreen(context, font.value(), builder, fileName, options.offerLetter);
    if (show)
        co_await show(screen);
    else
        co_await pushAndWait(navigator, screen);
}

QCoro::Task<> printReportDocument(QWidget* parent, DocumentPaint paint, QString jobName)
{
    // The printer lives in the coroutine's frame, which keeps it alive across the wait as
    // askToPrint() requires.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(DocumentPage::a4Portrait().pageLayout());
    printer.setFullPage(true);
    printer.setDocName(jobName);
    const bool accepted = co_await askToPrint(printer, parent);
    if (accepted && paint)
        paint(printer, TextForm::Text);
}

} // namespace velto::receipts
