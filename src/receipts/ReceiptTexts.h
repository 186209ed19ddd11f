#pragma once

#include <QString>

namespace velto::receipts {

// The eight texts a payment receipt shows, as the saved payment gives them.
struct ReceiptTexts
{
    QString customerName;
    QString item;
    QString remainingAfter; // a plain number text
    QString amountPaid;     // a plain number text, no thousands separators
    QString paymentDate;
    QString dueDate;
    QString customerId;
    QString note;
};

} // namespace velto::receipts
