#pragma once

#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::portal {

// Shows its title until the screen itself is built.
class CustomerPortalHomeScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit CustomerPortalHomeScreen(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& m_context;
};

} // namespace velto::portal
