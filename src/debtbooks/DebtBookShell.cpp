/*
 * Keeps one book's details and builds its two tabs from them: the pages at index 0, the payments
 * report at any other index.
 */
#include "debtbooks/DebtBookShell.h"

#include "debtbooks/DebtPagesScreen.h"
#include "debtbooks/DebtPaymentsReportScreen.h"

namespace velto::debtbooks {

DebtBookShell::DebtBookShell(AppContext& context, QString bookId, QString name, QString colour, QString note,
                             QWidget* parent)
    : DebtShellFrame(context, initDebtBookShellState(), parent), m_bookId(std::move(bookId)),
      m_name(std::move(name)), m_colour(std::move(colour)), m_note(std::move(note))
{
    setObjectName(QStringLiteral("DebtBookShell"));
    // `name` was moved from above, so the title has to read the member.
    setTitle(m_name);
    start();
}

QWidget* DebtBookShell::buildScreen(int index)
{
    if (index == 0)
        return new DebtPagesScreen(m_context, this, m_bookId, m_name, m_colour);
    return new DebtPaymentsReportScreen(m_context, this, m_bookId);
}

} // namespace velto::debtbooks
