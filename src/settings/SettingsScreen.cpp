#include "settings/SettingsScreen.h"

#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velto::settings {

SettingsScreen::SettingsScreen(AppContext& context, QWidget* parent) : ui::Page(parent), m_context(context)
{
    setTitle(QStringLiteral("أخرى"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(title(), this);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(ui::Theme::pixelFont(24, QFont::Bold));
    layout->addWidget(label);
}

} // namespace velto::settings
