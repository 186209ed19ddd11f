#pragma once

#include "receipts/PaymentReceiptData.h"

#include <QString>

namespace velto::receipts {

// How a receipt form treats line breaks in a name.
enum class ReceiptNameForm
{
    Handheld, // removed
    Desktop   // each replaced by one blank
};

// The customer name as receipts print it: bidirectional marks (U+200E, U+200F, U+202A to U+202E)
// removed, line breaks removed or made blanks, trimmed; never shortened.
QString cleanReceiptName(const QString& name, ReceiptNameForm form);

// The three amount lines of a receipt, read from the receipt's texts (unreadable text counts 0).
struct ReceiptAmounts
{
    double beforePayment = 0;
    double paid = 0;
    double remaining = 0;
};
ReceiptAmounts receiptAmounts(const PaymentReceiptData& data);

// An amount as the thermal receipts print it: "#,##0" with Latin digits and " د.ع".
QString receiptMoney(double amount);

// "لا توجد ملاحظات" for a note of blanks, else the note as it stands.
QString receiptNote(const QString& note);

} // namespace velto::receipts
