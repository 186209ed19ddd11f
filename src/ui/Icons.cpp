/*
 * Renders icon names as text in the icon font onto a transparent pixmap, which the icon and label
 * helpers then wrap. The font is installed before each use, so callers need no setup.
 */
#include "ui/Icons.h"

#include "ui/Theme.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>

namespace velto::ui {

QFont iconFont(int pixelSize)
{
    Theme::installIconFont();
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixelSize);
    // Without this Qt could borrow missing glyphs from another font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QPixmap iconPixmap(const QString& materialName, const QColor& color, int size, qreal devicePixelRatio)
{
    // Zero, the default, means the application's own ratio, or 1 when no application object
    // exists.
    if (devicePixelRatio <= 0)
        devicePixelRatio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Size 24 at ratio 2 gives 48 device pixels, while the painter still works in 24 logical
    // units.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(size));
    painter.setPen(color);
    // Icons are pictures, never mirrored by a right-to-left layout.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, materialName);
    return pixmap;
}

QIcon icon(const QString& materialName, const QColor& color, int size)
{
    return QIcon(iconPixmap(materialName, color, size));
}

QLabel* iconLabel(const QString& materialName, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(iconPixmap(materialName, color, size));
    label->setFixedSize(size, size);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace velto::ui
