#pragma once

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPointF>

#include <numbers>

class QWidget;

namespace velto::ui {

// Draws a widget moved, turned and faded without touching its geometry, so it keeps its place in
// its layout and stays usable while it moves.
class TransformEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    explicit TransformEffect(QObject* parent = nullptr);

    void setOffset(QPointF offset);
    void setRotation(qreal radians);
    void setOpacity(qreal opacity);
    // Scaled about its centre.
    void setScale(qreal scale);
    QPointF offset() const { return m_offset; }
    qreal rotation() const { return m_rotation; }
    qreal opacity() const { return m_opacity; }
    qreal scale() const { return m_scale; }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    QPointF m_offset;
    qreal m_rotation = 0;
    qreal m_opacity = 1;
    qreal m_scale = 1;
};

// The overshooting ease-out curve of list entrances: cubic (0.175, 0.885, 0.32, 1.275).
QEasingCurve easeOutBack();
// Ease-out quartic: cubic (0.165, 0.84, 0.44, 1).
QEasingCurve easeOutQuart();
// The emphasized curve of entrances that start slowly and settle long: cubic (0.2, 0, 0, 1).
QEasingCurve emphasized();

// How long ago the page or overlay that shows `widget` opened, in milliseconds; -1 when the widget
// is on neither.
int msSinceRouteOpened(const QWidget* widget);

// The entrance of the i-th item of a list: it slides up into place from (0.5 + 0.1 × i) of its own
// height below and fades in, over the part from 0.1 × i to the end of its route's opening animation
// (`routeDurationMs` long), with the overshooting ease-out curve. An item built after that animation
// has ended appears at once. `route` names another widget whose page or overlay times the entrance.
void staggeredSlideIn(QWidget* widget, int index, int routeDurationMs = 300, const QWidget* route = nullptr);

// A short shake: the widget turns back and forth (`oscillations` half-swings over `durationMs`, at
// most `maxRadians`) and comes to rest where it was.
void shake(QWidget* widget, int durationMs = 300, qreal oscillations = 4,
           qreal maxRadians = std::numbers::pi / 36);

// Grows a widget from nothing to its size about its centre, along `curve`.
void growIn(QWidget* widget, int durationMs, const QEasingCurve& curve);

// A form's entrance: it fades in along `fadeCurve` while it grows about its centre from
// `fromScale` to its size along `scaleCurve`, both over `durationMs`.
void fadeAndGrowIn(QWidget* widget, int durationMs, qreal fromScale, const QEasingCurve& scaleCurve,
                   const QEasingCurve& fadeCurve);

// A small pop of a widget just chosen: drawn at `fromScale` of its size, it springs back to it
// along the overshooting ease-out curve over `durationMs`.
void popIn(QWidget* widget, int durationMs = 300, qreal fromScale = 0.8);

// Slides a widget into place from `fromDy` pixels off (negative: from above) while it fades in,
// along ease-out over `durationMs`: the entrance of a screen's parts.
void slideFadeIn(QWidget* widget, qreal fromDy, int durationMs);

// The i-th of a row of items fading in one after another: transparent for i × `stepMs`, then in
// along ease-in-out over `durationMs`.
void staggeredFadeIn(QWidget* widget, int index, int durationMs = 300, int stepMs = 60);

// Fades a widget in from transparent when it is first shown.
void fadeIn(QWidget* widget, int durationMs = 200);

// The haptic tap of touch devices: the desktop has none, so it does nothing.
inline void hapticTap() {}

} // namespace velto::ui
