/*
 * Fixes the roll to 80 mm and leaves everything else to the shared desktop screen it derives from.
 */
#include "receipts/print/DesktopReceiptPrintScreen80.h"

namespace velto::receipts {

DesktopReceiptPrintScreen80::DesktopReceiptPrintScreen80(AppContext& context, PaymentReceiptData data,
                                                         QWidget* parent)
    : DesktopReceiptPrintScreen(context, std::move(data), ReceiptRoll::Mm80, parent)
{}

} // namespace velto::receipts
