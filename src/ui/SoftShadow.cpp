#include "ui/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velto::ui {

void paintSoftShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& colour, qreal blur,
                     QPointF offset, qreal spread)
{
    if (colour.alpha() == 0 || blur <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Filled rounded rectangles from the outside in, each as dark as it takes for the shade laid
    // over it so far to reach a smooth ramp: nothing at `blur` / 2 outside the edge, the full
    // colour at `blur` / 2 inside it, as a blurred shadow fades.
    const int steps = std::max(6, int(std::ceil(blur)));
    const QRectF base = rect.translated(offset).adjusted(-spread, -spread, spread, spread);
    const qreal full = colour.alphaF();
    qreal laid = 0;
    for (int i = 0; i < steps; ++i) {
        const qreal t = qreal(i + 1) / steps;
        const qreal ramp = t * t * (3 - 2 * t);
        const qreal wanted = full * ramp;
        const qreal alpha = laid >= 1 ? 0 : 1 - (1 - wanted) / (1 - laid);
        laid = wanted;
        if (alpha <= 0)
            continue;
        const qreal grow = blur / 2 - blur * qreal(i) / steps;
        QColor ring = colour;
        ring.setAlphaF(std::min<qreal>(1, alpha));
        painter.setBrush(ring);
        const qreal r = std::max<qreal>(0, radius + grow);
        painter.drawRoundedRect(base.adjusted(-grow, -grow, grow, grow), r, r);
    }
    painter.restore();
}

} // namespace velto::ui
