#pragma once

#include "receipts/documents/DocumentPreviewPage.h"
#include "receipts/documents/PdfReportFrame.h"

#include <QList>

#include <functional>

namespace velto::receipts {

// The preview of an A4 report from a list: A4 with 2 cm margins (and, when offered, Letter, the
// report keeping its A4 layout fitted to it), printed as a job named after the file and shared
// under the file name. The builder makes the report each time it is painted: for the preview, for
// a print and for a share.
class ReportPreviewScreen : public DocumentPreviewPage
{
    Q_OBJECT
public:
    using Builder = std::function<ReportDocument()>;

    ReportPreviewScreen(const AppContext& context, DocumentFont font, const Builder& builder,
                        QString fileName, bool offerLetter = false, QWidget* parent = nullptr);

    // The paper choice, A4 first; null where Letter is not offered.
    QPushButton* a4Button() const { return m_papers.value(0); }
    QPushButton* letterButton() const { return m_papers.value(1); }

private:
    QList<QPushButton*> m_papers;
};

} // namespace velto::receipts
