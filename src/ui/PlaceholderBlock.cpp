/*
 * Paints a plain light-grey rounded rectangle over its whole area, with the height fixed and the
 * width either fixed or left to the layout.
 */
#include "ui/PlaceholderBlock.h"

#include <QPainter>

namespace velto::ui {

PlaceholderBlock::PlaceholderBlock(QSize size, int cornerRadius, QWidget* parent)
    : QWidget(parent), m_radius(cornerRadius)
{
    setFixedHeight(size.height());
    // A width of 0 or less lets the block stretch.
    if (size.width() > 0)
        setFixedWidth(size.width());
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PlaceholderBlock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE0, 0xE0, 0xE0));
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

} // namespace velto::ui
