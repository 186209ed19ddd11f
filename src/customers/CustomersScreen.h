#pragma once

#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::customers {

// Shows its title until the screen itself is built.
class CustomersScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit CustomersScreen(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& m_context;
};

} // namespace velto::customers
