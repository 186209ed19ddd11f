#pragma once

#include "debtbooks/DebtShellFrame.h"

namespace velto::debtbooks {

// The way into the debt books: the books list and the overview, opening on the overview.
class DebtBooksHomeShell : public DebtShellFrame
{
    Q_OBJECT
public:
    explicit DebtBooksHomeShell(AppContext& context, QWidget* parent = nullptr);

protected:
    QWidget* buildScreen(int index) override;
};

} // namespace velto::debtbooks
