#pragma once

#include "common/views/PlaceholderPage.h"

namespace velto {
struct AppContext;
}

namespace velto::delegates {

// Shows its title until the screen itself is built.
class DelegateInstallmentsScreen : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit DelegateInstallmentsScreen(AppContext& context, QWidget* parent = nullptr);
};

} // namespace velto::delegates
