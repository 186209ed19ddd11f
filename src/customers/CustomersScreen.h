#pragma once

#include "common/views/PlaceholderPage.h"

namespace velto {
struct AppContext;
}

namespace velto::customers {

// Shows its title until the screen itself is built.
class CustomersScreen : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit CustomersScreen(AppContext& context, QWidget* parent = nullptr);
};

} // namespace velto::customers
