#pragma once

#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::customers {

// Changes one account: closes with true after a saved update, with nothing by its arrow button.
class CustomerEditScreen : public ui::Page
{
    Q_OBJECT
public:
    CustomerEditScreen(AppContext& context, QString customerId, QWidget* parent = nullptr);
};

} // namespace velto::customers
