/*
 * Turns stored values into moments and tests them against a range of days, and shortens names for
 * cards. A row's start date passes through momentOf first, so a value that can't be read falls out
 * of the range instead of raising an error.
 */
#include "delegates/DelegateFilters.h"

#include <QDate>

namespace velto::delegates {

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

} // namespace

QDateTime previousDay(const QDateTime& moment)
{
    // Added to the moment's own time line: a UTC moment stays UTC, a local one local.
    return moment.addMSecs(-kDayMs);
}

std::optional<QDateTime> momentOf(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QDate) {
        const QDate day = value.toDate();
        return day.isValid() ? std::optional<QDateTime>(day.startOfDay()) : std::nullopt;
    }
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime at = value.toDateTime();
        return at.isValid() ? std::optional<QDateTime>(at) : std::nullopt;
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Ten characters are taken as a plain day, and a text of that length that is no date yields
    // nothing rather than being tried as a timestamp.
    if (text.size() == 10) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        return day.isValid() ? std::optional<QDateTime>(day.startOfDay()) : std::nullopt;
    }
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    // A timestamp of 22:00 UTC becomes 01:00 of the next day in a zone three hours ahead, so it
    // counts for the local day.
    if (at.timeSpec() != Qt::LocalTime)
        at = at.toLocalTime();
    return at;
}

// For a range of 1 to 3 May at midnight, the exclusive bounds are 30 April and 4 May at midnight.
// Plain days from 1 to 3 May pass, while 30 April and 4 May don't.
bool inMomentRange(const QDateTime& moment, const QDateTime& from, const QDateTime& to)
{
    return moment > previousDay(from) && moment < to.addMSecs(kDayMs);
}

bool inDateRange(const RowMap& row, const QDateTime& from, const QDateTime& to)
{
    const std::optional<QDateTime> start = momentOf(row.value(QStringLiteral("start_date")));
    return start && inMomentRange(*start, from, to);
}

QString shortCardName(const QString& name, int length)
{
    if (name.size() <= length)
        return name;
    // The dots come on top of the limit: with 25, a name of 26 characters becomes 28 and one of 25
    // stays whole.
    return name.left(length) + QStringLiteral("...");
}

} // namespace velto::delegates
