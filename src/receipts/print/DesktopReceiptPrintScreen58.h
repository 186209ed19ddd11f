#pragma once

#include "receipts/print/DesktopReceiptPrintScreen.h"

namespace velto::receipts {

// The receipt for a 58 mm roll: the desktop 58 mm form of the receipt, sent 384 dots wide.
class DesktopReceiptPrintScreen58 : public DesktopReceiptPrintScreen
{
    Q_OBJECT
public:
    DesktopReceiptPrintScreen58(AppContext& context, PaymentReceiptData data, QWidget* parent = nullptr);
};

} // namespace velto::receipts
