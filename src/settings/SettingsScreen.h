#pragma once

#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::settings {

// Shows its title until the screen itself is built.
class SettingsScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit SettingsScreen(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& m_context;
};

} // namespace velto::settings
