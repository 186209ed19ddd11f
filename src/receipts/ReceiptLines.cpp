/*
 * Pure helpers that turn a payment's raw texts into what a receipt prints, keeping no state
 * between calls.
 */
#include "receipts/ReceiptLines.h"

#include "core/Money.h"

namespace velto::receipts {

namespace {

bool isDirectionMark(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E);
}

} // namespace

QString cleanReceiptName(const QString& name, ReceiptNameForm form)
{
    const QString lineBreak = form == ReceiptNameForm::Desktop ? QStringLiteral(" ") : QString();
    QString cleaned;
    cleaned.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (isDirectionMark(c))
            continue;
        // "Ali\r\nOmar" becomes "Ali Omar" for Desktop and "AliOmar" for Handheld; a lone "\r" or
        // "\n" counts as one break too.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // "\r\n" is one line break.
            if (c == QLatin1Char('\r') && i + 1 < name.size() && name.at(i + 1) == QLatin1Char('\n'))
                ++i;
            cleaned += lineBreak;
            continue;
        }
        cleaned += c;
    }
    return cleaned.trimmed();
}

ReceiptAmounts receiptAmounts(const PaymentReceiptData& data)
{
    ReceiptAmounts amounts;
    amounts.paid = parseAmount(data.amountPaid);
    amounts.remaining = parseAmount(data.remainingAfter);
    // The balance before the payment is not stored but rebuilt: 25000 paid with 75000 remaining
    // gives 100000. A text that counts as 0 therefore lowers this sum as well.
    amounts.beforePayment = amounts.paid + amounts.remaining;
    return amounts;
}

QString receiptMoney(double amount)
{
    return formatAmount(amount) + QStringLiteral(" د.ع");
}

QString receiptNote(const QString& note)
{
    return note.trimmed().isEmpty() ? QStringLiteral("لا توجد ملاحظات") : note;
}

} // namespace velto::receipts
