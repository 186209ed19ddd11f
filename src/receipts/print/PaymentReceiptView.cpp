#include "receipts/print/PaymentReceiptView.h"

namespace velto::receipts {

PaymentReceiptView::PaymentReceiptView(ReceiptForm form, PaymentReceiptData data,
                                       std::optional<StoreHeader> header, int printWidth, QWidget* parent)
    : QWidget(parent), m_form(form), m_data(std::move(data)), m_header(std::move(header)),
      m_printWidth(printWidth)
{
    rebuild();
}

void PaymentReceiptView::setHeader(std::optional<StoreHeader> header)
{
    m_header = std::move(header);
    rebuild();
}

void PaymentReceiptView::setForm(ReceiptForm form, int printWidth)
{
    m_form = form;
    m_printWidth = printWidth;
    rebuild();
}

// To be written.
void PaymentReceiptView::rebuild() {}

} // namespace velto::receipts
