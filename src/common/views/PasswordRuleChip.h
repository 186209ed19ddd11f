#pragma once

#include <QWidget>

class QLabel;

namespace velto {

// One rule of the checklist: a check in green when met, a cross in red otherwise.
class PasswordRuleChip : public QWidget
{
    Q_OBJECT
public:
    explicit PasswordRuleChip(const QString& label, QWidget* parent = nullptr);
    void setMet(bool met);
    bool isMet() const { return m_met; }
    QString label() const;

private:
    QLabel* m_icon;
    QLabel* m_text;
    bool m_met = false;
};

} // namespace velto
