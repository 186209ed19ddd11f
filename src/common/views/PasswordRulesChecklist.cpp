#include "common/views/PasswordRulesChecklist.h"

#include "ui/FlowLayout.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace velto {

namespace {
const QColor& kMet = ui::Theme::green;
const QColor& kUnmet = ui::Theme::redAccent;
} // namespace

PasswordRuleChip::PasswordRuleChip(const QString& label, QWidget* parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_text(new QLabel(label, this))
{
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
    ui::setSurface(this, ui::Theme::tint(c, 20), 12, c);
}

QWidget* passwordRuleChip(const QString& label, bool met, QWidget* parent)
{
    auto* chip = new PasswordRuleChip(label, parent);
    chip->setMet(met);
    return chip;
}

PasswordRulesChecklist::PasswordRulesChecklist(QLineEdit* field, QWidget* parent)
    : QWidget(parent), m_length(new PasswordRuleChip(QString::fromUtf8(kPasswordRuleLongEnough), this)),
      m_digit(new PasswordRuleChip(QString::fromUtf8(kPasswordRuleDigit), this)),
      m_capital(new PasswordRuleChip(QString::fromUtf8(kPasswordRuleCapital), this))
{
    auto* layout = new ui::FlowLayout(this, 4);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_length);
    layout->addWidget(m_digit);
    layout->addWidget(m_capital);
    setField(field);
}

void PasswordRulesChecklist::setField(QLineEdit* field)
{
    if (m_connection)
        disconnect(m_connection);
    m_field = field;
    if (field)
        m_connection = connect(field, &QLineEdit::textChanged, this, &PasswordRulesChecklist::refresh);
    refresh(field ? field->text() : QString());
}

void PasswordRulesChecklist::refresh(const QString& text)
{
    m_state = passwordRulesState(text);
    m_length->setMet(m_state.longEnough);
    m_digit->setMet(m_state.hasDigit);
    m_capital->setMet(m_state.hasCapital);
}

} // namespace velto
