#pragma once

#include "debtbooks/DebtInvoiceDocument.h"
#include "receipts/documents/DocumentPreviewPage.h"

#include <QList>

class QPushButton;

namespace velto::debtbooks {

// "معاينة الطباعة" of a page's sales invoice: built afresh for each showing, offered on A4 or Letter
// paper (the invoice keeps its A4 layout on either), printed and shared under the page's and the
// customer's names.
class DebtInvoicePreviewScreen : public receipts::DocumentPreviewPage
{
    Q_OBJECT
public:
    DebtInvoicePreviewScreen(const AppContext& context, DebtInvoice invoice, QWidget* parent = nullptr);

    QPushButton* a4Button() const { return m_papers.value(0); }
    QPushButton* letterButton() const { return m_papers.value(1); }

private:
    QList<QPushButton*> m_papers;
};

} // namespace velto::debtbooks
