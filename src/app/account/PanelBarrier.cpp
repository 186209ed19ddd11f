/*
 * Paints a translucent shade over its whole area and runs the given callback on a mouse press.
 */
#include "app/account/PanelBarrier.h"

#include "ui/Theme.h"

#include <QPainter>

namespace velto::app {

PanelBarrier::PanelBarrier(std::function<void()> tapped, QWidget* parent)
    : QWidget(parent), m_tapped(std::move(tapped))
{}

void PanelBarrier::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), ui::Theme::shade(102));
}

void PanelBarrier::mousePressEvent(QMouseEvent*)
{
    // An empty std::function would throw here, so the constructor needs a real callback.
    m_tapped();
}

} // namespace velto::app
