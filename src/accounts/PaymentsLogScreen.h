#pragma once

#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::accounts {

// Shows its title until the screen itself is built.
class PaymentsLogScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit PaymentsLogScreen(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& m_context;
};

} // namespace velto::accounts
