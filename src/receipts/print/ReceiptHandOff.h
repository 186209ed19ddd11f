#pragma once

#include "receipts/PaymentReceiptData.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::receipts {

class ReceiptPrinterLookup;

// The saved-payment dialog's print action: closes `dialog` and, on the next turn of the event
// loop, runs `printPaymentReceipt` for `host` (the screen that opened the dialog and whose state
// holds `lookup`).
void startReceiptHandOff(QWidget* host, QWidget* dialog, AppContext& context, ReceiptPrinterLookup& lookup,
                         PaymentReceiptData data);

// The dispatch: looks the merchant's receipt printer up into `lookup` and opens, on the host's
// navigator, the 58 mm or 80 mm receipt screen (without waiting for it) or the A5 preview (until it
// closes) by the saved paper; without a printer, says so for 4 seconds and offers the printer
// settings.
QCoro::Task<> printPaymentReceipt(QWidget* host, AppContext& context, ReceiptPrinterLookup& lookup,
                                  PaymentReceiptData data);

} // namespace velto::receipts
