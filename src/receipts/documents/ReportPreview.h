#pragma once

#include "receipts/documents/DocumentPainter.h"
#include "receipts/documents/PdfReportFrame.h"
#include "receipts/documents/ReportSelection.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::ui {
class Page;
}

namespace velto::receipts {

// The font file the lists' report previews set their text in.
QString reportPreviewFontFile();

// A report's own content (title, heading lines, columns, rows, totals) from the rows it prints;
// the print stamp, in the report's own pattern, is added at each build.
using ReportContent = std::function<ReportDocument(const RowList& rows)>;

// Shows a page and completes when it has closed. By default the page is pushed on the navigator
// of the screen that asks.
using ShowPreviewPage = std::function<QCoro::Task<>(ui::Page* page)>;

// How a list's preview stands beside its list.
struct ListPreviewOptions
{
    // The list's print-running flag stays on while the preview shows, so its print control stays
    // busy until the preview has closed; the caller clears it when the preview's task completes.
    // Otherwise the flag is cleared as the preview shows.
    bool busyUntilClosed = false;
    // Letter offered beside A4 (chosen at first); the report keeps its A4 layout on either.
    bool offerLetter = false;
};

// A list's print action: with at least one row selected, sets the list's print-running flag, loads
// the font, reads the signed-in merchant (none: "لم يتم العثور على مستخدم"), takes a copy of the
// selected rows in list order, clears the flag (unless `options` keep it) and shows
// `ReportPreviewScreen` until it is closed. A failure clears the flag and says
// "حدث خطأ أثناء تجهيز المعاينة: " with the error. The snack bars stand 4 seconds on `host`. The
// list is not touched once the preview shows.
QCoro::Task<> preparePdfPreview(QWidget* host, AppContext& context, ReportList& list, ReportContent content,
                                QString fileName, ShowPreviewPage show = {},
                                QString fontFile = reportPreviewFontFile(), ListPreviewOptions options = {});

// The system print dialog for a finished report, proposing A4 with 2 cm margins and the job name;
// the document is painted on whatever paper is chosen. Completes when the dialog has closed,
// printed or cancelled.
QCoro::Task<> printReportDocument(QWidget* parent, DocumentPaint paint,
                                  QString jobName = QStringLiteral("Document"));

} // namespace velto::receipts
