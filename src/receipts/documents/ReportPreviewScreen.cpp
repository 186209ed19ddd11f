#include "receipts/documents/ReportPreviewScreen.h"

namespace velto::receipts {

ReportPreviewScreen::ReportPreviewScreen(const AppContext& context, DocumentFont font, const Builder& builder,
                                         QString fileName, QWidget* parent)
    : DocumentPreviewPage(context, DocumentPage::a4Portrait(), reportPaint(builder(), std::move(font)),
                          std::move(fileName), parent)
{
    setObjectName(QStringLiteral("ReportPreviewScreen"));
}

} // namespace velto::receipts
