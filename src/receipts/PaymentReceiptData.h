#pragma once

#include <QString>

namespace velto::receipts {

// The eight texts of one saved payment that every receipt is made from, as the receiving screen
// fills them; the receipt screens and documents show them and never change them.
struct PaymentReceiptData
{
    QString customerId;
    QString customerName;   // "غير معروف" when the customer has no name
    QString dueDate;        // the next due date as the receive sheet showed it
    QString item;           // "" when the contract names none
    QString note;           // as typed, "" when none
    QString amountPaid;     // a decimal text, "25000.0" (some screens give "25,000")
    QString paymentDate;    // as the receive sheet showed it
    QString remainingAfter; // a decimal text: the remaining amount after this payment
};

} // namespace velto::receipts
