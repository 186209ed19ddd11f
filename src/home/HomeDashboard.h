#pragma once

#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::home {

// Shows its title until the screen itself is built.
class HomeDashboard : public ui::Page
{
    Q_OBJECT
public:
    explicit HomeDashboard(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& m_context;
};

} // namespace velto::home
