/*
 * Stacks a title, a description, a switch and an empty column for further content into one
 * settings card. The switch is created with the given value but not connected here, so reacting to
 * taps is left to the code that uses the card.
 */
#include "settings/SettingCard.h"

#include "settings/OnOffToggle.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::settings {

SettingCard::SettingCard(const QString& title, const QString& description, bool on, const QString& knobIcon,
                         QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingCard"));
    ui::setSurface(this, ui::Theme::background, 14, ui::Theme::divider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    m_title = ui::textLabel(title, 15, QFont::Bold, this);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    ui::setTextColour(m_title, ui::Theme::textColor);
    column->addWidget(m_title);
    m_description = ui::textLabel(description, 13, QFont::Normal, this);
    m_description->setObjectName(QStringLiteral("cardDescription"));
    ui::setTextColour(m_description, ui::Theme::secondaryText);
    // Hidden when empty, because a visible empty label would still take a line and its spacing in
    // the layout.
    m_description->setVisible(!description.isEmpty());
    column->addWidget(m_description);
    m_toggle = new OnOffToggle(on, knobIcon, this);
    // The switch paints no text, so assistive tools need the title as its name; setTitle keeps the
    // two in step.
    m_toggle->setAccessibleName(title);
    column->addWidget(m_toggle, 0, Qt::AlignLeading);
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    column->addLayout(m_body);
}

void SettingCard::setTitle(const QString& title)
{
    m_title->setText(title);
    m_toggle->setAccessibleName(title);
}

void SettingCard::setDescription(const QString& description)
{
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
}

} // namespace velto::settings
