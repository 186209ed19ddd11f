#include "accounts/PaymentsLogScreen.h"

namespace velto::accounts {

PaymentsLogScreen::PaymentsLogScreen(AppContext&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("التسديدات"), parent)
{}

} // namespace velto::accounts
