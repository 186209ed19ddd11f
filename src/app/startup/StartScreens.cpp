/*
 * Builds the pages behind the start-screen and shell-screen choices and wires up the links those
 * pages cannot make themselves. The account pages get their onward links as a table of factory
 * functions, installed before a start screen or the sign-up flow is built. Other links are signal
 * connections made here, between a new page and the account sheet or the restarter. No parent is
 * passed to the pages constructed here, so the caller has to place them under an owner.
 */
#include "app/startup/StartScreens.h"

#include "accounts/PaymentsLogScreen.h"
#include "app/about/AboutScreen.h"
#include "app/account/AccountRoutes.h"
#include "app/account/AccountScreen.h"
#include "app/account/DelegateLoginDialog.h"
#include "app/account/SignUpScreen.h"
#include "app/shell/MainShell.h"
#include "app/shell/ShellChecks.h"
#include "app/signin/LoginScreen.h"
#include "app/startup/AppRestarter.h"
#include "app/startup/OnboardingScreen.h"
#include "customers/CustomersScreen.h"
#include "home/HomeDashboard.h"
#include "installments/InvoicesDetailedView.h"
#include "installments/InvoicesSimpleView.h"
#include "portal/CustomerPortalHomeScreen.h"
#include "settings/SettingsScreen.h"

namespace velto::app {

namespace {

// The account pages lead back into this frame's screens, which they cannot link to themselves.
void installAccountRoutes()
{
    // A static local is initialised on the first call only, so the routes are set once however
    // many pages are built.
    static const bool installed = [] {
        // The factories are only stored here and run when a route is followed. That matters for
        // the last one: it calls makeStartScreen, which comes back to this function, and doing so
        // during the initialisation would re-enter the same static.
        setAccountRoutes(
            AccountRoutes{[](AppContext& c) -> ui::Page* { return new LoginScreen(c); },
                          [](AppContext& c) -> ui::Page* { return new MainShell(c); },
                          [](AppContext& c) { return makeAboutScreen(c); },
                          [](AppContext& c) { return makeCustomerLoginScreen(c); },
                          [](AppContext& c) { return makeStartScreen(StartScreen::PortalHome, c); }});
        return true;
    }();
    Q_UNUSED(installed);
}

// The home page's settings button opens the account sheet, which the home page cannot reach itself
// (the account menu sits above the features).
ui::Page* homeWithAccountSheet(AppContext& context)
{
    auto* home = new home::HomeDashboard(context);
    // The page is both sender and receiver context, so the connection ends with it and the
    // captured pointer cannot outlive it. `context` is captured by reference and must outlive the
    // page.
    QObject::connect(home, &home::HomeDashboard::accountRequested, home,
                     [home, &context] { openAccountSheet(home, context); });
    return home;
}

// The settings tab's text-size switch rebuilds the whole application, which then starts again
// from its start screen; the tab cannot reach the frame's restarter itself.
ui::Page* settingsWithRestart(AppContext& context)
{
    auto* screen = new settings::SettingsScreen(context);
    // The screen is handed over as the widget from which the restart is requested; as the receiver
    // context it also ends the connection when it is destroyed.
    QObject::connect(screen, &settings::SettingsScreen::restartRequested, screen,
                     [screen] { restartApp(screen); });
    return screen;
}

} // namespace

ui::Page* makeStartScreen(StartScreen screen, AppContext& context)
{
    // This comes before the switch because the pages built below may lead to the account pages,
    // which need the routes in place.
    installAccountRoutes();
    switch (screen) {
    case StartScreen::Onboarding:
        return new OnboardingScreen(context);
    case StartScreen::PortalHome: {
        auto* home = new portal::CustomerPortalHomeScreen(context);
        // The same account sheet as on the shell's home page, but opened for the portal customer's
        // identity.
        QObject::connect(home, &portal::CustomerPortalHomeScreen::accountRequested, home,
                         [home, &context] { openAccountSheet(home, context, IdentityKind::PortalCustomer); });
        return home;
    }
    case StartScreen::DelegateWindow:
        return makeDelegateWindow(context);
    case StartScreen::MainShell:
        return new MainShell(context);
    case StartScreen::Login:
        // Login leaves the switch for the return below, which also gives every path out of the
        // function a page.
        break;
    }
    return new LoginScreen(context);
}

ui::Page* makeShellScreen(ShellScreen screen, AppContext& context)
{
    switch (screen) {
    case ShellScreen::Home:
        // Home is built after the switch, so it is also the fallback for a value that matches no
        // case.
        break;
    case ShellScreen::InvoicesDetailed:
        return new installments::InvoicesDetailedView(context);
    case ShellScreen::InvoicesSimple:
        return new installments::InvoicesSimpleView(context);
    case ShellScreen::PaymentsLog:
        return new accounts::PaymentsLogScreen(context);
    case ShellScreen::Customers:
        return new customers::CustomersScreen(context);
    case ShellScreen::Settings:
        return settingsWithRestart(context);
    }
    return homeWithAccountSheet(context);
}

MainShellState::StartupSteps shellStartupSteps(QWidget* shell, AppContext& context)
{
    return shellChecks(shell, context);
}

ui::Page* makeSignUpFlow(AppContext& context)
{
    // The sign-up flow is an entry point of its own, so it does not rely on makeStartScreen having
    // run first.
    installAccountRoutes();
    return makeSignUpScreen(context);
}

ui::Page* makeAboutScreen(AppContext& context)
{
    return new AboutScreen(context);
}

} // namespace velto::app
