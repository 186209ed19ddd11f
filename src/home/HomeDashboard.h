#pragma once

#include "common/views/PlaceholderPage.h"

namespace velto {
struct AppContext;
}

namespace velto::home {

// Shows its title until the screen itself is built.
class HomeDashboard : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit HomeDashboard(AppContext& context, QWidget* parent = nullptr);
};

} // namespace velto::home
