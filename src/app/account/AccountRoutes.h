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
// logout or deletion, the main shell after sign-up, the about screen. The frame sits above this
// library, so it hands its screens down once at start-up instead of being linked from here.
struct AccountRoutes
{
    std::function<ui::Page*(AppContext&)> login;
    std::function<ui::Page*(AppContext&)> mainShell;
    std::function<ui::Page*(AppContext&)> about;
};

void setAccountRoutes(AccountRoutes routes);
const AccountRoutes& accountRoutes();

// A route's page, or null while the frame has not named one.
ui::Page* routePage(const std::function<ui::Page*(AppContext&)>& route, AppContext& context);

} // namespace velto::app
