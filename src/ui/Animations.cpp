/*
 * Animates widgets by painting them through a TransformEffect, which moves, turns, scales and
 * fades their picture while geometry and layout stay as they are. Each public animation supplies a
 * frame function that maps progress to effect settings; `animateEffect` drives it and takes the
 * effect off at the end. A widget carries one graphics effect at a time, so a new animation
 * replaces a running one, and motions that belong together are set in one frame function.
 */
#include "ui/Animations.h"

#include "ui/OverlayLayer.h"
#include "ui/Page.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace velto::ui {

TransformEffect::TransformEffect(QObject* parent) : QGraphicsEffect(parent) {}

void TransformEffect::setOffset(QPointF offset)
{
    m_offset = offset;
    // The bounding rectangle depends on the offset, so it must be refreshed or the moved picture
    // would be clipped. Rotation and scale need the same; opacity does not.
    updateBoundingRect();
    update();
}

void TransformEffect::setRotation(qreal radians)
{
    m_rotation = radians;
    updateBoundingRect();
    update();
}

void TransformEffect::setOpacity(qreal opacity)
{
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

void TransformEffect::setScale(qreal scale)
{
    m_scale = std::max(0.0, scale);
    updateBoundingRect();
    update();
}

// For a 300 by 400 widget the diagonal is 500, so a quarter turn adds 250 on every side; a scale
// of 1.1 adds 0.1 × 400 / 2 = 20.
QRectF TransformEffect::boundingRectFor(const QRectF& rect) const
{
    // Room for the moved, the turned and the overgrown picture.
    const qreal turn = std::abs(std::sin(m_rotation)) * std::hypot(rect.width(), rect.height()) / 2 +
                       std::max(0.0, m_scale - 1) * std::max(rect.width(), rect.height()) / 2;
    return rect.united(rect.translated(m_offset)).adjusted(-turn, -turn, turn, turn);
}

void TransformEffect::draw(QPainter* painter)
{
    // With nothing to transform the source is drawn directly, which spares the detour through a
    // pixmap.
    if (m_offset.isNull() && m_rotation == 0 && m_opacity >= 1 && m_scale == 1) {
        drawSource(painter);
        return;
    }
    QPoint origin;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &origin);
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * m_opacity);
    // The painter applies these to the picture in reverse: its centre goes to the origin, it is
    // scaled and turned there, then set down at the centre plus the offset. The offset is
    // therefore neither turned nor scaled.
    painter->translate(centre + m_offset);
    painter->rotate(m_rotation * 180 / std::numbers::pi);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(origin, picture);
    painter->restore();
}

QEasingCurve easeOutBack()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The second control point lies above 1, so the curve overshoots its end value before settling
    // on it.
    curve.addCubicBezierSegment(QPointF(0.175, 0.885), QPointF(0.32, 1.275), QPointF(1, 1));
    return curve;
}

QEasingCurve emphasized()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0), QPointF(0, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve easeOutQuart()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.165, 0.84), QPointF(0.44, 1), QPointF(1, 1));
    return curve;
}

// Climbs from the widget to the nearest overlay layer or page with a navigator and returns its
// age; a page without a navigator is passed over. The result is -1 when no such ancestor exists.
int msSinceRouteOpened(const QWidget* widget)
{
    for (auto* w = widget; w; w = w->parentWidget()) {
        if (auto* layer = qobject_cast<const OverlayLayer*>(w))
            return layer->msSinceOpened();
        if (auto* page = qobject_cast<const Page*>(w); page && page->navigator())
            return page->msSinceMounted();
    }
    return -1;
}

namespace {

// Runs `frame` with the progress 0 → 1 over `durationMs` on a TransformEffect of `widget`, then
// removes the effect. A widget that already carries another effect is left alone.
template <typename Frame> void animateEffect(QWidget* widget, int durationMs, qreal from, Frame frame)
{
    if (!widget || durationMs <= 0 || from >= 1)
        return;
    auto* existing = widget->graphicsEffect();
    if (existing && !qobject_cast<TransformEffect*>(existing))
        return;
    auto* effect = new TransformEffect;
    widget->setGraphicsEffect(effect); // replaces (and deletes) an earlier one of ours
    // As the effect's child, the animation dies with it, whether the effect is replaced, removed
    // or destroyed with the widget.
    auto* animation = new QVariantAnimation(effect);
    animation->setStartValue(from);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    QObject::connect(
        animation, &QVariantAnimation::valueChanged, effect,
        [effect, widget, frame](const QVariant& value) { frame(*effect, *widget, value.toReal()); });
    QObject::connect(animation, &QVariantAnimation::finished, widget, [widget, effect] {
        // Later, since removing the effect deletes the animation that is finishing.
        QMetaObject::invokeMethod(
            widget,
            [widget, effect] {
                // Another animation may have put its own effect on the widget before this queued
                // call runs; that one must stay.
                if (widget->graphicsEffect() == effect)
                    widget->setGraphicsEffect(nullptr);
            },
            Qt::QueuedConnection);
    });
    // Sets the starting look at once, so the widget is not painted in its final place first.
    frame(*effect, *widget, from);
    animation->start(QAbstractAnimation::KeepWhenStopped);
}

} // namespace

void staggeredSlideIn(QWidget* widget, int index, int routeDurationMs, const QWidget* route)
{
    if (!widget || routeDurationMs <= 0)
        return;
    // Outside any route the age is -1, which counts as 0 here and plays the whole animation.
    const int elapsed = std::max(0, msSinceRouteOpened(route ? route : widget));
    if (elapsed >= routeDurationMs)
        return;
    // Index 2 waits for the first 0.2 of the route's time and starts 0.7 of its own height lower.
    // The cap at 0.99 keeps the division by 1 - start from reaching zero.
    const qreal start = std::clamp(0.1 * index, 0.0, 0.99);
    const qreal distance = 0.5 + 0.1 * index;
    const QEasingCurve curve = easeOutBack();
    // Joins the route's timeline part way: 200 ms into a 500 ms route, it runs 300 ms from
    // progress 0.4 and so ends with the route.
    animateEffect(widget, routeDurationMs - elapsed, qreal(elapsed) / routeDurationMs,
                  [=](TransformEffect& effect, QWidget& w, qreal t) {
                      const qreal local = std::clamp((t - start) / (1 - start), 0.0, 1.0);
                      const qreal eased = curve.valueForProgress(local);
                      // While the curve overshoots, `eased` exceeds 1 and the widget rises
                      // slightly above its place; `setOpacity` clamps the same value.
                      effect.setOffset(QPointF(0, (1 - eased) * distance * w.height()));
                      effect.setOpacity(eased);
                  });
}

void shake(QWidget* widget, int durationMs, qreal oscillations, qreal maxRadians)
{
    animateEffect(widget, durationMs, 0.0, [=](TransformEffect& effect, QWidget&, qreal t) {
        // With 4 oscillations the sine makes two full swings. The end is forced to 0, because a
        // fractional count would leave the widget tilted.
        effect.setRotation(t >= 1 ? 0 : maxRadians * std::sin(oscillations * std::numbers::pi * t));
    });
}

void growIn(QWidget* widget, int durationMs, const QEasingCurve& curve)
{
    animateEffect(widget, durationMs, 0.0, [curve](TransformEffect& effect, QWidget&, qreal t) {
        effect.setScale(std::max(0.0, curve.valueForProgress(t)));
    });
}

void fadeAndGrowIn(QWidget* widget, int durationMs, qreal fromScale, const QEasingCurve& scaleCurve,
                   const QEasingCurve& fadeCurve)
{
    animateEffect(widget, durationMs, 0.0, [=](TransformEffect& effect, QWidget&, qreal t) {
        effect.setOpacity(std::clamp(fadeCurve.valueForProgress(t), 0.0, 1.0));
        // From a scale of 0.8, a curve value of 0.5 gives 0.9.
        effect.setScale(fromScale + (1 - fromScale) * scaleCurve.valueForProgress(t));
    });
}

void popIn(QWidget* widget, int durationMs, qreal fromScale)
{
    const QEasingCurve curve = easeOutBack();
    animateEffect(widget, durationMs, 0.0, [=](TransformEffect& effect, QWidget&, qreal t) {
        // The overshoot carries over: from 0.5, a curve value of 1.1 gives 1.05 before it settles
        // at 1.
        effect.setScale(fromScale + (1 - fromScale) * curve.valueForProgress(t));
    });
}

void slideFadeIn(QWidget* widget, qreal fromDy, int durationMs)
{
    animateEffect(widget, durationMs, 0.0, [fromDy](TransformEffect& effect, QWidget&, qreal t) {
        const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        // `fromDy` is in pixels; a positive value starts below the final place.
        effect.setOffset(QPointF(0, fromDy * (1 - eased)));
        effect.setOpacity(eased);
    });
}

void staggeredFadeIn(QWidget* widget, int index, int durationMs, int stepMs)
{
    // Index 3 with 50 ms steps and a 200 ms fade waits 150 of 350 ms, so `start` is about 0.43 and
    // the widget stays invisible until then.
    const int delay = std::max(0, index) * std::max(0, stepMs);
    const int total = delay + durationMs;
    const qreal start = total > 0 ? qreal(delay) / total : 0;
    const QEasingCurve curve(QEasingCurve::InOutCubic);
    animateEffect(widget, total, 0.0, [=](TransformEffect& effect, QWidget&, qreal t) {
        // A fade of zero length after a delay makes `start` 1; the widget is then opaque at once
        // and the division is avoided.
        const qreal local = start < 1 ? std::clamp((t - start) / (1 - start), 0.0, 1.0) : 1.0;
        effect.setOpacity(curve.valueForProgress(local));
    });
}

void fadeIn(QWidget* widget, int durationMs)
{
    animateEffect(widget, durationMs, 0.0,
                  [](TransformEffect& effect, QWidget&, qreal t) { effect.setOpacity(t); });
}

} // namespace velto::ui
