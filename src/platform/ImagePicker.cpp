/*
 * Turns a picture's file bytes into the bytes handed on, either untouched or decoded, shrunk and
 * encoded again as JPEG.
 */
#include "platform/ImagePicker.h"

#include <QBuffer>
#include <QImage>

namespace velto {

Result<QByteArray> applyPickOptions(const QByteArray& fileBytes, const ImagePickOptions& options)
{
    if (!options.maxWidth && !options.quality)
        return fileBytes;
    QImage image;
    if (!image.loadFromData(fileBytes))
        return Result<QByteArray>::failure(QStringLiteral("image"), QStringLiteral("الصورة غير صالحة"));
    // With a limit of 800, 1600x1200 becomes 800x600; 640x480 is not enlarged.
    if (options.maxWidth && *options.maxWidth > 0 && image.width() > *options.maxWidth)
        image = image.scaledToWidth(*options.maxWidth, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, hence RGB32; 90 applies when only a width was asked for.
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", options.quality.value_or(90)))
        return Result<QByteArray>::failure(QStringLiteral("image"), QStringLiteral("تعذر ترميز الصورة"));
    return out;
}

} // namespace velto
