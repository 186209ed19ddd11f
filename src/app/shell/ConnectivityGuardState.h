#pragma once

#include "platform/Connectivity.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace velto::app {

// The offline dialog's logic: it asks to close once a probe succeeds, after the system reports a
// network again or after "إعادة المحاولة". Several probes may run at once; each asks only while
// the dialog is still the topmost overlay, and the dialog asks once.
class ConnectivityGuardState : public QObject
{
    Q_OBJECT
public:
    // `isTopmost` tells whether the dialog is still the topmost overlay of the window.
    ConnectivityGuardState(Connectivity* connectivity, QString probeHost, std::function<bool()> isTopmost,
                           QObject* parent = nullptr);

    // "إعادة المحاولة": still offline, nothing happens.
    QCoro::Task<void> retry();
    bool closeRequested() const { return m_closeRequested; }

Q_SIGNALS:
    void closeNow();

private:
    void networkChanged(NetworkState state);
    QCoro::Task<void> probeAndClose();

    Connectivity* m_connectivity;
    QString m_probeHost;
    std::function<bool()> m_isTopmost;
    bool m_closeRequested = false;
};

} // namespace velto::app
