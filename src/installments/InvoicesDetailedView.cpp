#include "installments/InvoicesDetailedView.h"

namespace velto::installments {

InvoicesDetailedView::InvoicesDetailedView(AppContext&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("الأقساط"), parent)
{}

} // namespace velto::installments
