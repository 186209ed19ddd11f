/*
 * Shows one rule as a small outlined chip whose icon, text colour and surface follow one flag.
 * setMet does all the painting and skips an unchanged flag, so the constructor gets its first look
 * through it as well.
 */
#include "common/views/PasswordRuleChip.h"

#include "ui/FlowLayout.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace velto {

namespace {
// References, so the theme's colours are read when setMet runs and not copied during static
// initialisation.
const QColor& kMet = ui::Theme::green;
const QColor& kUnmet = ui::Theme::redAccent;
} // namespace

PasswordRuleChip::PasswordRuleChip(const QString& label, QWidget* parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_text(new QLabel(label, this))
{
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("passwordRuleChip"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    m_icon->setFixedSize(12, 12);
    m_text->setFont(ui::Theme::pixelFont(12));
    layout->addWidget(m_icon);
    layout->addWidget(m_text);
    m_met = true; // so that the first setMet paints
    setMet(false);
}

QString PasswordRuleChip::label() const
{
    return m_text->text();
}

void PasswordRuleChip::setMet(bool met)
{
    if (met == m_met)
        return;
    m_met = met;
    const QColor c = met ? kMet : kUnmet;
    m_icon->setPixmap(ui::iconPixmap(met ? QStringLiteral("check_circle") : QStringLiteral("cancel"), c, 12));
    ui::setTextColour(m_text, c);
    // The inside is a faint tint, 20 of 255 or about 8 %, under an outline in the full colour.
    ui::setSurface(this, ui::Theme::tint(c, 20), 12, c);
}

} // namespace velto
