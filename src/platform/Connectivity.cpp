/*
 * Passes reachability and name lookups on to the network module, which is fetched on demand.
 * Reading the state or subscribing to stateChanged starts the watch; a lookup alone does not.
 */
#include "platform/Connectivity.h"

#include "platform/NetworkModule.h"

#include <QMetaMethod>

namespace velto {

DesktopConnectivity::DesktopConnectivity(QObject* parent) : Connectivity(parent) {}

void DesktopConnectivity::loadBackend() const
{
    if (m_loadTried)
        return;
    // Set before the attempt, so the watch is registered at most once and a failed load is not
    // followed by another try here.
    m_loadTried = true;
    net::Network* network = net::loadNetwork();
    if (!network)
        return;
    auto* self = const_cast<DesktopConnectivity*>(this);
    network->watchReachability(self, [self](NetworkState state) { Q_EMIT self->stateChanged(state); });
}

void DesktopConnectivity::connectNotify(const QMetaMethod& signal)
{
    // Connecting to any other signal leaves the backend unloaded.
    if (signal == QMetaMethod::fromSignal(&Connectivity::stateChanged))
        loadBackend();
}

NetworkState DesktopConnectivity::state() const
{
    loadBackend();
    const net::Network* network = net::loadNetwork();
    return network ? network->reachability() : NetworkState::Unknown;
}

QCoro::Task<QStringList> DesktopConnectivity::lookupHost(QString host, int limitMs)
{
    net::Network* network = net::loadNetwork();
    if (!network)
        co_return QStringList{};
    co_return co_await network->lookupHost(std::move(host), limitMs);
}

} // namespace velto
