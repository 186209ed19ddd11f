#pragma once

#include "receipts/documents/DocumentPreviewPage.h"
#include "receipts/documents/PdfReportFrame.h"

#include <functional>

namespace velto::receipts {

// The preview of an A4 report from a list: A4 with 2 cm margins and no other paper, printed as a
// job named after the file and shared under the file name. The builder makes the report each time
// it is painted: for the preview, for a print and for a share.
class ReportPreviewScreen : public DocumentPreviewPage
{
    Q_OBJECT
public:
    using Builder = std::function<ReportDocument()>;

    ReportPreviewScreen(const AppContext& context, DocumentFont font, const Builder& builder,
                        QString fileName, QWidget* parent = nullptr);
};

} // namespace velto::receipts
