#include "debtbooks/DebtBookShell.h"

#include "common/views/PlaceholderPage.h"
#include "debtbooks/DebtPagesScreen.h"
#include "ui/BackBar.h"

#include <QVBoxLayout>

namespace velto::debtbooks {

DebtBookShell::DebtBookShell(AppContext& context, QString bookId, QString name, QString colour, QString note,
                             QWidget* parent)
    : DebtShellFrame(context, initDebtBookShellState(), parent), m_bookId(std::move(bookId)),
      m_name(std::move(name)), m_colour(std::move(colour)), m_note(std::move(note))
{
    setObjectName(QStringLiteral("DebtBookShell"));
    setTitle(m_name);
    start();
}

QWidget* DebtBookShell::buildScreen(int index)
{
    if (index == 0)
        return new DebtPagesScreen(m_context, this, m_bookId, m_name, m_colour);
    // The book's payments report comes with the next version of the debt books; this is its place.
    auto* screen = new QWidget(this);
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ui::backBar(this, QStringLiteral("التسديدات")));
    column->addWidget(new PlaceholderPage(QStringLiteral("تسديدات الدفتر — قريبًا"), screen), 1);
    return screen;
}

} // namespace velto::debtbooks
