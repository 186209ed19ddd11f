#pragma once

#include "core/RowMap.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

// The date rules of the delegates' lists: the range tests that must keep their first and last
// day, and how a row value becomes a moment.
namespace velto::delegates {

// The same moment exactly 24 hours earlier, of the same kind (local or UTC): the exclusive lower
// bound of a range that must include its first day.
QDateTime previousDay(const QDateTime& moment);

// A row value as a moment: a date value at its local midnight, a "yyyy-MM-dd" text the same, a
// timestamp as it is (one with a zone in local time); none when missing or unreadable.
std::optional<QDateTime> momentOf(const QVariant& value);

// `moment` lies strictly after the day before `from` and strictly before 24 hours after `to`: with
// ends at local midnights every moment from the first through the last day passes.
bool inMomentRange(const QDateTime& moment, const QDateTime& from, const QDateTime& to);

// The contract's `start_date` lies in the range; a missing or unreadable one does not.
bool inDateRange(const RowMap& row, const QDateTime& from, const QDateTime& to);

// A name on a card: longer than `length` characters, its first `length` and "...".
QString shortCardName(const QString& name, int length = 25);

} // namespace velto::delegates
