/*
 * Shows an invoice in the shared preview page with a choice of A4 or Letter paper. The base class
 * receives a build function instead of a finished painting; each run loads the font and gives back
 * the paint closure, or the font's error.
 */
#include "debtbooks/DebtInvoicePreviewScreen.h"

#include "debtbooks/DebtPageRules.h"
#include "receipts/documents/ReportPreview.h"

#include <QPageLayout>
#include <QPageSize>

namespace velto::debtbooks {

namespace {

// The font is read from its file at each build, as the invoice asks.
QCoro::Task<Result<receipts::DocumentPaint>> invoicePaint(DebtInvoice invoice)
{
    const Result<receipts::DocumentFont> font = receipts::loadDocumentFont(receipts::reportPreviewFontFile());
    if (!font.ok())
        co_return font.error();
    co_return debtInvoicePaint(invoice, font.value());
}

QPageLayout letterPaper()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(24, 24, 24, 24),
                       QPageLayout::Point);
}

} // namespace

// The build function keeps its own copy of the invoice and hands a fresh one to each run. The
// parameter is not moved into it, because the file name in the same call still reads its names.
DebtInvoicePreviewScreen::DebtInvoicePreviewScreen(const AppContext& context, DebtInvoice invoice,
                                                   QWidget* parent)
    : receipts::DocumentPreviewPage(context, debtInvoicePage(),
                                    DocumentPreviewPage::Build([invoice] { return invoicePaint(invoice); }),
                                    debtInvoiceFileName(invoice.pageName, invoice.customerName), parent)
{
    setObjectName(QStringLiteral("DebtInvoicePreviewScreen"));
    setBarTitle(QStringLiteral("معاينة الطباعة"));
    // The header's accessors rely on the order here: A4 first, then Letter.
    m_papers = offerA4AndLetter(debtInvoicePage().pageLayout(), letterPaper());
}

} // namespace velto::debtbooks
