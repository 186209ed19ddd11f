#pragma once

#include <QWidget>

#include <functional>
#include <utility>

class QLabel;
class QVariantAnimation;

namespace velto::ui {
class TransformEffect;
}

namespace velto::home {

// A warm card that pulses gently (a little larger and smaller, its glow with it) for as long as
// it is shown; a tap runs its action.
class DebtBooksPromoCard : public QWidget
{
    Q_OBJECT
public:
    DebtBooksPromoCard(const QString& title, const QString& subtitle, std::function<void()> action,
                       QWidget* parent = nullptr);

    // The pulse's position (0 to 1 and back), its scale (0.98 to 1.02) and its glow (0.15 to 0.35).
    qreal pulse() const { return m_pulse; }
    qreal scale() const;
    qreal glow() const;
    bool isPulsing() const;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    qreal eased() const;
    void mirrorIcons();

    std::function<void()> m_action;
    qreal m_pulse = 0;
    // Legs (one way or back) still to run before the card rests.
    int m_legsLeft = 0;
    // The card's drawn width and glow step at the last frame drawn.
    std::pair<int, int> m_drawnLook{-1, -1};
    QVariantAnimation* m_controller;
    ui::TransformEffect* m_scale;
    QWidget* m_badge;
    QLabel* m_hintIcon;
    QLabel* m_arrow;
};

} // namespace velto::home
