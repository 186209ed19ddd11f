#pragma once

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace velto::ui {

class TransformEffect;

// A card that gives under the finger: pressed, it shrinks about its centre to `pressedScale` of its
// size over `durationMs`, and comes back when the press ends. A release over the card is a tap
// (`tapped`); a release elsewhere cancels the press. The card keeps its place in its layout.
class PressScale : public QObject
{
    Q_OBJECT
public:
    PressScale(QWidget* card, qreal pressedScale = 0.98, int durationMs = 200);

    bool isPressed() const { return m_pressed; }
    // The scale the card is drawn at now.
    qreal scale() const;
    QVariantAnimation* animation() const { return m_animation; }

signals:
    void tapped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPressed(bool pressed);

    QWidget* m_card;
    qreal m_pressedScale;
    bool m_pressed = false;
    QVariantAnimation* m_animation;
};

} // namespace velto::ui
