#pragma once

#include "delegates/DelegatePaymentsDocument.h"
#include "receipts/documents/DocumentPreviewPage.h"

#include <memory>

class QPushButton;

namespace velto::delegates {

// "معاينة قبل الطباعة" of the delegates' report: the report laid out afresh on A4 or Letter, printed
// through the system dialog or shared as "delegate_payments.pdf". A missing font is told in place
// of the pages.
class DelegatePaymentsPdfPreview : public receipts::DocumentPreviewPage
{
    Q_OBJECT
public:
    DelegatePaymentsPdfPreview(const AppContext& context, DelegatePaymentsReport report,
                               QWidget* parent = nullptr);

    void choosePaper(ReportPaper paper);
    ReportPaper paper() const { return *m_paper; }
    QPushButton* paperButton(ReportPaper paper) const { return paper == ReportPaper::A4 ? m_a4 : m_letter; }

private:
    DelegatePaymentsPdfPreview(const AppContext& context, DelegatePaymentsReport report,
                               std::shared_ptr<ReportPaper> paper, QWidget* parent);

    // Shared with the build, which reads the paper chosen when it runs.
    std::shared_ptr<ReportPaper> m_paper;
    QPushButton* m_a4;
    QPushButton* m_letter;
};

} // namespace velto::delegates
