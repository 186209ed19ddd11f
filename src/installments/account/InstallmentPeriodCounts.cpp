/*
 * Turns a contract's amounts into numbers of periods and picks the Arabic words to show with them.
 * Both count functions read the same row columns and share setWords(), but one rounds up for an
 * estimate and the other rounds down and subtracts the payments made.
 */
#include "installments/account/InstallmentPeriodCounts.h"

#include "installments/account/ContractPayments.h"

#include <cmath>

namespace velto::installments {

namespace {

// Any type other than daily or weekly, an empty one included, gets the monthly words.
void setWords(PeriodCounts& counts, const QString& type)
{
    if (type == QLatin1String("daily")) {
        counts.paymentLabel = QStringLiteral("القسط اليومي");
        counts.totalLabel = QStringLiteral("عدد الأيام الكلي");
        counts.remainingLabel = QStringLiteral("الأيام المتبقية");
        counts.word = QStringLiteral("يوم تقريباً");
    } else if (type == QLatin1String("weekly")) {
        counts.paymentLabel = QStringLiteral("القسط الأسبوعي");
        counts.totalLabel = QStringLiteral("عدد الأسابيع الكلي");
        counts.remainingLabel = QStringLiteral("الأسابيع المتبقية");
        counts.word = QStringLiteral(" أسبوع تقريباً");
    } else {
        counts.paymentLabel = QStringLiteral("القسط الشهري");
        counts.totalLabel = QStringLiteral("عدد الأشهر الكلي");
        counts.remainingLabel = QStringLiteral("الأشهر المتبقية");
        counts.word = QStringLiteral("شهر تقريباً");
    }
}

} // namespace

PeriodCounts installmentPeriodCounts(const RowMap& row, const QString& currentType)
{
    const double total = storedAmount(row.value(QStringLiteral("total_with_interest")));
    const double remaining = storedAmount(row.value(QStringLiteral("remaining_amount")));
    const double payment = storedAmount(row.value(QStringLiteral("monthly_payment")));
    QString type = currentType;
    if (type.isEmpty())
        type = row.text(QStringLiteral("installment_type"));
    PeriodCounts counts;
    setWords(counts, type);
    // A payment of 0 would divide by zero, so both counts then stay 0. Otherwise a part period
    // counts as one: total 1000, remaining 700 and payment 300 give 4 and 3.
    if (payment > 0) {
        counts.total = qint64(std::ceil(total / payment));
        counts.remaining = qint64(std::ceil(remaining / payment));
    }
    return counts;
}

PeriodCounts readOnlyMonthCounts(const RowMap& row, qsizetype paymentCount)
{
    const double total = storedAmount(row.value(QStringLiteral("total_with_interest")));
    const double payment = storedAmount(row.value(QStringLiteral("monthly_payment")));
    PeriodCounts counts;
    setWords(counts, QStringLiteral("monthly"));
    // Replaces the "approximately" wording that setWords() chose, as these are whole months.
    counts.word = QStringLiteral("شهر");
    if (payment > 0)
        counts.total = qint64(std::floor(total / payment));
    // Payments are counted, not summed: total 1000 at 300 a month gives 3 months, so 2 payments
    // leave 1 and 5 payments leave 0, not -2.
    counts.remaining = std::max<qint64>(0, counts.total - paymentCount);
    return counts;
}

QString installmentTypeName(const QString& type)
{
    if (type == QLatin1String("daily"))
        return QStringLiteral("يومي");
    if (type == QLatin1String("weekly"))
        return QStringLiteral("أسبوعي");
    if (type == QLatin1String("monthly"))
        return QStringLiteral("شهري");
    return type;
}

} // namespace velto::installments
