/*
 * Builds the entry page of the debt books, with the books list at index 0 and the overview at any
 * other index.
 */
#include "debtbooks/DebtBooksHomeShell.h"

#include "debtbooks/DebtBooksScreen.h"
#include "debtbooks/DebtOverviewScreen.h"

namespace velto::debtbooks {

DebtBooksHomeShell::DebtBooksHomeShell(AppContext& context, QWidget* parent)
    : DebtShellFrame(context, initDebtBooksHomeShellState(), parent)
{
    setObjectName(QStringLiteral("DebtBooksHomeShell"));
    setTitle(QStringLiteral("دفاتر الديون"));
    // Called here because a virtual call from the base constructor could not reach this
    // `buildScreen`.
    start();
}

QWidget* DebtBooksHomeShell::buildScreen(int index)
{
    if (index == 0)
        return new DebtBooksScreen(m_context, this);
    return new DebtOverviewScreen(m_context, this);
}

} // namespace velto::debtbooks
