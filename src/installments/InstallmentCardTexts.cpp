/*
 * Turns one contract row into the Arabic texts and states that the cards, the details panel and
 * the delete dialog show. The functions keep nothing between calls, so their order is free.
 * Whether a contract is open and when it is due come from `isOpen` and `dueMomentOf`, the same
 * readers the filters use, so a chip and a filter judge a row alike. Amounts pass through
 * `numberOf` before they are formatted or divided, and missing texts are replaced by a fixed
 * wording.
 */
#include "installments/InstallmentCardTexts.h"

#include "core/Money.h"
#include "installments/InstallmentRow.h"

#include <cmath>
#include <optional>

namespace velto::installments {

namespace {

const QString kUnknown = QStringLiteral("غير معروف");
const QString kUnset = QStringLiteral("غير محدد");
const QString kDinars = QStringLiteral(" د.ع");

// A number stored as a number, or one written as text with "," between groups.
double numberOf(const QVariant& value)
{
    // Stored numbers skip the text parser, which keeps them from a round trip through a string. An
    // invalid value reaches `parseAmount` as an empty string.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return parseAmount(value.toString());
    }
}

// Only an empty text gives way to the fallback. One made of blanks is kept, so a caller that
// counts blanks as missing has to trim for its own test, as the guarantor line does.
QString orFallback(const QString& text, const QString& fallback)
{
    return text.isEmpty() ? fallback : text;
}

} // namespace

InstallmentTypeLabel installmentTypeLabel(const QVariant& installmentType)
{
    const QString type =
        installmentType.isNull() ? QString() : installmentType.toString().trimmed().toLower();
    if (type.isEmpty() || type == QLatin1String("null"))
        return {kUnset, InstallmentPeriod::Unknown};
    if (type == QLatin1String("daily"))
        return {QStringLiteral("يومي"), InstallmentPeriod::Daily};
    if (type == QLatin1String("weekly"))
        return {QStringLiteral("أسبوعي"), InstallmentPeriod::Weekly};
    return {QStringLiteral("شهري"), InstallmentPeriod::Monthly};
}

InstallmentDueStatus installmentDueStatus(const RowMap& row, const QDate& today)
{
    // Tested before the date, so a paid contract whose due day has passed is not called late. A
    // missing or unreadable remaining amount reads as 0 and ends here too.
    if (!isOpen(row))
        return {QStringLiteral("مكتمل"), DueState::Finished, 0};
    const std::optional<DueMoment> due = dueMomentOf(row);
    if (!due)
        return {kUnset, DueState::NoDueDate, 0};
    const int days = int(today.daysTo(due->date));
    if (days == 0)
        return {QStringLiteral("مستحق اليوم"), DueState::DueToday, 0};
    // The text drops the sign but `days` keeps it: due on the 7th and seen on the 10th gives
    // "متأخر 3 يوم" with `days` = -3.
    if (days < 0)
        return {QStringLiteral("متأخر ") + QString::number(-days) + QStringLiteral(" يوم"), DueState::Late,
                days};
    return {QStringLiteral("تبقى ") + QString::number(days) + QStringLiteral(" يوم"), DueState::Ahead, days};
}

qint64 installmentMonthsCount(const RowMap& row)
{
    const double total = numberOf(row.value(QStringLiteral("total_with_interest")));
    const double periodic = numberOf(row.value(QStringLiteral("monthly_payment")));
    // The negated comparison also catches NaN, for which `periodic <= 0` would be false.
    if (!(periodic > 0))
        return 0;
    // A last, partial period is not counted: 1,000,000 over 300,000 is 3.33 and gives 3.
    return qint64(std::trunc(total / periodic));
}

QString installmentAmountText(const QVariant& value)
{
    return formatAmount(numberOf(value)) + kDinars;
}

QList<InstallmentDetailLine> installmentDetailLines(const RowMap& row)
{
    const QString group = row.embedded(QStringLiteral("groups")).text(QStringLiteral("group_name"));
    const QString sponsor = row.text(QStringLiteral("sponsor_name")).trimmed();
    // The panel fills its prepared grid lines by index, so the order here is the order on screen.
    // An eighth entry would not appear unless `kLines` in the panel grows with it.
    return {
        {QStringLiteral(" المجموعة :"), orFallback(group, QStringLiteral("لا توجد مجموعة"))},
        {QStringLiteral("الكفيل :"),
         sponsor.isEmpty() ? QStringLiteral("لا يوجد كفيل") : row.text(QStringLiteral("sponsor_name"))},
        {QStringLiteral("تاريخ البدء :"), orFallback(row.text(QStringLiteral("start_date")), kUnknown)},
        {QStringLiteral("تاريخ الاستحقاق :"), orFallback(row.text(QStringLiteral("due_date")), kUnset)},
        {QStringLiteral("سعر الشراء :"), installmentAmountText(row.value(QStringLiteral("sale_price")))},
        {QStringLiteral("نسبة الفائدة :"),
         orFallback(row.text(QStringLiteral("interest_rate")), QStringLiteral("0")) + QStringLiteral("%")},
        {QStringLiteral("عدد الأشهر الكلي :"),
         QString::number(installmentMonthsCount(row)) + QStringLiteral(" شهر")},
    };
}

QString installmentCustomerName(const RowMap& row)
{
    return orFallback(row.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")), kUnknown);
}

QString installmentItemText(const RowMap& row)
{
    return orFallback(row.text(QStringLiteral("item_type")), kUnknown);
}

QString installmentNotesText(const RowMap& row)
{
    // Trimming only decides whether there is anything to show; the notes themselves keep their
    // spaces and line breaks. The empty result is what hides the notes column in the panel.
    const QString notes = row.text(QStringLiteral("notes"));
    return notes.trimmed().isEmpty() ? QString() : notes;
}

} // namespace velto::installments
