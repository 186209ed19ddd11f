#include "delegates/PaymentProfit.h"

#include "core/Money.h"

#include <algorithm>

namespace velto::delegates {

namespace {

// A number as it is; any other value by its digits, "." and "-".
double looseNumber(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return parseDecimal(value.toString());
    }
}

double within(double value, double amount)
{
    // A negative amount leaves no room between 0 and itself: both parts are 0.
    return std::clamp(value, 0.0, std::max(amount, 0.0));
}

} // namespace

double parseAmount(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    return velto::parseAmount(value.toString());
}

ProfitSplit splitPaymentProfit(const RowMap& payment)
{
    // The contract's values, or the row's own when it embeds no contract.
    const RowMap contract = payment.embedded(QStringLiteral("installments"));
    const RowMap& source = contract.isEmpty() ? payment : contract;
    const double a = looseNumber(payment.value(QStringLiteral("amount_paid")));
    const double s = looseNumber(source.value(QStringLiteral("sale_price")));
    double t = looseNumber(source.value(QStringLiteral("total_with_interest")));
    const double r = looseNumber(source.value(QStringLiteral("interest_rate")));

    if (t <= 0 && s > 0 && r > 0)
        t = s * (1 + r / 100);
    double contractProfit = (t > 0 && s > 0) ? t - s : s * r / 100;
    contractProfit = std::max(contractProfit, 0.0);

    double profit = 0;
    if (t > 0 && a > 0) {
        const double share = std::clamp(a / t, 0.0, 1.0);
        profit = within(contractProfit * share, a);
    } else if (s + contractProfit > 0) {
        profit = within(contractProfit * (a / (s + contractProfit)), a);
    }
    ProfitSplit split;
    split.paid = a;
    split.profit = profit;
    split.principal = within(a - profit, a);
    return split;
}

} // namespace velto::delegates
