#pragma once

#include "core/Clock.h"

namespace velto {

// The computer's own clock.
class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace velto
