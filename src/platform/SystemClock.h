#pragma once

#include "core/Clock.h"

namespace velto {

// The computer's own clock.
class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // Without the local time's conversion, which looks the time zone up in the system's files.
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
};

} // namespace velto
