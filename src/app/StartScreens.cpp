/*
 * Turns a screen choice into a newly created page, so that code choosing a screen needs no
 * knowledge of the page classes. One switch serves the screens the application can start with, the
 * other those inside the main shell. The pages are created without a parent, so the caller has to
 * take ownership.
 */
#include "app/StartScreens.h"

#include "accounts/PaymentsLogScreen.h"
#include "app/LoginScreen.h"
#include "app/MainShell.h"
#include "app/OnboardingScreen.h"
#include "customers/CustomersScreen.h"
#include "delegates/DelegateInstallmentsScreen.h"
#include "home/HomeDashboard.h"
#include "installments/InvoicesDetailedView.h"
#include "installments/InvoicesSimpleView.h"
#include "portal/CustomerPortalHomeScreen.h"
#include "settings/SettingsScreen.h"

namespace velto::app {

ui::Page* makeStartScreen(StartScreen screen, AppContext& context)
{
    switch (screen) {
    case StartScreen::Onboarding:
        return new OnboardingScreen(context);
    case StartScreen::PortalHome:
        return new portal::CustomerPortalHomeScreen(context);
    case StartScreen::DelegateWindow:
        return new delegates::DelegateInstallmentsScreen(context);
    case StartScreen::MainShell:
        return new MainShell(context);
    // Login leaves the switch and shares the final return, so a value outside the enum also ends
    // at the login screen and the result is not null.
    case StartScreen::Login:
        break;
    }
    return new LoginScreen(context);
}

ui::Page* makeShellScreen(ShellScreen screen, AppContext& context)
{
    switch (screen) {
    // Home is the fallback here in the same way.
    case ShellScreen::Home:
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
        return new settings::SettingsScreen(context);
    }
    return new home::HomeDashboard(context);
}

MainShellState::StartupSteps shellStartupSteps(QWidget*, AppContext&)
{
    return {};
}

ui::Page* makeSignUpFlow(AppContext&)
{
    return nullptr;
}

ui::Page* makeAboutScreen(AppContext&)
{
    return nullptr;
}

} // namespace velto::app
