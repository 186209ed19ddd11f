#pragma once

#include "common/Notice.h"
#include "receipts/PaymentReceiptData.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// The built-in payment message, eight lines each ending with a line break.
QString builtInPaymentMessage();

// The message: the template when it holds anything but blanks (as stored), else the built-in
// text, with the placeholders replaced in their order, every occurrence.
QString paymentWhatsAppText(const QString& storedTemplate, const PaymentReceiptData& receipt,
                            double amountPaid);

// Reads the customer's phone and the merchant's template and opens the chat outside. Gives the
// notice to show when something stopped it, none when the chat was opened.
QCoro::Task<std::optional<Notice>> sendPaymentWhatsApp(AppContext& context, PaymentReceiptData receipt,
                                                       double amountPaid);

} // namespace velto::receipts
