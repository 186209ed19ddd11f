#include "receipts/documents/ReportPreviewScreen.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace velto::receipts {

namespace {

// The preview's pages are laid out and shaped on a worker thread, the interface turning meanwhile,
// and replayed once they are all in. A print or a share paints the report made afresh, so that it
// carries the moment it was made.
QCoro::Task<Result<DocumentPaint>> previewPaint(ReportPreviewScreen::Builder builder, DocumentFont font)
{
    const ReportDocument report = builder();
    const QFuture<RecordedPages> recording =
        QtConcurrent::run([report, font] { return recordReport(report, font); });
    const RecordedPages recorded = co_await recording;
    const DocumentPage page = DocumentPage::a4Portrait();
    DocumentPaint paint = [recorded, builder, font, page](QPagedPaintDevice& device, TextForm form) {
        if (form == TextForm::Outlines)
            replayPages(device, page, recorded);
        else
            paintReport(device, builder(), font, form);
    };
    co_return paint;
}

} // namespace

ReportPreviewScreen::ReportPreviewScreen(const AppContext& context, DocumentFont font, const Builder& builder,
                                         QString fileName, QWidget* parent)
    : DocumentPreviewPage(context, DocumentPage::a4Portrait(),
                          Build([builder, font = std::move(font)] { return previewPaint(builder, font); }),
                          std::move(fileName), parent)
{
    setObjectName(QStringLiteral("ReportPreviewScreen"));
}

} // namespace velto::receipts
