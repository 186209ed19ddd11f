#pragma once

#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <optional>

class QGestureEvent;

namespace velto::ui {

// A picture shown whole, fitted into the widget and cut to round corners, that the user can zoom
// (wheel or pinch, between once and five times) and, while zoomed, drag about. A double click
// brings it back to its fitted size. The picture always covers the place it was fitted into.
class ZoomableImageView : public QWidget
{
    Q_OBJECT
public:
    explicit ZoomableImageView(const QPixmap& picture, int cornerRadius = 12, QWidget* parent = nullptr);

    static constexpr qreal minScale = 1.0;
    static constexpr qreal maxScale = 5.0;
    // Other limits for a viewer that may also shrink the picture below its fitted size; it can be
    // dragged only while it is larger than that.
    void setScaleRange(qreal min, qreal max);

    qreal scale() const { return m_scale; }
    // How far the zoomed picture is moved from its centred place, in pixels.
    QPointF pan() const { return m_pan; }
    // Where the picture stands at its fitted size (the view's own rectangle less the empty sides).
    QRectF fittedRect() const;
    // Where it stands now.
    QRectF shownRect() const;

    // Zooms by `factor` keeping the point under `focus` in place (within the limits).
    void zoomBy(qreal factor, QPointF focus);
    void resetZoom();

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void pinched(QGestureEvent* event);
    void setPan(QPointF pan);
    void updateCursor();

    QPixmap m_picture;
    int m_radius;
    qreal m_scale = 1.0;
    qreal m_minScale = minScale;
    qreal m_maxScale = maxScale;
    QPointF m_pan;
    std::optional<QPointF> m_dragFrom;
};

} // namespace velto::ui
