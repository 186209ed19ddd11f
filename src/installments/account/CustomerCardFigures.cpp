/*
 * Turns a contract row and the current moment into the numbers and Arabic texts of a customer's
 * contract card. customerCardFigures() works out the totals and lateness once, and
 * customerCardDetailLines() formats those results beside further columns of the same row. The
 * functions hold no state, and every amount goes through decimalOf(), so an unreadable column
 * counts as 0 instead of failing.
 */
#include "installments/account/CustomerCardFigures.h"

#include "core/Money.h"
#include "installments/InstallmentRow.h"

#include <cmath>

namespace velto::installments {

namespace {

const QString kDinars = QStringLiteral(" د.ع");
const QString kMonth = QStringLiteral(" شهر");

double decimalOf(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0;
}

QString figure(double value)
{
    return formatNumber(value, QStringLiteral("#,##0.##"), true);
}

// Only the test trims; text that has content is returned with its spaces.
QString orFallback(const QString& text, const QString& fallback)
{
    return text.trimmed().isEmpty() ? fallback : text;
}

} // namespace

CustomerCardFigures customerCardFigures(const RowMap& row, const QDateTime& now)
{
    CustomerCardFigures f;
    f.periodicAmount = decimalOf(row.value(QStringLiteral("monthly_payment")));
    f.totalAmount = decimalOf(row.value(QStringLiteral("total_with_interest")));
    f.openAmount = decimalOf(row.value(QStringLiteral("remaining_amount")));
    // A total of 1,000,000 at 150,000 a month is 6.67, truncated to 6. The guard avoids dividing
    // by zero when the payment is missing.
    f.totalMonths = f.periodicAmount > 0 ? qint64(std::trunc(f.totalAmount / f.periodicAmount)) : 0;
    // A missing or unreadable remaining amount was read as 0 and therefore also counts as
    // complete.
    f.isComplete = f.openAmount <= 0;
    const std::optional<QDateTime> due = dueDateOf(row);
    if (due) {
        // Days are compared, not times, so a contract due today is already flagged although its
        // overdueMonths is still 0.
        f.isDueOrLate = !f.isComplete && due->date() <= now.date();
        f.overdueMonths = overdueMonthsOf(*due, now, f.openAmount);
    }
    // Three months late at 150,000 gives 450,000. Without a periodic payment the amount keeps its
    // default of 0.
    if (f.overdueMonths > 0 && f.periodicAmount > 0)
        f.overdueAmount = f.overdueMonths * f.periodicAmount;
    return f;
}

int monthsBetween(const QDateTime& from, const QDateTime& to)
{
    if (!(to > from))
        return 0;
    const QDate a = from.date();
    const QDate b = to.date();
    // The year difference carries the sum across a year's end: 15 November 2023 to 15 February
    // 2024 is 12 + (2 - 11) = 3.
    int months = (b.year() - a.year()) * 12 + (b.month() - a.month());
    // The last month counts only once its day is reached: 31 January to 28 February starts as 1
    // and drops to 0.
    if (b.day() < a.day())
        --months;
    return qMax(0, months);
}

int overdueMonthsOf(const QDateTime& base, const QDateTime& now, double remaining)
{
    return remaining > 0 ? monthsBetween(base, now) : 0;
}

QString dueDateText(const QVariant& value)
{
    if (value.isNull() || value.toString().isEmpty())
        return QStringLiteral("غير محدد");
    // Read the way every list of contracts reads a due date.
    RowMap row;
    row.insert(QStringLiteral("due_date"), value);
    const std::optional<DueMoment> due = dueMomentOf(row);
    if (!due)
        return QStringLiteral("تاريخ غير صالح");
    return due->date.toString(QStringLiteral("dd-MM-yyyy"));
}

QString requiredAmountText(const RowMap& row)
{
    return QStringLiteral("المطلوب: ") +
           formatNumber(decimalOf(row.value(QStringLiteral("monthly_payment"))), QStringLiteral("#,##0"),
                        true) +
           kDinars;
}

QList<InstallmentDetailLine> customerCardDetailLines(const RowMap& row, const CustomerCardFigures& figures)
{
    const QString group = row.embedded(QStringLiteral("groups")).text(QStringLiteral("group_name"));
    QList<InstallmentDetailLine> lines{
        {QStringLiteral("الكفيل"),
         orFallback(row.text(QStringLiteral("sponsor_name")), QStringLiteral("لا يوجد كفيل"))},
        {QStringLiteral("المجموعة"), group.isEmpty() ? QStringLiteral("بدون مجموعة") : group},
        {QStringLiteral("الملاحظات"),
         orFallback(row.text(QStringLiteral("notes")), QStringLiteral("لا توجد ملاحظات"))},
        {QString(), QString()},
        {QStringLiteral("سعر الشراء"), figure(decimalOf(row.value(QStringLiteral("sale_price")))) + kDinars},
        {QStringLiteral("نسبة الفائدة"),
         figure(decimalOf(row.value(QStringLiteral("interest_rate")))) + QStringLiteral("%")},
        {QStringLiteral("المبلغ مع الفائدة"), figure(figures.totalAmount) + kDinars},
        {QStringLiteral("عدد الأشهر الكلي"), QString::number(figures.totalMonths) + kMonth},
        {QStringLiteral("المبلغ المتبقي"), figure(figures.openAmount) + kDinars},
    };
    // With 3 months at 150,000 the last line reads "(3 × 150,000) = 450,000" and the currency. The
    // pair with an empty label separates these lines from the ones above.
    if (figures.overdueMonths > 0) {
        const QString months = QString::number(figures.overdueMonths);
        lines.append({QString(), QString()});
        lines.append({QStringLiteral("الأشهر المتأخرة"), months + kMonth});
        lines.append({QStringLiteral("المبلغ المستحق"),
                      QStringLiteral("(") + months + QStringLiteral(" × ") + figure(figures.periodicAmount) +
                          QStringLiteral(") = ") + figure(figures.overdueAmount) + kDinars});
    }
    return lines;
}

qint64 remainingMonths(qint64 totalMonths, qsizetype paymentCount)
{
    // Twelve payments on a ten-month contract give 0 rather than -2. The explicit type is needed
    // because the literal and the difference have different integer types.
    return qMax<qint64>(0, totalMonths - paymentCount);
}

QString paymentAmountText(const QVariant& value)
{
    return figure(decimalOf(value)) + kDinars;
}

bool itemMatches(const RowMap& row, const QString& itemQuery)
{
    // Only the row's side is lower-cased here, so a query containing capitals would match nothing.
    return itemQuery.isEmpty() || row.text(QStringLiteral("item_type")).toLower().contains(itemQuery);
}

// Keeps a plus only when it comes first, then the digits 0 to 9: "+12 (3) 45" becomes
// "tel:+12345". Digits of other scripts are dropped as well.
QString phoneCallLink(const QString& phone)
{
    const QString stored = phone.trimmed();
    QString number = stored.startsWith(u'+') ? QStringLiteral("+") : QString();
    for (const QChar c : stored) {
        if (c >= u'0' && c <= u'9')
            number.append(c);
    }
    // A lone plus is not a number, so it gives no link either.
    if (number.isEmpty() || number == QLatin1String("+"))
        return QString();
    return QStringLiteral("tel:") + number;
}

} // namespace velto::installments
