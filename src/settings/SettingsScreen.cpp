#include "settings/SettingsScreen.h"

namespace velto::settings {

SettingsScreen::SettingsScreen(AppContext&, QWidget* parent) : PlaceholderPage(QStringLiteral("أخرى"), parent)
{}

} // namespace velto::settings
