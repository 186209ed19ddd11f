/*
 * Builds the start-up steps as closures that can outlive the shell. Each step concerned with the
 * shell holds a guarded pointer to it, while the context is held by reference and must outlive
 * them all. The update step opens its page through the shell's navigator. The connectivity steps
 * share the process-wide flags and get a newly filled ConnectivityCheckContext at each run.
 */
#include "app/shell/ShellChecks.h"

#include "app/shell/ConnectivityChecks.h"
#include "app/shell/ConnectivityGuard.h"
#include "app/shell/UpdateAvailableDialog.h"
#include "app/shell/UpdateCheck.h"
#include "common/AppContext.h"
#include "ui/Navigator.h"
#include "ui/Page.h"

#include <QPointer>

namespace velto::app {

namespace {

QCoro::Task<bool> pushUpdatePage(QPointer<QWidget> shell, AppContext& context, UpdateOffer offer)
{
    // The shell may be gone by the time an offer arrives; that, or having no navigator, counts as
    // false.
    ui::Navigator* navigator = shell ? ui::Navigator::of(shell) : nullptr;
    if (!navigator)
        co_return false;
    auto* page = new UpdateAvailableDialog(context, offer.notes, offer.link);
    const QVariant result = co_await navigator->push(page);
    // A page that ends without a result gives an invalid QVariant, which reads as false.
    co_return result.toBool();
}

QCoro::Task<void> openGuardOver(QPointer<QWidget> shell, AppContext& context)
{
    // Parameters are taken by value, so the guarded pointer lives in the coroutine for as long as
    // it waits.
    if (shell)
        co_await ConnectivityGuard::open(shell, context);
}

ConnectivityCheckContext connectivityContext(QPointer<QWidget> shell, AppContext& context)
{
    ConnectivityCheckContext checks;
    checks.connectivity = context.connectivity;
    checks.probeHost = context.settings.probeHost;
    checks.shown = [shell] { return !ui::PageGuard(shell).gone(); };
    checks.openGuard = [shell, &context] { return openGuardOver(shell, context); };
    return checks;
}

} // namespace

MainShellState::StartupSteps shellChecks(QWidget* shell, AppContext& context)
{
    const QPointer<QWidget> guarded(shell);
    MainShellState::StartupSteps steps;
    steps.checkForAppUpdate = [guarded, &context] {
        ShowUpdatePage show = [guarded, &context](UpdateOffer offer) {
            return pushUpdatePage(guarded, context, std::move(offer));
        };
        checkForAppUpdate(context, processUpdatePromptDismissed(), std::move(show));
    };
    // A shop whose data is on this computer works without the internet: only what needs it
    // (WhatsApp, a one-time code) says so when it is used.
    if (context.settings.usesEmbeddedConfig())
        return steps;
    steps.checkConnectionAndShow = [guarded, &context] {
        return checkConnectionAndShow(processConnectivityFlags(), connectivityContext(guarded, context));
    };
    steps.watchConnectivity = [guarded, &context] {
        watchConnectivity(processConnectivityFlags(), connectivityContext(guarded, context));
    };
    // Captures nothing, because it runs from the state's destructor while the shell itself is
    // being destroyed.
    steps.stopConnectivityWatch = [] { stopConnectivityWatch(processConnectivityFlags()); };
    return steps;
}

} // namespace velto::app
