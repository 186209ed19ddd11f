#include "ui/BusyIndicator.h"

#include "ui/Theme.h"

#include <QPainter>

#include <algorithm>

namespace velto::ui {

BusyIndicator::BusyIndicator(QWidget* parent, int diameter, QColor color)
    : QWidget(parent), m_diameter(diameter), m_color(color.isValid() ? color : Theme::primary)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void BusyIndicator::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void BusyIndicator::setStrokeWidth(qreal width)
{
    m_strokeWidth = width;
    update();
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_strokeWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const qreal side = std::min(width(), height()) - m_strokeWidth;
    QRectF circle(0, 0, side, side);
    circle.moveCenter(QRectF(rect()).center());
    // A 270° arc turning clockwise; angles in sixteenths of a degree, counter-clockwise positive.
    painter.drawArc(circle, -m_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent*)
{
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

} // namespace velto::ui
