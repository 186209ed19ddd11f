#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QWidget>

class QVariantAnimation;

namespace velto::ui {

// The loading placeholder's shimmer: whatever the widget paints takes a grey gradient whose
// highlight sweeps across it from left to right, once per period, for as long as the widget is
// shown. A hidden placeholder (a loading view the screen has left) costs nothing.
class ShimmerEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    explicit ShimmerEffect(QColor base = QColor(0xBD, 0xBD, 0xBD),
                           QColor highlight = QColor(0xF5, 0xF5, 0xF5), int periodMs = 1500,
                           QObject* parent = nullptr);
    qreal phase() const { return m_phase; }
    bool isSweeping() const;
    // Sweeps while `widget` (the one it draws) is shown, and rests while it is hidden.
    void follow(QWidget* widget);

protected:
    void draw(QPainter* painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColor m_base;
    QColor m_highlight;
    qreal m_phase = 0;
    QVariantAnimation* m_sweep;
};

// Puts a shimmer on `widget` (its placeholder shapes); the effect belongs to the widget.
ShimmerEffect* applyShimmer(QWidget* widget, QColor base = QColor(0xBD, 0xBD, 0xBD),
                            QColor highlight = QColor(0xF5, 0xF5, 0xF5));

} // namespace velto::ui
