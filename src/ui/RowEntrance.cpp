/*
 * Fades the rows of a list in one after another, working out each row's state from the time of a
 * single clock. At each tick showFrame asks the callback for every row's widget, and apply sets
 * the opacity and offset of a named effect on it. bind does the same for a widget filled between
 * ticks or clears a leftover effect, and finish takes the effects off.
 */
#include "ui/RowEntrance.h"

#include "ui/Animations.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace velto::ui {

namespace {

// Marks the effects this entrance put on, so that it never takes away someone else's.
constexpr auto EffectName = "rowEntrance";

TransformEffect* entranceEffectOf(QWidget* widget)
{
    auto* effect = qobject_cast<TransformEffect*>(widget->graphicsEffect());
    return effect && effect->objectName() == QLatin1String(EffectName) ? effect : nullptr;
}

} // namespace

// Negative counts and times become 0, but the duration is at least 1 because progressAt divides by
// it.
RowEntrance::RowEntrance(WidgetAt widgetAt, QObject* parent, int rows, int durationMs, int stepMs,
                         int delayMs)
    : QObject(parent), m_widgetAt(std::move(widgetAt)), m_clock(new QVariantAnimation(this)),
      m_rows(std::max(0, rows)), m_durationMs(std::max(1, durationMs)), m_stepMs(std::max(0, stepMs)),
      m_delayMs(std::max(0, delayMs))
{
    m_clock->setObjectName(QStringLiteral("rowEntranceClock"));
    m_clock->setStartValue(0);
    // Ends when the last row is fully in: with the defaults, 0 + 14 × 60 + 300 = 1140 ms.
    m_clock->setEndValue(m_delayMs + std::max(0, m_rows - 1) * m_stepMs + m_durationMs);
    m_clock->setDuration(m_clock->endValue().toInt());
    connect(m_clock, &QVariantAnimation::valueChanged, this, &RowEntrance::showFrame);
    connect(m_clock, &QVariantAnimation::finished, this, &RowEntrance::finish);
}

void RowEntrance::start()
{
    // Starting a running animation does nothing, so it is stopped first to begin again from 0.
    m_clock->stop();
    m_clock->start();
}

bool RowEntrance::running() const
{
    // A paused clock counts as running, so its rows hold their present opacity.
    return m_clock->state() != QAbstractAnimation::Stopped;
}

void RowEntrance::setSlide(qreal heightFraction, const QEasingCurve& curve)
{
    m_slide = heightFraction;
    m_slideCurve = curve;
}

qreal RowEntrance::progressAt(int row) const
{
    if (!running() || row >= m_rows)
        return 1;
    // With the defaults, row 2 at 270 ms is at (270 − 0 − 120) / 300 = 0.5. Before its turn the
    // result is negative and clamps to 0.
    const qreal local = qreal(m_clock->currentTime() - m_delayMs - row * m_stepMs) / m_durationMs;
    return std::clamp(local, 0.0, 1.0);
}

qreal RowEntrance::opacityAt(int row) const
{
    return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(progressAt(row));
}

void RowEntrance::bind(QWidget* widget, int row)
{
    if (!widget)
        return;
    if (running() && row < m_rows) {
        apply(widget, row);
    } else if (entranceEffectOf(widget)) {
        // A widget that faded in for another row shows this one plainly.
        widget->setGraphicsEffect(nullptr);
    }
}

void RowEntrance::showFrame()
{
    for (int row = 0; row < m_rows; ++row) {
        // The callback may return null for a row without a widget.
        if (QWidget* widget = m_widgetAt(row))
            apply(widget, row);
    }
}

void RowEntrance::finish()
{
    for (int row = 0; row < m_rows; ++row) {
        QWidget* widget = m_widgetAt(row);
        if (widget && entranceEffectOf(widget))
            widget->setGraphicsEffect(nullptr);
    }
}

void RowEntrance::apply(QWidget* widget, int row)
{
    const qreal progress = progressAt(row);
    TransformEffect* effect = entranceEffectOf(widget);
    if (!effect) {
        if (widget->graphicsEffect())
            return; // another effect is drawing it: leave it be
        // A row already fully in needs no new effect; one put on earlier stays until finish.
        if (progress >= 1)
            return;
        effect = new TransformEffect;
        effect->setObjectName(QLatin1String(EffectName));
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacityAt(row));
    // A widget 80 high with a slide of 0.5 sits 30 pixels low when the curve is at 0.25: 0.75 ×
    // 0.5 × 80.
    if (m_slide != 0)
        effect->setOffset(
            QPointF(0, (1 - m_slideCurve.valueForProgress(progress)) * m_slide * widget->height()));
}

} // namespace velto::ui
