#pragma once

#include <QWidget>

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace velto::ui {
class TransformEffect;
}

namespace velto::home {

// The home page's card of the amount received today: the amount (or "---" while amounts are
// hidden), the eye button that hides and shows it, and a bar of the amount out of 100. A press on
// the card draws it a little smaller; releasing it on the card opens the day's payments.
class ReceivedTodayCard : public QWidget
{
    Q_OBJECT
public:
    // The card's own height, without the room of its shadow.
    static constexpr int cardHeight = 142;
    // How long after the release the payments open.
    static constexpr int openDelayMs = 150;

    explicit ReceivedTodayCard(QWidget* parent = nullptr);

    void setAmount(double paymentsToday, bool amountsShown);

    QString amountText() const;
    QToolButton* eyeButton() const { return m_eye; }
    // The fraction the bar is filling towards, and the one drawn now.
    qreal barTarget() const { return m_barTarget; }
    qreal barFraction() const { return m_barFraction; }
    bool isPressed() const { return m_pressed; }
    // The card's surface inside the room of its shadow.
    QRect surfaceRect() const;

Q_SIGNALS:
    void eyePressed();
    // A press released on the card, once its short delay has passed.
    void activated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setPressed(bool pressed);

    QLabel* m_amount;
    QToolButton* m_eye;
    bool m_amountsShown = true;
    bool m_pressed = false;
    qreal m_barTarget = 0;
    qreal m_barFraction = 0;
    QVariantAnimation* m_bar;
    QVariantAnimation* m_press;
    ui::TransformEffect* m_scale;
};

} // namespace velto::home
