/*
 * Decides when the offline dialog opens, by a single probe at start-up or by a lasting watch on
 * network reports. Each path has its own flag in the shared ConnectivityFlags, raised before the
 * dialog opens and lowered after it closes, so neither path opens a second dialog of its own.
 */
#include "app/shell/ConnectivityChecks.h"

#include "platform/Connectivity.h"

namespace velto::app {

namespace {

// The opener is taken by value, so the callable outlives the wait; flags is a reference and must
// outlive the dialog.
QCoro::Task<void> showWatchDialog(ConnectivityFlags& flags, std::function<QCoro::Task<void>()> openGuard)
{
    flags.offlineDialogShowing = true;
    co_await openGuard();
    flags.offlineDialogShowing = false;
}

} // namespace

ConnectivityFlags& processConnectivityFlags()
{
    static ConnectivityFlags flags;
    return flags;
}

QCoro::Task<bool> hasInternet(Connectivity* connectivity, QString probeHost)
{
    if (!connectivity)
        co_return true;
    if (connectivity->state() == NetworkState::NoNetwork)
        co_return false;
    const QStringList addresses = co_await connectivity->lookupHost(probeHost, connectivityProbeLimitMs);
    // An answer whose first address is empty counts as offline, like no answer.
    co_return !addresses.isEmpty() && !addresses.first().isEmpty();
}

QCoro::Task<void> checkConnectionAndShow(ConnectivityFlags& flags, ConnectivityCheckContext shell)
{
    // Probing comes first, so the flag and shown() are read after the wait and describe the moment
    // of opening.
    const bool online = co_await hasInternet(shell.connectivity, shell.probeHost);
    // Only the check that opened the dialog clears its flag: a second check finding it open
    // must not let a third open another one.
    if (online || flags.startupOfflineDialogShowing || !shell.shown || !shell.shown() || !shell.openGuard)
        co_return;
    flags.startupOfflineDialogShowing = true;
    co_await shell.openGuard();
    flags.startupOfflineDialogShowing = false;
}

void watchConnectivity(ConnectivityFlags& flags, ConnectivityCheckContext shell)
{
    if (flags.watching() || !shell.connectivity || !shell.openGuard)
        return;
    ConnectivityFlags* watched = &flags;
    auto openGuard = shell.openGuard;
    flags.watch = QObject::connect(shell.connectivity, &Connectivity::stateChanged, shell.connectivity,
                                   [watched, openGuard](NetworkState state) {
                                       if (state != NetworkState::NoNetwork || watched->offlineDialogShowing)
                                           return;
                                       showWatchDialog(*watched, openGuard);
                                   });
}

void stopConnectivityWatch(ConnectivityFlags& flags)
{
    QObject::disconnect(flags.watch);
    // An empty connection makes watching() false, so watchConnectivity can subscribe again.
    flags.watch = {};
    flags.offlineDialogShowing = false;
}

} // namespace velto::app
