#include "installments/SimpleViewRows.h"

#include <QDateTime>
#include <QHash>

#include <optional>

namespace velto::installments {

namespace {

const QString kUnknownName = QStringLiteral("اسم غير معروف");

// Stand-ins for the window's row readers until they are shared.
double remainingOf(const RowMap& row)
{
    bool ok = false;
    const double value = row.value(QStringLiteral("remaining_amount")).toString().toDouble(&ok);
    return ok ? value : 0;
}

std::optional<QDate> dueDayOf(const RowMap& row)
{
    const QString text = row.text(QStringLiteral("due_date"));
    if (text.isEmpty())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime().date();
}

} // namespace

QString customerNameOf(const RowMap& row)
{
    const QString name = row.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name"));
    return name.isEmpty() ? kUnknownName : name;
}

SimpleViewRows groupRowsByCustomer(const QList<RowMap>& visibleRows)
{
    SimpleViewRows out;
    QHash<QString, qsizetype> indexOf;
    for (const RowMap& row : visibleRows) {
        out.remainingSum += remainingOf(row);
        ++out.contractCount;
        const QString id = row.text(QStringLiteral("customer_id"));
        if (id.isEmpty())
            continue;
        const auto found = indexOf.constFind(id);
        if (found != indexOf.constEnd()) {
            out.customers[*found].rows.append(row);
            continue;
        }
        indexOf.insert(id, out.customers.size());
        out.customers.append(CustomerGroup{id, customerNameOf(row), {row}});
    }
    return out;
}

CustomerStateLine customerStateLine(const QList<RowMap>& rows, const QDate& today)
{
    int lateCount = 0;
    qint64 lateDays = 0;
    std::optional<qint64> fewestDays;
    for (const RowMap& row : rows) {
        if (remainingOf(row) <= 0)
            continue;
        const std::optional<QDate> due = dueDayOf(row);
        if (!due)
            continue;
        // Calendar days, so that a contract due yesterday afternoon reads late, as the due-and-late
        // filter lists it, and a clock change inside the span moves no count.
        const qint64 days = today.daysTo(*due);
        if (days < 0) {
            ++lateCount;
            lateDays -= days;
        }
        if (!fewestDays || days < *fewestDays)
            fewestDays = days;
    }
    if (lateCount > 0)
        return {QStringLiteral("متأخر ") + QString::number(lateCount) + QStringLiteral(" فاتورة • ") +
                    QString::number(lateDays) + QStringLiteral(" يوم"),
                CustomerStateTone::Late};
    if (!fewestDays)
        return {QStringLiteral("لا توجد أقساط نشطة"), CustomerStateTone::NoActiveInstallment};
    if (*fewestDays == 0)
        return {QStringLiteral("مستحق اليوم"), CustomerStateTone::DueToday};
    return {QStringLiteral("تبقى ") + QString::number(*fewestDays) + QStringLiteral(" يوم"),
            CustomerStateTone::DaysLeft};
}

} // namespace velto::installments
