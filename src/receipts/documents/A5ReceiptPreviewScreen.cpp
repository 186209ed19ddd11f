#include "receipts/documents/A5ReceiptPreviewScreen.h"

namespace velto::receipts {

// To be written.
A5ReceiptPreviewScreen::A5ReceiptPreviewScreen(AppContext& context, PaymentReceiptData data, QWidget* parent)
    : ui::Page(parent), m_context(context), m_data(std::move(data))
{}

} // namespace velto::receipts
