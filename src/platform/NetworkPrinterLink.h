#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace velto {

// Raw bytes to a network receipt printer over TCP (port 9100 by convention).
class NetworkPrinterLink
{
public:
    virtual ~NetworkPrinterLink() = default;
    // Connects to `host` (an address or a name) within `connectTimeout`, writes every byte and
    // closes; fails with the socket's error text when the host refuses, stays silent or drops.
    virtual QCoro::Task<Status> sendRaw(QString host, int port, QByteArray bytes,
                                        std::chrono::milliseconds connectTimeout) = 0;
};

} // namespace velto
