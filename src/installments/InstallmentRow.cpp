#include "installments/InstallmentRow.h"

namespace velto::installments {

namespace {

const QString kRemaining = QStringLiteral("remaining_amount");
const QString kMonthly = QStringLiteral("monthly_payment");
const QString kDueDate = QStringLiteral("due_date");
const QString kStartDate = QStringLiteral("start_date");
const QString kType = QStringLiteral("installment_type");
const QString kCustomers = QStringLiteral("customers");
const QString kCustomerName = QStringLiteral("cust_name");
const QString kGroups = QStringLiteral("groups");
const QString kGroupName = QStringLiteral("group_name");

constexpr qint64 kMsPerDay = 24 * 60 * 60 * 1000;

// The rows of one load share their column list, and a list of 100,000 contracts is read again on
// every redraw: a reader finds its column's position once per column list instead of by name on
// every row. The cache holds the list it measured, so no other list can take its address.
class ColumnCache
{
public:
    explicit ColumnCache(const QString& name) : m_name(name) {}

    // The row's value of the column, or null when the row has no such column.
    const QVariant* find(const RowMap& row)
    {
        if (row.columns() != m_columns) {
            m_columns = row.columns();
            m_index = m_columns ? m_columns->indexOf(m_name) : -1;
        }
        return m_index >= 0 ? &row.valueAt(m_index) : nullptr;
    }

private:
    QString m_name;
    std::shared_ptr<const RowColumns> m_columns;
    int m_index = -1;
};

// The row's value of a column, by the cached position.
const QVariant& columnOf(const RowMap& row, ColumnCache& cache)
{
    static const QVariant none;
    const QVariant* value = cache.find(row);
    return value ? *value : none;
}

thread_local ColumnCache remainingColumn(kRemaining);
thread_local ColumnCache monthlyColumn(kMonthly);
thread_local ColumnCache dueColumn(kDueDate);
thread_local ColumnCache startColumn(kStartDate);
thread_local ColumnCache typeColumn(kType);
thread_local ColumnCache customersColumn(kCustomers);
thread_local ColumnCache customerNameColumn(kCustomerName);

// The embedded to-one row without a copy when it is stored as a row; otherwise a converted copy
// kept in `holder`.
const RowMap& embeddedOf(const RowMap& row, const QVariant& value, const QString& key, RowMap& holder)
{
    if (value.metaType() == QMetaType::fromType<RowMap>())
        return *static_cast<const RowMap*>(value.constData());
    holder = row.embedded(key);
    return holder;
}

// A stored amount is a number; one written as text is read as the decimal it spells.
double decimalOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Float:
        return value.toDouble();
    default:
        break;
    }
    if (value.isNull())
        return 0;
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    return ok ? number : 0;
}

int digitsAt(const QString& text, int from, int count)
{
    int number = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + (c - u'0');
    }
    return number;
}

// The store gives dates as "yyyy-MM-dd"; those are read by hand, since a list of 100,000 contracts
// reads them on every rebuild. Anything longer goes through the ISO reader.
std::optional<DueMoment> momentOf(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    if (value.metaType().id() == QMetaType::QDate) {
        const QDate date = value.toDate();
        return date.isValid() ? std::optional(DueMoment{date, 0}) : std::nullopt;
    }
    const QString text = value.toString();
    if (text.size() == 10 && text.at(4) == u'-' && text.at(7) == u'-') {
        const QDate date(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
        if (date.isValid())
            return DueMoment{date, 0};
        return std::nullopt;
    }
    if (text.size() < 10)
        return std::nullopt;
    QString iso = text;
    if (iso.size() > 10 && iso.at(10) == u' ')
        iso[10] = u'T';
    QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    if (moment.timeSpec() != Qt::LocalTime)
        moment = moment.toLocalTime();
    return DueMoment{moment.date(), moment.time().msecsSinceStartOfDay()};
}

} // namespace

double remainingOf(const RowMap& row)
{
    return decimalOf(columnOf(row, remainingColumn));
}

bool isOpen(const RowMap& row)
{
    return remainingOf(row) > 0;
}

double monthlyPaymentOf(const RowMap& row)
{
    return decimalOf(columnOf(row, monthlyColumn));
}

std::optional<DueMoment> dueMomentOf(const RowMap& row)
{
    return momentOf(columnOf(row, dueColumn));
}

std::optional<QDateTime> dueDateOf(const RowMap& row)
{
    const std::optional<DueMoment> due = dueMomentOf(row);
    if (!due)
        return std::nullopt;
    return QDateTime(due->date, QTime::fromMSecsSinceStartOfDay(due->msOfDay));
}

std::optional<int> daysUntilDue(const RowMap& row, const QDate& today)
{
    const std::optional<DueMoment> due = dueMomentOf(row);
    if (!due)
        return std::nullopt;
    const qint64 ms = today.daysTo(due->date) * kMsPerDay + due->msOfDay;
    return int(ms / kMsPerDay); // C++ division truncates toward zero
}

std::optional<QDate> startDayOf(const RowMap& row)
{
    const std::optional<DueMoment> start = momentOf(columnOf(row, startColumn));
    if (!start)
        return std::nullopt;
    return start->date;
}

QString installmentTypeOf(const RowMap& row)
{
    const QVariant& type = columnOf(row, typeColumn);
    if (type.isNull())
        return QString();
    return type.toString().trimmed().toLower();
}

std::optional<QString> customerNameOf(const RowMap& row)
{
    RowMap holder;
    const RowMap& customer = embeddedOf(row, columnOf(row, customersColumn), kCustomers, holder);
    const QVariant& name = columnOf(customer, customerNameColumn);
    if (name.isNull())
        return std::nullopt;
    return name.toString();
}

std::optional<QString> groupNameOf(const RowMap& row)
{
    const QVariant name = row.embedded(kGroups).value(kGroupName);
    if (name.isNull())
        return std::nullopt;
    return name.toString();
}

} // namespace velto::installments
