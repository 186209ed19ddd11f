#include "ui/RoundedSurface.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace velto::ui {

RoundedSurface::RoundedSurface(int radius, QWidget* parent) : QWidget(parent), m_radius(radius) {}

void RoundedSurface::resizeEvent(QResizeEvent*)
{
    // A mask, not a painted outline: the children are cut at the corners too.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void RoundedSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::background);
}

} // namespace velto::ui
