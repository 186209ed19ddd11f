/*
 * Fixes the roll to 58 mm and leaves everything else to the shared desktop screen it derives from.
 */
#include "receipts/print/DesktopReceiptPrintScreen58.h"

namespace velto::receipts {

DesktopReceiptPrintScreen58::DesktopReceiptPrintScreen58(AppContext& context, PaymentReceiptData data,
                                                         QWidget* parent)
    : DesktopReceiptPrintScreen(context, std::move(data), ReceiptRoll::Mm58, parent)
{}

} // namespace velto::receipts
