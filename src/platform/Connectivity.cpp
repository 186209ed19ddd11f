#include "platform/Connectivity.h"

#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QHostInfo>
#include <QMetaMethod>
#include <QNetworkInformation>
#include <QTimer>

namespace velto {

namespace {

NetworkState fromReachability(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
        return NetworkState::NoNetwork;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return NetworkState::Connected;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return NetworkState::Unknown;
}

} // namespace

// One lookup against its time limit: whichever comes first answers, once. A lookup still running
// at the limit is aborted, so a resolver that answers late changes nothing.
class HostLookup : public QObject
{
    Q_OBJECT
public:
    HostLookup(const QString& host, int limitMs, QObject* parent) : QObject(parent)
    {
        m_id = QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
            QStringList addresses;
            if (info.error() == QHostInfo::NoError)
                for (const QHostAddress& address : info.addresses())
                    addresses.append(address.toString());
            settle(addresses);
        });
        QTimer::singleShot(limitMs, this, [this] {
            QHostInfo::abortHostLookup(m_id);
            settle({});
        });
    }

Q_SIGNALS:
    void answered(const QStringList& addresses);

private:
    void settle(const QStringList& addresses)
    {
        if (m_settled)
            return;
        m_settled = true;
        // Answered from the event loop, after the waiting coroutine has subscribed.
        QMetaObject::invokeMethod(
            this, [this, addresses] { Q_EMIT answered(addresses); }, Qt::QueuedConnection);
    }

    int m_id = -1;
    bool m_settled = false;
};

DesktopConnectivity::DesktopConnectivity(QObject* parent) : Connectivity(parent) {}

void DesktopConnectivity::loadBackend() const
{
    if (m_loadTried)
        return;
    m_loadTried = true;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    auto* self = const_cast<DesktopConnectivity*>(this);
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, self,
            [self](QNetworkInformation::Reachability reachability) {
                Q_EMIT self->stateChanged(fromReachability(reachability));
            });
}

void DesktopConnectivity::connectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&Connectivity::stateChanged))
        loadBackend();
}

NetworkState DesktopConnectivity::state() const
{
    loadBackend();
    const QNetworkInformation* info = QNetworkInformation::instance();
    return info ? fromReachability(info->reachability()) : NetworkState::Unknown;
}

QCoro::Task<QStringList> DesktopConnectivity::lookupHost(QString host, int limitMs)
{
    auto* lookup = new HostLookup(host, limitMs, this);
    const QStringList addresses = co_await qCoro(lookup, &HostLookup::answered);
    lookup->deleteLater();
    co_return addresses;
}

} // namespace velto

#include "Connectivity.moc"
