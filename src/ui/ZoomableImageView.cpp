/*
 * Draws a picture fitted into the widget, scaled by m_scale and moved by m_pan, and turns wheel,
 * pinch and mouse input into changes of those two. The input handlers zoom through zoomBy, which
 * keeps the scale in its range, and both zooming and dragging end in setPan, which keeps the pan
 * in bounds and repaints. The fitted place is worked out from the current widget size on each
 * call, so nothing cached has to follow a resize but the pan.
 */
#include "ui/ZoomableImageView.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velto::ui {

ZoomableImageView::ZoomableImageView(const QPixmap& picture, int cornerRadius, QWidget* parent)
    : QWidget(parent), m_picture(picture), m_radius(cornerRadius)
{
    setObjectName(QStringLiteral("ZoomableImageView"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ZoomableImageView::sizeHint() const
{
    const QSize natural = m_picture.deviceIndependentSize().toSize();
    return natural.isEmpty() ? QSize(200, 200) : natural;
}

QRectF ZoomableImageView::fittedRect() const
{
    const QSizeF natural = m_picture.deviceIndependentSize();
    if (natural.isEmpty())
        return QRectF(rect());
    // A 400 by 200 picture in a 300 by 300 view becomes 300 by 150, with 75 pixels left empty
    // above and below.
    QSizeF fitted = natural.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    QRectF place(QPointF(), fitted);
    place.moveCenter(QRectF(rect()).center());
    return place;
}

QRectF ZoomableImageView::shownRect() const
{
    const QRectF fitted = fittedRect();
    QRectF shown(QPointF(), fitted.size() * m_scale);
    shown.moveCenter(fitted.center() + m_pan);
    return shown;
}

void ZoomableImageView::zoomBy(qreal factor, QPointF focus)
{
    if (factor <= 0)
        return;
    // std::clamp needs a minimum that is not above the maximum, so setScaleRange must be given its
    // limits in that order.
    const qreal next = std::clamp(m_scale * factor, m_minScale, m_maxScale);
    if (qFuzzyCompare(next, m_scale))
        return;
    // The point of the picture under `focus` stays under it: its distance from the centre grows
    // with the scale, and the pan makes up the difference.
    const QPointF centre = fittedRect().center();
    // With the centre at 100, the focus at 150, no pan and a zoom from 1 to 2, the offset is 50
    // and the new pan 50 - 100 = -50: the point now lies 100 from the picture's centre, which puts
    // it back at 150.
    const QPointF offset = focus - centre - m_pan;
    const QPointF pan = focus - centre - offset * (next / m_scale);
    // The scale is set before setPan is called, since setPan takes its bounds from m_scale.
    m_scale = next;
    setPan(pan);
    updateCursor();
}

void ZoomableImageView::setScaleRange(qreal min, qreal max)
{
    // The current scale stays as it is; the new limits take effect at the next zoomBy.
    m_minScale = min;
    m_maxScale = max;
}

void ZoomableImageView::resetZoom()
{
    m_scale = 1.0;
    m_pan = QPointF();
    m_dragFrom.reset();
    updateCursor();
    update();
}

void ZoomableImageView::setPan(QPointF pan)
{
    // The zoomed picture may move only as far as it still covers its fitted place.
    const QSizeF room = fittedRect().size() * std::max<qreal>(0, m_scale - 1) / 2;
    // A fitted width of 300 at scale 2 allows 150 pixels either way. At scale 1 or below the room
    // is zero, which keeps the picture centred.
    m_pan = QPointF(std::clamp(pan.x(), -room.width(), room.width()),
                    std::clamp(pan.y(), -room.height(), room.height()));
    update();
}

void ZoomableImageView::updateCursor()
{
    if (m_scale > 1.0)
        setCursor(m_dragFrom ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        unsetCursor();
}

bool ZoomableImageView::event(QEvent* event)
{
    if (event->type() == QEvent::Gesture) {
        pinched(static_cast<QGestureEvent*>(event));
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is an increment, so 0.1 becomes a factor of 1.1.
            zoomBy(1 + gesture->value(), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

void ZoomableImageView::pinched(QGestureEvent* event)
{
    auto* pinch = static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture));
    if (!pinch)
        return;
    if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
        zoomBy(pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint().toPoint()));
    event->accept(pinch);
}

void ZoomableImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(fittedRect(), m_radius, m_radius);
    p.setClipPath(clip);
    p.drawPixmap(shownRect(), m_picture, QRectF(m_picture.rect()));
}

void ZoomableImageView::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y();
    // A purely sideways scroll is ignored, which lets the parent widget have it.
    if (steps == 0) {
        event->ignore();
        return;
    }
    // One notch of a wheel (120) zooms by a fifth.
    zoomBy(std::pow(1.2, steps / 120.0), event->position());
    event->accept();
}

void ZoomableImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_scale > 1.0) {
        m_dragFrom = event->position();
        updateCursor();
    }
    event->accept();
}

void ZoomableImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragFrom)
        return;
    const QPointF now = event->position();
    setPan(m_pan + (now - *m_dragFrom));
    // The start moves along with the pointer, so each event adds just its own step to the pan.
    m_dragFrom = now;
}

void ZoomableImageView::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragFrom.reset();
    updateCursor();
    event->accept();
}

void ZoomableImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    resetZoom();
    event->accept();
}

void ZoomableImageView::resizeEvent(QResizeEvent*)
{
    // The bounds follow the fitted size, so a pan that was allowed before the resize may have to
    // shrink.
    setPan(m_pan);
}

} // namespace velto::ui
