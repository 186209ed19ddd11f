/*
 * Reads the money of a payment and its contract into plain doubles and splits the amount paid into
 * profit and capital, by one rule for the card and another for the sums. Both work out the profit
 * first and leave the rest as capital, so for a positive amount the two parts add up to it. They
 * part ways when the selling price is known but not above the cost: the card then gives no profit,
 * while the sums turn to the rate.
 */
#include "receipts/PaymentSplit.h"

#include "core/Money.h"
#include "core/VariantTypes.h"

#include <algorithm>

namespace velto::receipts {

namespace {

const QString kContract = QStringLiteral("installments");

double amountOf(const RowMap& row, const QString& key)
{
    return storedAmount(row.value(key));
}

double clamped(double value, double amount)
{
    // A negative amount leaves no room between 0 and itself: its card shows 0 for both parts.
    return std::clamp(value, 0.0, std::max(amount, 0.0));
}

} // namespace

double storedAmount(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    // A whole number reads as itself without a round trip through its text.
    if (isIntegral(value))
        return value.toDouble();
    return parseAmount(value.toString());
}

PaymentMoney PaymentMoney::of(const RowMap& payment)
{
    // The contract part comes back with an amount of 0, so the amount is filled in afterwards.
    PaymentMoney money = ofContract(payment.embedded(kContract));
    money.amount = amountOf(payment, QStringLiteral("amount_paid"));
    return money;
}

PaymentMoney PaymentMoney::ofContract(const RowMap& contract)
{
    PaymentMoney money;
    money.purchase = amountOf(contract, QStringLiteral("sale_price"));
    money.selling = amountOf(contract, QStringLiteral("total_with_interest"));
    money.rate = amountOf(contract, QStringLiteral("interest_rate"));
    return money;
}

PaymentSplit cardPaymentSplit(const PaymentMoney& m)
{
    // Cost 100000 and selling 125000 make a contract profit of 25000; a payment of 25000 is a
    // fifth of the price and carries 5000 profit and 20000 capital.
    double contractProfit =
        (m.selling > 0 && m.purchase > 0) ? m.selling - m.purchase : m.purchase * (m.rate / 100);
    contractProfit = std::max(contractProfit, 0.0);
    const double profit = m.selling > 0 ? clamped(contractProfit * (m.amount / m.selling), m.amount)
                                        : std::min(m.amount, contractProfit);
    PaymentSplit split;
    // Without a selling price a negative amount comes through std::min unchanged; this clamp
    // brings it to 0.
    split.profit = clamped(profit, m.amount);
    split.capital = clamped(m.amount - split.profit, m.amount);
    return split;
}

PaymentSplit summaryPaymentSplit(const PaymentMoney& m)
{
    double contractProfit = 0;
    if (m.purchase > 0 && m.selling > m.purchase)
        contractProfit = m.selling - m.purchase;
    else if (m.purchase > 0 && m.rate > 0)
        contractProfit = m.purchase * m.rate / 100;
    contractProfit = std::max(contractProfit, 0.0);
    double raw = 0;
    // Cost 100000, selling 90000 and rate 10 make a profit of 10000 spread over 110000, so a
    // payment of 11000 carries 1000. The second test keeps the divisor above 0.
    if (m.selling > m.purchase && m.selling > 0)
        raw = contractProfit * (m.amount / m.selling);
    else if (m.purchase + contractProfit > 0)
        raw = contractProfit * (m.amount / (m.purchase + contractProfit));
    PaymentSplit split;
    split.profit = clamped(raw, m.amount);
    split.capital = clamped(m.amount - split.profit, m.amount);
    return split;
}

double cardInterestRate(const RowMap& payment)
{
    const QVariant v = payment.embedded(kContract).value(QStringLiteral("interest_rate"));
    if (v.isNull() || !v.isValid())
        return 0;
    bool ok = false;
    const double rate = v.toString().toDouble(&ok);
    return ok ? rate : 0;
}

QString interestRateText(double rate)
{
    return QString::number(rate, 'f', 1) + QLatin1Char('%');
}

} // namespace velto::receipts
