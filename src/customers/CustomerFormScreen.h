#pragma once

#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::customers {

// The page "فتح حساب جديد": a back button and the new-account form. It closes without a result,
// after a save or by the back button.
class CustomerFormScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit CustomerFormScreen(AppContext& context, QWidget* parent = nullptr);
};

} // namespace velto::customers
