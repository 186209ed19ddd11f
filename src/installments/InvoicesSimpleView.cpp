#include "installments/InvoicesSimpleView.h"

namespace velto::installments {

InvoicesSimpleView::InvoicesSimpleView(AppContext&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("الأقساط"), parent)
{}

} // namespace velto::installments
