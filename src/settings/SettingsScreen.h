#pragma once

#include "common/views/PlaceholderPage.h"

namespace velto {
struct AppContext;
}

namespace velto::settings {

// Shows its title until the screen itself is built.
class SettingsScreen : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit SettingsScreen(AppContext& context, QWidget* parent = nullptr);
};

} // namespace velto::settings
