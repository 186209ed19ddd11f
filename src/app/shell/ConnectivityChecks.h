#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QString>

#include <functional>

namespace velto {
class Connectivity;
}

namespace velto::app {

// The flags of the offline dialog and the one connectivity watch. The application keeps one set
// for the whole process (`processConnectivityFlags`), so they outlive every shell and a restart;
// tests give each case a set of its own.
struct ConnectivityFlags
{
    ConnectivityFlags() = default;
    ConnectivityFlags(const ConnectivityFlags&) = delete;
    ConnectivityFlags& operator=(const ConnectivityFlags&) = delete;
    ~ConnectivityFlags() { QObject::disconnect(watch); }

    bool startupOfflineDialogShowing = false; // the start-up check has the dialog open
    bool offlineDialogShowing = false;        // the watch has the dialog open
    QMetaObject::Connection watch;            // the one subscription to connectivity changes
    bool watching() const { return bool(watch); }
};

ConnectivityFlags& processConnectivityFlags();

// The longest the probe host's lookup may take; a later answer counts as offline.
inline constexpr int connectivityProbeLimitMs = 2000;

// False when the system reports no network, or when `probeHost` does not resolve to an address
// within the limit. A machine without the service has nothing to ask and counts as connected,
// so the merchant is never locked out for want of it.
QCoro::Task<bool> hasInternet(Connectivity* connectivity, QString probeHost);

// What the checks need of the shell they run for.
struct ConnectivityCheckContext
{
    Connectivity* connectivity = nullptr;
    QString probeHost;
    // Whether the shell is still shown.
    std::function<bool()> shown;
    // Opens the offline dialog over the shell; completes when the dialog has closed.
    std::function<QCoro::Task<void>()> openGuard;
};

// Probes once; offline, while the shell is still shown, it opens the dialog (unless a start-up
// check already has it open) and waits until it has closed.
QCoro::Task<void> checkConnectionAndShow(ConnectivityFlags& flags, ConnectivityCheckContext shell);

// From now on a report of no network opens the dialog, one at a time. Does nothing while a watch
// exists. The watch does not probe: only the loss of the network opens the dialog.
void watchConnectivity(ConnectivityFlags& flags, ConnectivityCheckContext shell);

// Cancels the watch and clears its dialog flag (the start-up check's flag stays).
void stopConnectivityWatch(ConnectivityFlags& flags);

} // namespace velto::app
