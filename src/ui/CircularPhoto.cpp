#include "ui/CircularPhoto.h"

#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace velto::ui {

QPixmap circularPhoto(const std::optional<QByteArray>& photo, int size, int placeholderIcon,
                      const QColor& badge, const QColor& border)
{
    QPixmap canvas(size, size);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = border.isValid() ? 1 : 0;
    QPainterPath circle;
    circle.addEllipse(QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::lightGrey);
    p.drawPath(circle);
    QImage image;
    if (photo)
        image.loadFromData(*photo);
    if (!image.isNull()) {
        p.setClipPath(circle);
        const QImage filled =
            image.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(QPoint((size - filled.width()) / 2, (size - filled.height()) / 2), filled);
        p.setClipping(false);
    } else {
        const int at = (size - placeholderIcon) / 2;
        p.drawPixmap(at, at, iconPixmap(QStringLiteral("person"), Theme::grey, placeholderIcon));
    }
    if (border.isValid()) {
        p.setPen(QPen(border, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(circle);
    }
    if (badge.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(badge);
        p.drawEllipse(QRectF(size - 32, size - 32, 28, 28));
        p.drawPixmap(size - 26, size - 26, iconPixmap(QStringLiteral("photo_camera"), Qt::white, 16));
    }
    return canvas;
}

} // namespace velto::ui
