#pragma once

#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::delegates {

// Shows its title until the screen itself is built.
class DelegateInstallmentsScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit DelegateInstallmentsScreen(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& m_context;
};

} // namespace velto::delegates
