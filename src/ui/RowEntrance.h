#pragma once

#include <QEasingCurve>
#include <QObject>

#include <functional>

class QVariantAnimation;
class QWidget;

namespace velto::ui {

class TransformEffect;

// The first rows of a list of reused widgets fading in one after another: row i stays transparent
// for `delayMs` + i × `stepMs`, then comes in along ease-in-out over `durationMs` (rising into place
// as well, when given a slide). A step of 0 brings every row in together with one entrance.
//
// The fade belongs to the row, not to the widget. A list that reuses its widgets hands them from
// row to row while it lays itself out the first time, so a fade started on a widget would travel
// with it to another row. Here one clock times every row, and whichever widget shows a row takes
// that row's opacity, at binding and at every frame.
class RowEntrance : public QObject
{
    Q_OBJECT
public:
    using WidgetAt = std::function<QWidget*(int row)>;

    RowEntrance(WidgetAt widgetAt, QObject* parent, int rows = 15, int durationMs = 300, int stepMs = 60,
                int delayMs = 0);

    // The rows also rise into place from `heightFraction` of their own height below, along `curve`.
    void setSlide(qreal heightFraction, const QEasingCurve& curve);

    // Starts the clock; the rows bound from now on take part.
    void start();
    bool running() const;
    // Called by the list's binder for every widget it fills with a row.
    void bind(QWidget* widget, int row);
    // How far in row `row` is at the clock's present time, 0 → 1.
    qreal opacityAt(int row) const;
    // The clock itself, so that a test can hold it at a moment.
    QVariantAnimation* clock() const { return m_clock; }

private:
    void showFrame();
    void finish();
    void apply(QWidget* widget, int row);
    // How far along row `row` is, 0 → 1, before any curve.
    qreal progressAt(int row) const;

    WidgetAt m_widgetAt;
    QVariantAnimation* m_clock;
    int m_rows;
    int m_durationMs;
    int m_stepMs;
    qreal m_slide = 0;
    QEasingCurve m_slideCurve;
    int m_delayMs;
};

} // namespace velto::ui
