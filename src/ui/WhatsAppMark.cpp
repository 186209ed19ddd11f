/*
 * Paints the mark into a transparent pixmap at the screen's pixel ratio: a ring and its tail are
 * joined into one stroked outline, then the call icon in the same colour is centred inside.
 */
#include "ui/WhatsAppMark.h"

#include "ui/Icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace velto::ui {

QPixmap whatsAppMark(int size, const QColor& colour, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : qApp->devicePixelRatio();
    // A size of 22 at ratio 2 gives 44 by 44 device pixels, while the painter still counts 0 to
    // 22.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(1.2, size / 11.0);
    // The wider inset at the right and bottom leaves room for the tail: at size 44 the pen is 4
    // and the ring ends at 37.6.
    const QRectF ring = QRectF(0, 0, size, size).adjusted(pen, pen, -pen * 1.6, -pen * 1.6);
    // The bubble: a ring with its tail at the lower left.
    QPainterPath bubble;
    bubble.addEllipse(ring);
    QPainterPath tail;
    tail.moveTo(ring.left() + ring.width() * 0.12, ring.bottom() - ring.height() * 0.30);
    tail.lineTo(ring.left() - pen * 0.2, ring.bottom() + pen * 0.9);
    tail.lineTo(ring.left() + ring.width() * 0.32, ring.bottom() - ring.height() * 0.06);
    p.setPen(QPen(colour, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bubble.united(tail));
    // The handset inside.
    const int inner = int(ring.width() * 0.62);
    const QPointF corner = ring.center() - QPointF(inner / 2.0, inner / 2.0);
    p.drawPixmap(corner, iconPixmap(QStringLiteral("call"), colour, inner, ratio));
    return pixmap;
}

} // namespace velto::ui
