#include "delegates/DelegateInstallmentsScreen.h"

namespace velto::delegates {

DelegateInstallmentsScreen::DelegateInstallmentsScreen(AppContext&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("أقساط المندوب"), parent)
{}

} // namespace velto::delegates
