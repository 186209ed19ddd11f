/*
 * Draws a pulsing bar and turns a fast downward drag on it into flicked(). Press, move and release
 * share the dragging flag and the last pointer height, while the animation feeds the scale that
 * painting reads.
 */
#include "installments/receive/SheetDragHandle.h"

#include "ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace velto::installments {

SheetDragHandle::SheetDragHandle(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sheetHandle"));
    setFixedHeight(24);
    setCursor(Qt::SizeVerCursor);
    m_pulse.setStartValue(1.0);
    // The scale goes 1.0, 1.1, 1.0 within 1200 ms; equal ends let the endless loop restart without
    // a jump.
    m_pulse.setKeyValueAt(0.5, 1.1);
    m_pulse.setEndValue(1.0);
    m_pulse.setDuration(1200);
    m_pulse.setEasingCurve(QEasingCurve::InOutSine);
    m_pulse.setLoopCount(-1);
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scale = v.toReal();
        update();
    });
}

void SheetDragHandle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At the peak the bar is 44 by 5.5 pixels, which still fits the fixed height of 24.
    const QSizeF bar(40 * m_scale, 5 * m_scale);
    const QRectF r(QPointF((width() - bar.width()) / 2, (height() - bar.height()) / 2), bar);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::Theme::outline);
    p.drawRoundedRect(r, bar.height() / 2, bar.height() / 2);
}

void SheetDragHandle::mousePressEvent(QMouseEvent* event)
{
    // Taken here: the sheet under the handle does not start a drag of its own.
    m_dragging = event->button() == Qt::LeftButton;
    m_lastY = event->globalPosition().y();
    event->accept();
}

void SheetDragHandle::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dragging)
        return;
    const qreal y = event->globalPosition().y();
    // Measured from the previous move event, not from the press: heights 300, 306, 318 give steps
    // of 6 and 12, and only the second is a flick. A slow drag in steps of 5 never counts, however
    // long.
    const qreal step = y - m_lastY;
    m_lastY = y;
    if (step > 10) {
        // Cleared before the signal, so one press gives at most one flick.
        m_dragging = false;
        emit flicked();
    }
}

void SheetDragHandle::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    event->accept();
}

void SheetDragHandle::showEvent(QShowEvent*)
{
    m_pulse.start();
}

void SheetDragHandle::hideEvent(QHideEvent*)
{
    // A hidden handle needs no endless timer; showEvent starts the pulse again.
    m_pulse.stop();
}

} // namespace velto::installments
