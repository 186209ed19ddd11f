#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace velto::customers {

// One choice of the account-type card: grey, or the accent colour with a check mark when chosen.
// The change of look takes 300 ms; once chosen, the check mark shrinks to 95 % and comes back.
class AccountTypeChoice : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AccountTypeChoice(const QString& text, QWidget* parent = nullptr);

    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }
    // How far the look has gone towards chosen (0 to 1), and the check mark's scale.
    qreal highlight() const { return m_highlight; }
    qreal checkScale() const { return m_checkScale; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_chosen = false;
    qreal m_highlight = 0;
    qreal m_checkScale = 1;
    QVariantAnimation* m_fade;
    QVariantAnimation* m_pulse;
};

} // namespace velto::customers
