#include "portal/CustomerPortalHomeScreen.h"

namespace velto::portal {

CustomerPortalHomeScreen::CustomerPortalHomeScreen(AppContext&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("بوابة العملاء"), parent)
{}

} // namespace velto::portal
