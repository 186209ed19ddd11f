#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace velto::ui {

// A shadow painted under a rounded card by the card itself: `colour` fading out over `blur`
// pixels around `rect` moved by `offset`, grown by `spread`. For a card that also takes a
// transform effect (one widget holds one graphics effect) or whose shadow is tinted or pulses.
void paintSoftShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& colour, qreal blur,
                     QPointF offset = {}, qreal spread = 0);

} // namespace velto::ui
