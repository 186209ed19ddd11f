/*
 * Draws a spinning arc: a timer advances an angle and asks for a repaint, and the paint handler
 * strokes the arc from that angle. The timer runs only between the show and hide events, so a
 * hidden ring causes no repaints.
 */
#include "common/views/ProgressRing.h"

#include <QPainter>
#include <QTimer>

namespace velto {

ProgressRing::ProgressRing(int diameter, int stroke, QColor color, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(stroke), m_color(std::move(color)),
      m_timer(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void ProgressRing::showEvent(QShowEvent*)
{
    m_timer->start();
}

void ProgressRing::hideEvent(QHideEvent*)
{
    m_timer->stop();
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Half the stroke plus half a pixel keeps the thick line inside the widget: a stroke of 4
    // insets by 2.5.
    const qreal inset = m_stroke / 2.0 + 0.5;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts arc angles counter-clockwise in sixteenths of a degree, so negating the angle
    // turns the ring clockwise.
    p.drawArc(r, -m_angle * 16, 270 * 16);
}

} // namespace velto
