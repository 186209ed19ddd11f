#pragma once

#include <QDateTime>
#include <QVariant>

namespace velto {

class Clock;

// A date from a row value: a date value is used as it is, a text is parsed ("yyyy-MM-dd", ISO
// date-time with or without zone), anything else, or a text that does not parse, gives now.
QDateTime _safeParseDate(const QVariant& value, const Clock& clock);

// "yyyy-MM-dd" of a calendar day.
QString isoDate(const QDate& date);

} // namespace velto
