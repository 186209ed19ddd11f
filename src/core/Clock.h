#pragma once

#include <QDate>
#include <QDateTime>

namespace velto {

// Every "now" and "today" of the application comes from here, so tests can fix the date.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0; // local time
    // The same moment in UTC: for stored times and durations, which need no time zone.
    virtual QDateTime nowUtc() const { return now().toUTC(); }
    QDate today() const { return now().date(); }
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
};

} // namespace velto
