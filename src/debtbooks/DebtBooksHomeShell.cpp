#include "debtbooks/DebtBooksHomeShell.h"

namespace velto::debtbooks {

DebtBooksHomeShell::DebtBooksHomeShell(AppContext&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("دفاتر الديون"), parent, Shown::Pushed)
{}

} // namespace velto::debtbooks
