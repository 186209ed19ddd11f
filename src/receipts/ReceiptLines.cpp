#include "receipts/ReceiptLines.h"

namespace velto::receipts {

// To be written.
QString cleanReceiptName(const QString& name, ReceiptNameForm)
{
    return name;
}
ReceiptAmounts receiptAmounts(const PaymentReceiptData&)
{
    return {};
}
QString receiptMoney(double)
{
    return {};
}
QString receiptNote(const QString& note)
{
    return note;
}

} // namespace velto::receipts
