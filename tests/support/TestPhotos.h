#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSize>

namespace velto::test {

// A photo-like picture in `format`: a gradient in `hue` with a disc, `size` pixels. Pictures of
// different hues are told apart on screenshots.
inline QByteArray photoBytes(int hue, QSize size = QSize(640, 480), const char* format = "JPEG")
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 120));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor::fromHsv((hue + 180) % 360, 180, 230));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(size.width() / 3, size.height() / 2), size.height() / 5, size.height() / 5);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace velto::test
