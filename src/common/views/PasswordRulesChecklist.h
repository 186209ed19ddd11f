#pragma once

#include "common/SignUpRules.h"
#include "common/views/PasswordRuleChip.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QLabel;

namespace velto {

QWidget* passwordRuleChip(const QString& label, bool met, QWidget* parent = nullptr);

// The three password rules as chips, following a password field as it is typed into. The rules
// are tested on the text as typed, blanks at the ends included.
class PasswordRulesChecklist : public QWidget
{
    Q_OBJECT
public:
    explicit PasswordRulesChecklist(QLineEdit* field = nullptr, QWidget* parent = nullptr);

    // Follows `field` instead of the one before; null follows nothing.
    void setField(QLineEdit* field);
    PasswordRulesState state() const { return m_state; }
    QList<PasswordRuleChip*> chips() const { return {m_length, m_digit, m_capital}; }

private:
    void refresh(const QString& text);

    QPointer<QLineEdit> m_field;
    QMetaObject::Connection m_connection;
    PasswordRuleChip* m_length;
    PasswordRuleChip* m_digit;
    PasswordRuleChip* m_capital;
    PasswordRulesState m_state;
};

} // namespace velto
