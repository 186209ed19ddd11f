/*
 * Shows the password rules as chips and keeps them in step with a line edit. setField changes the
 * field followed and tests its text at once; after that, every text change goes to refresh, which
 * stores the result in m_state and passes one flag to each chip.
 */
#include "common/views/PasswordRulesChecklist.h"

#include "common/views/PasswordRuleChip.h"
#include "ui/FlowLayout.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace velto {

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
    // Comes last because it ends in refresh, which writes to all three chips.
    setField(field);
}

void PasswordRulesChecklist::setField(QLineEdit* field)
{
    // Without this the former field would go on changing the chips, and setting the same field
    // twice would connect it twice.
    if (m_connection)
        disconnect(m_connection);
    m_field = field;
    if (field)
        m_connection = connect(field, &QLineEdit::textChanged, this, &PasswordRulesChecklist::refresh);
    // The signal tells only of later edits, so text already in the field is tested here. With no
    // field, an empty text is tested instead.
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
