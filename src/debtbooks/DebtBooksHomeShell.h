#pragma once

#include "common/views/PlaceholderPage.h"

namespace velto {
struct AppContext;
}

namespace velto::debtbooks {

// The debt books' tab shell, opening on its overview; shows its title until the books are built.
class DebtBooksHomeShell : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit DebtBooksHomeShell(AppContext& context, QWidget* parent = nullptr);
};

} // namespace velto::debtbooks
