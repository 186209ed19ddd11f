#include "receipts/documents/ReportPreviewScreen.h"

#include <QPageSize>

namespace velto::receipts {

namespace {

// The report made afresh at every painting, so that a print or a share made later carries the
// moment it was made.
DocumentPaint freshReport(ReportPreviewScreen::Builder builder, DocumentFont font)
{
    return [builder = std::move(builder), font = std::move(font)](QPagedPaintDevice& device, TextForm form) {
        paintReport(device, builder(), font, form);
    };
}

} // namespace

ReportPreviewScreen::ReportPreviewScreen(const AppContext& context, DocumentFont font, const Builder& builder,
                                         QString fileName, bool offerLetter, QWidget* parent)
    : DocumentPreviewPage(context, DocumentPage::a4Portrait(), freshReport(builder, std::move(font)),
                          std::move(fileName), parent)
{
    setObjectName(QStringLiteral("ReportPreviewScreen"));
    if (offerLetter) {
        const QPageLayout a4 = documentPage().pageLayout();
        QPageLayout letter = a4;
        letter.setPageSize(QPageSize(QPageSize::Letter));
        m_papers = offerA4AndLetter(a4, letter);
    }
}

} // namespace velto::receipts
