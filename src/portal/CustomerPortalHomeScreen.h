#pragma once

#include "common/views/PlaceholderPage.h"

namespace velto {
struct AppContext;
}

namespace velto::portal {

// Shows its title until the screen itself is built.
class CustomerPortalHomeScreen : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit CustomerPortalHomeScreen(AppContext& context, QWidget* parent = nullptr);
};

} // namespace velto::portal
