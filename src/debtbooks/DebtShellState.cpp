/*
 * Decides whether a tab choice changes anything and supplies the starting tabs of the two shells;
 * the index returned by selected also addresses the tab list.
 */
#include "debtbooks/DebtShellState.h"

namespace velto::debtbooks {

bool DebtShellState::select(int index)
{
    // With two tabs and 1 shown, only 0 is accepted; -1, 2 and 1 leave the state untouched.
    if (index < 0 || index >= m_tabs.size() || index == m_selected)
        return false;
    m_selected = index;
    return true;
}

DebtShellState initDebtBooksHomeShellState()
{
    return DebtShellState({{QStringLiteral("قائمة الدفاتر"), QStringLiteral("library_books")},
                           {QStringLiteral("القائمة الرئيسية"), QStringLiteral("dashboard")}},
                          1);
}

DebtShellState initDebtBookShellState()
{
    return DebtShellState({{QStringLiteral("صفحات الدفتر"), QStringLiteral("menu_book")},
                           {QStringLiteral("التسديدات"), QStringLiteral("payments")}},
                          0);
}

} // namespace velto::debtbooks
