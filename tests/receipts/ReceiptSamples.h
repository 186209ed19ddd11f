#pragma once

#include "receipts/PaymentReceiptData.h"

namespace velto::test {

// The payment the A5 receipt's tests print: a cash payment on a fridge.
inline receipts::PaymentReceiptData samplePayment()
{
    receipts::PaymentReceiptData p;
    p.customerId = QStringLiteral("42");
    p.customerName = QStringLiteral("علي حسن");
    p.dueDate = QStringLiteral("2025-04-07");
    p.item = QStringLiteral("ثلاجة");
    p.note = QStringLiteral("دفعة نقدية");
    p.amountPaid = QStringLiteral("25000.0");
    p.paymentDate = QStringLiteral("2025-03-07");
    p.remainingAfter = QStringLiteral("150000.0");
    return p;
}

} // namespace velto::test
