/*
 * Checks the port, loads the network module and leaves the sending to it.
 */
#include "platform/DesktopNetworkPrinterLink.h"

#include "platform/NetworkModule.h"

namespace velto {

QCoro::Task<Status> DesktopNetworkPrinterLink::sendRaw(QString host, int port, QByteArray bytes,
                                                       std::chrono::milliseconds connectTimeout)
{
    // Comes before the load, so port 0 or 65536 is refused without needing the network module.
    if (port < 1 || port > 65535)
        co_return Error::of(QLatin1String("network_printer"), QStringLiteral("رقم المنفذ غير صالح"));
    QString why;
    net::Network* network = net::loadNetwork(&why);
    if (!network)
        co_return net::unavailable(QLatin1String("network_printer"), why);
    co_return co_await network->sendRaw(std::move(host), port, std::move(bytes), connectTimeout);
}

} // namespace velto
