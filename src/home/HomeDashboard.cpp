#include "home/HomeDashboard.h"

namespace velto::home {

HomeDashboard::HomeDashboard(AppContext&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("الرئيسية"), parent)
{}

} // namespace velto::home
