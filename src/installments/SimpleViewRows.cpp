/*
 * Turns contract rows into what the simple view writes for its customers: rows gathered per
 * customer, and one text with a tone that sums up a customer's contracts. Nothing is kept between
 * calls, so each result depends on the rows passed in and, for the state line, on the day given as
 * today.
 */
#include "installments/SimpleViewRows.h"

#include "installments/InstallmentRow.h"

#include <QHash>

#include <optional>

namespace velto::installments {

namespace {

const QString kUnknownName = QStringLiteral("اسم غير معروف");

} // namespace

QString customerLineName(const RowMap& row)
{
    const std::optional<QString> name = customerNameOf(row);
    return name && !name->isEmpty() ? *name : kUnknownName;
}

QList<CustomerGroup> groupRowsByCustomer(const RowList& visibleRows)
{
    QList<CustomerGroup> out;
    // Holds positions in the result rather than pointers to its groups, because appending can move
    // the groups in memory.
    QHash<QString, qsizetype> indexOf;
    for (const RowMap& row : visibleRows) {
        const QString id = row.text(QStringLiteral("customer_id"));
        if (id.isEmpty())
            continue;
        const auto found = indexOf.constFind(id);
        if (found != indexOf.constEnd()) {
            out[*found].rows.append(row);
            continue;
        }
        // The size before the append is the index the new group is about to get, so this has to
        // come first. The group keeps the name taken from its first row.
        indexOf.insert(id, out.size());
        out.append(CustomerGroup{id, customerLineName(row), {row}});
    }
    return out;
}

CustomerStateLine customerStateLine(const RowList& rows, const QDate& today)
{
    int lateCount = 0;
    qint64 lateDays = 0;
    std::optional<qint64> fewestDays;
    for (const RowMap& row : rows) {
        if (remainingOf(row) <= 0)
            continue;
        const std::optional<DueMoment> due = dueMomentOf(row);
        if (!due)
            continue;
        // Calendar days, so that a contract due yesterday afternoon reads late, as the due-and-late
        // filter lists it, and a clock change inside the span moves no count.
        const qint64 days = today.daysTo(due->date);
        if (days < 0) {
            ++lateCount;
            // The difference is negative here, so subtracting it adds: -3 and -5 give 2 contracts
            // and 8 days.
            lateDays -= days;
        }
        // Late contracts lower this value too, but it is read only once no late contract was
        // found, when it cannot be negative.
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
