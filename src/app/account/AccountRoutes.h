#pragma once

#include <functional>

namespace velto {
struct AppContext;
}
namespace velto::ui {
class Page;
}

namespace velto::app {

// The screens of the application frame that the account pages lead to: the login screen after
// logout or deletion, the main shell after sign-up, the about screen, and the portal's login and
// home. The frame sits above this
// library, so it hands its screens down once at start-up instead of being linked from here.
struct AccountRoutes
{
    std::function<ui::Page*(AppContext&)> login;
    std::function<ui::Page*(AppContext&)> mainShell;
    std::function<ui::Page*(AppContext&)> about;
    // The portal's: its login (after logout, or when the sign-in after sign-up fails) and its
    // home (after sign-up), as the start-up opens it for a signed-in customer.
    std::function<ui::Page*(AppContext&)> portalLogin;
    std::function<ui::Page*(AppContext&)> portalHome;
};

void setAccountRoutes(AccountRoutes routes);
const AccountRoutes& accountRoutes();

// A route's page, or null while the frame has not named one.
ui::Page* routePage(const std::function<ui::Page*(AppContext&)>& route, AppContext& context);

} // namespace velto::app
