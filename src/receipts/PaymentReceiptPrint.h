#pragma once

#include "receipts/ReceiptTexts.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::receipts {

class PrintPrefs;

// Prints the receipt of a saved payment from `screen`: looks the merchant's printer up into
// `prefs` (the screen's kept fields) and, without a usable printer, says so for 4 seconds.
QCoro::Task<> printPaymentReceipt(QWidget* screen, AppContext& context, PrintPrefs& prefs,
                                  ReceiptTexts texts);

} // namespace velto::receipts
