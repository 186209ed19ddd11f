/*
 * Turns left-button presses on a card into an animated shrink and a tap signal. The event filter
 * takes the press and the release, setPressed runs the animation from the present scale to the new
 * one, and each animation value goes to a TransformEffect on the card. That effect holds the
 * current scale; it is made when first needed and removed once the card is back at full size.
 */
#include "ui/PressScale.h"

#include "ui/Animations.h"

#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWidget>

namespace velto::ui {

namespace {

constexpr auto EffectName = "pressScale";

TransformEffect* pressEffectOf(const QWidget* card)
{
    auto* effect = qobject_cast<TransformEffect*>(card->graphicsEffect());
    return effect && effect->objectName() == QLatin1String(EffectName) ? effect : nullptr;
}

} // namespace

PressScale::PressScale(QWidget* card, qreal pressedScale, int durationMs)
    : QObject(card), m_card(card), m_pressedScale(pressedScale), m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal scale = value.toReal();
        TransformEffect* effect = pressEffectOf(m_card);
        if (!effect) {
            if (m_card->graphicsEffect() || scale >= 1)
                return; // another effect draws the card, or there is nothing to draw
            effect = new TransformEffect;
            effect->setObjectName(QLatin1String(EffectName));
            m_card->setGraphicsEffect(effect);
        }
        effect->setScale(scale);
    });
    // The end of the shrink arrives here too; m_pressed keeps the effect on while the card is held
    // down.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        // Back at its size the card is drawn plainly again.
        if (!m_pressed && pressEffectOf(m_card))
            m_card->setGraphicsEffect(nullptr);
    });
    card->installEventFilter(this);
}

qreal PressScale::scale() const
{
    const TransformEffect* effect = pressEffectOf(m_card);
    return effect ? effect->scale() : 1.0;
}

void PressScale::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    m_animation->stop();
    // Starts from the scale drawn now, so a release halfway through the shrink grows back from
    // about 0.99 without a jump to 0.98.
    m_animation->setStartValue(scale());
    m_animation->setEndValue(pressed ? m_pressedScale : 1.0);
    m_animation->start();
}

bool PressScale::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_card)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            setPressed(true);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_pressed && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const bool over = m_card->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
            // The press ends before the signal goes out, so a slot already sees isPressed() as
            // false.
            setPressed(false);
            if (over)
                emit tapped();
            return true;
        }
        break;
    // A card that is hidden or loses the mouse grab may get no release, so the press ends here
    // without a tap.
    case QEvent::Hide:
    case QEvent::UngrabMouse:
        setPressed(false);
        break;
    default:
        break;
    }
    return false;
}

} // namespace velto::ui
