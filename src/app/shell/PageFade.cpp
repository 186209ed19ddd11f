/*
 * Fades a widget in by animating a graphics effect's opacity from 0 to 1.
 */
#include "app/shell/PageFade.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace velto::app {

void fadeIn(QWidget* widget, int durationMs)
{
    auto* effect = new QGraphicsOpacityEffect(widget);
    // Zero before the effect is installed, so the widget is not painted opaque first.
    effect->setOpacity(0);
    // The widget takes ownership of the effect and deletes it when the effect is replaced or
    // cleared.
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(durationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QPointer<QWidget> target(widget);
    QObject::connect(animation, &QPropertyAnimation::finished, widget, [target] {
        if (target)
            target->setGraphicsEffect(nullptr); // a lasting effect would slow every repaint
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace velto::app
