#include "customers/CustomersScreen.h"

namespace velto::customers {

CustomersScreen::CustomersScreen(AppContext&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("الحسابات"), parent)
{}

} // namespace velto::customers
