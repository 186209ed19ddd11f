#include "receipts/print/MobileReceiptPrintScreen.h"

namespace velto::receipts {

// To be written.
MobileReceiptPrintScreen::MobileReceiptPrintScreen(AppContext& context, PaymentReceiptData data,
                                                   QWidget* parent)
    : ui::Page(parent), m_context(context), m_data(std::move(data))
{}

} // namespace velto::receipts
