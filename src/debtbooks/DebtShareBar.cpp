/*
 * Paints a rounded track in a pale tint of one colour, then the same colour at full strength over
 * the given share of the width; setShare stores both and asks for the repaint.
 */
#include "debtbooks/DebtShareBar.h"

#include "ui/Theme.h"

#include <QPainter>

#include <algorithm>

namespace velto::debtbooks {

DebtShareBar::DebtShareBar(QWidget* parent) : QWidget(parent), m_colour(ui::Theme::primary)
{
    setFixedHeight(8);
}

void DebtShareBar::setShare(double share, const QColor& colour)
{
    m_share = std::clamp(share, 0.0, 1.0);
    m_colour = colour;
    update();
}

void DebtShareBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box = rect();
    const qreal radius = box.height() / 2;
    painter.setBrush(ui::Theme::tint(m_colour, 40));
    painter.drawRoundedRect(box, radius, radius);
    // At 0 the bare track stays; 0.25 on a bar 200 pixels wide fills 50.
    if (m_share <= 0)
        return;
    painter.setBrush(m_colour);
    painter.drawRoundedRect(QRectF(box.left(), box.top(), box.width() * m_share, box.height()), radius,
                            radius);
}

} // namespace velto::debtbooks
