/*
 * Keeps one set of routes in a function-local static; until `setAccountRoutes` runs, its functions
 * are empty and `routePage` gives null.
 */
#include "app/account/AccountRoutes.h"

namespace velto::app {

namespace {
AccountRoutes& routes()
{
    static AccountRoutes value;
    return value;
}
} // namespace

void setAccountRoutes(AccountRoutes value)
{
    routes() = std::move(value);
}

const AccountRoutes& accountRoutes()
{
    return routes();
}

ui::Page* routePage(const std::function<ui::Page*(AppContext&)>& route, AppContext& context)
{
    return route ? route(context) : nullptr;
}

} // namespace velto::app
