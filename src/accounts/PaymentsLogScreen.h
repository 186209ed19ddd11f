#pragma once

#include "common/views/PlaceholderPage.h"

namespace velto {
struct AppContext;
}

namespace velto::accounts {

// Shows its title until the screen itself is built.
class PaymentsLogScreen : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit PaymentsLogScreen(AppContext& context, QWidget* parent = nullptr);
};

} // namespace velto::accounts
