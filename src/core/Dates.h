#pragma once

#include <QDateTime>
#include <QVariant>

#include <optional>

namespace velto {

class Clock;

// A date from a row value: a date value is used as it is, a text is parsed ("yyyy-MM-dd", ISO
// date-time with or without zone), anything else, or a text that does not parse, gives now.
QDateTime _safeParseDate(const QVariant& value, const Clock& clock);

// "yyyy-MM-dd" of a calendar day.
QString isoDate(const QDate& date);

// A text of the form "yyyy-MM-dd", the stored form of every day, read by hand as the day it
// names (invalid for a day no calendar has, such as 2025-02-30); nothing for a text of any other
// form, which the caller reads its own way. Long lists read one for each of their rows.
std::optional<QDate> storedDay(QStringView text);

} // namespace velto
