#pragma once

#include "platform/NetworkState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

namespace velto {

// The network connection as the system reports it, with its changes, and the name lookup that
// tells whether the internet answers.
class Connectivity : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual NetworkState state() const = 0;
    // The addresses of `host` (any family) as text. Empty when the lookup fails or has not
    // answered within `limitMs`; a late answer is dropped.
    virtual QCoro::Task<QStringList> lookupHost(QString host, int limitMs) = 0;

Q_SIGNALS:
    void stateChanged(velto::NetworkState state);
};

// The system's network information where it offers a backend (on Linux the network manager's),
// and the system resolver for the lookup. Without a backend the state stays Unknown and only the
// lookup tells. The backend is loaded when first asked for (the state, or a subscriber to its
// changes), so its plugin does not delay the first window of the application.
class DesktopConnectivity : public Connectivity
{
    Q_OBJECT
public:
    explicit DesktopConnectivity(QObject* parent = nullptr);

    NetworkState state() const override;
    QCoro::Task<QStringList> lookupHost(QString host, int limitMs) override;

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    void loadBackend() const;

    mutable bool m_loadTried = false;
};

} // namespace velto
