/*
 * Turns one payment row, with the contract, customer, delegate and group embedded in it, into the
 * finished strings a card shows. The amounts are read first and split into profit and capital by
 * cardPaymentSplit, then every text is formatted or replaced by its fallback words. Nothing is
 * kept between calls.
 */
#include "delegates/DelegatePaymentCardTexts.h"

#include "core/Money.h"
#include "core/NumberText.h"
#include "delegates/DelegateFilters.h"
#include "delegates/PaymentProfit.h"
#include "receipts/PaymentSplit.h"

#include <QLocale>

namespace velto::delegates {

namespace {

QString money(double amount)
{
    return formatNumber(amount, QStringLiteral("#,##0"), true) + QStringLiteral(" د.ع");
}

// A value's text read as a plain decimal number ("," is not removed here); 0 when unreadable.
double plainNumber(const QVariant& value, const QString& absent = QStringLiteral("0"))
{
    const QString text = value.isNull() || !value.isValid() ? absent : value.toString();
    return numbertext::plainDecimalValue(text.trimmed()).value_or(0);
}

// Null, invalid and empty values are treated alike, so a column holding "" also gets the fallback.
QString textOr(const QVariant& value, const QString& fallback)
{
    const QString text = value.isNull() || !value.isValid() ? QString() : value.toString();
    return text.isEmpty() ? fallback : text;
}

// The time as the store wrote it: its zone is dropped, not applied.
QString storedTimeText(const QVariant& value)
{
    const QString stored = value.toString();
    // Only the first 19 characters are parsed, which cuts off fractions and zone:
    // "2024-05-01T14:05:09+03:00" is read as 14:05:09 and shown as "2024-05-01 – 02:05 PM". Text
    // that does not fit the pattern is returned unchanged, and a missing value gives "".
    const QDateTime at = QDateTime::fromString(stored.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!at.isValid())
        return stored;
    // Kept left to right inside the right-to-left card.
    return QChar(0x2066) + QLocale(QLocale::English).toString(at, QStringLiteral("yyyy-MM-dd – hh:mm AP")) +
           QChar(0x2069);
}

} // namespace

DelegatePaymentCardTexts DelegatePaymentCardTexts::of(const RowMap& payment)
{
    const RowMap contract = payment.embedded(QStringLiteral("installments"));
    // The split takes the paid amount together with the contract's prices and rate, so all four
    // are set before cardPaymentSplit is called.
    receipts::PaymentMoney m;
    m.amount = plainNumber(payment.value(QStringLiteral("amount_paid")));
    m.purchase = parseAmount(contract.value(QStringLiteral("sale_price")));
    m.selling = parseAmount(contract.value(QStringLiteral("total_with_interest")));
    m.rate = parseAmount(contract.value(QStringLiteral("interest_rate")));
    const receipts::PaymentSplit split = receipts::cardPaymentSplit(m);

    DelegatePaymentCardTexts t;
    t.customer = textOr(payment.embedded(QStringLiteral("customers")).value(QStringLiteral("cust_name")),
                        QStringLiteral("غير معروف"));
    t.amount = money(m.amount);
    const std::optional<QDateTime> day = momentOf(payment.value(QStringLiteral("payment_date")));
    t.paymentDay = day ? QLocale::c().toString(day->date(), QStringLiteral("yyyy-MM-dd")) : QString();
    // Left empty without an item, so that each card form can choose its own mark.
    t.item = textOr(contract.value(QStringLiteral("item_type")), QString());
    // The rate shown is read separately from the one used in the split above, by plainNumber and
    // not by parseAmount.
    t.rate = plainNumber(contract.value(QStringLiteral("interest_rate")));
    // The raw numbers are kept beside the texts, so a caller need not parse the formatted money
    // again.
    t.profitValue = split.profit;
    t.capitalValue = split.capital;
    t.profit = money(split.profit);
    t.capital = money(split.capital);
    t.notes = textOr(payment.value(QStringLiteral("notes")), QStringLiteral("لا توجد ملاحظات"));
    t.guarantor = textOr(payment.value(QStringLiteral("sponsor_name")), QStringLiteral("لا يوجد كفيل"));
    t.delegate = textOr(payment.embedded(QStringLiteral("delegates")).value(QStringLiteral("username")),
                        QStringLiteral("لا يوجد مندوب"));
    t.group = textOr(payment.embedded(QStringLiteral("groups")).value(QStringLiteral("group_name")),
                     QStringLiteral("لا توجد مجموعة"));
    t.entryTime = storedTimeText(payment.value(QStringLiteral("created_at")));
    return t;
}

// A rate of 2.5 becomes "2.50 ٪".
QString narrowRateText(double rate)
{
    return QString::number(rate, 'f', 2) + QStringLiteral(" ٪");
}

// A rate of 2.5 becomes "2.5%", with the Latin sign and no space.
QString wideRateText(double rate)
{
    return QString::number(rate, 'f', 1) + QLatin1Char('%');
}

} // namespace velto::delegates
