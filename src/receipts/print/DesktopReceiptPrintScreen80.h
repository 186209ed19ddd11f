#pragma once

#include "receipts/print/DesktopReceiptPrintScreen.h"

namespace velto::receipts {

// The receipt for a 80 mm roll: the desktop 80 mm form of the receipt, sent 576 dots wide.
class DesktopReceiptPrintScreen80 : public DesktopReceiptPrintScreen
{
    Q_OBJECT
public:
    DesktopReceiptPrintScreen80(AppContext& context, PaymentReceiptData data, QWidget* parent = nullptr);
};

} // namespace velto::receipts
