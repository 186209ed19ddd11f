#include "ui/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

namespace velto::ui {

namespace {

// The rings of the shadow of `base` (already moved and grown), laid from the outside in.
void paintRings(QPainter& painter, const QRectF& base, qreal radius, const QColor& colour, qreal blur)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Filled rounded rectangles from the outside in, each as dark as it takes for the shade laid
    // over it so far to reach a smooth ramp: nothing at `blur` / 2 outside the edge, the full
    // colour at `blur` / 2 inside it, as a blurred shadow fades.
    const int steps = std::max(6, int(std::ceil(blur)));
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
}

} // namespace

void paintSoftShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& colour, qreal blur,
                     QPointF offset, qreal spread)
{
    if (colour.alpha() == 0 || blur <= 0)
        return;
    const QRectF base = rect.translated(offset).adjusted(-spread, -spread, spread, spread);
    // The rings are a few dozen antialiased fills of the whole card: drawn once into a picture
    // kept by its size and looks, the shadow of a card that repaints (a pulse, a pressed state, a
    // list scrolling under it) costs one copy.
    const qreal margin = std::ceil(blur / 2) + 1;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF area = base.adjusted(-margin, -margin, margin, margin);
    const QPointF corner(std::floor(area.left()), std::floor(area.top()));
    const QPointF within = area.topLeft() - corner;
    const QSize size(int(std::ceil(area.width() + within.x())), int(std::ceil(area.height() + within.y())));
    if (size.width() <= 0 || size.height() <= 0 || qint64(size.width()) * size.height() > 4'000'000) {
        painter.save();
        paintRings(painter, base, radius, colour, blur);
        painter.restore();
        return;
    }
    const QString key = QStringLiteral("velto-shadow:%1:%2:%3:%4:%5:%6:%7:%8")
                            .arg(base.height(), 0, 'f', 2)
                            .arg(within.x(), 0, 'f', 2)
                            .arg(within.y(), 0, 'f', 2)
                            .arg(base.width(), 0, 'f', 2)
                            .arg(radius, 0, 'f', 2)
                            .arg(blur, 0, 'f', 2)
                            .arg(colour.rgba(), 0, 16)
                            .arg(ratio, 0, 'f', 2);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap(QSizeF(size * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter rings(&picture);
        paintRings(rings, base.translated(-corner), radius, colour, blur);
        rings.end();
        QPixmapCache::insert(key, picture);
    }
    painter.drawPixmap(corner, picture);
}

} // namespace velto::ui
