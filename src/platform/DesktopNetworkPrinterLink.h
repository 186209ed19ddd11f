#pragma once

#include "platform/NetworkPrinterLink.h"

namespace velto {

// Raw TCP from the interface thread without blocking it: the socket's signals wake the send
// between its steps. The connect time-out is the caller's; writing the bytes out and closing get
// the same time each.
class DesktopNetworkPrinterLink : public NetworkPrinterLink
{
public:
    QCoro::Task<Status> sendRaw(QString host, int port, QByteArray bytes,
                                std::chrono::milliseconds connectTimeout) override;
};

} // namespace velto
