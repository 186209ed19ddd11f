#include "customers/AttachmentImages.h"

#include "core/Diagnostics.h"
#include "customers/CustomerRecord.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QUuid>

#include <cmath>

namespace velto::customers {

namespace {

// The width every stored photo has, whatever the camera gave.
constexpr int kStoredWidth = 800;

Result<QByteArray> storedJpeg(const QByteArray& fileBytes, int quality)
{
    QBuffer input;
    input.setData(fileBytes);
    QImageReader reader(&input);
    QImage image = reader.read();
    if (image.isNull())
        return Result<QByteArray>::failure(QStringLiteral("image_unreadable"), reader.errorString());
    const int height = std::max(1, int(std::lround(double(kStoredWidth) * image.height() / image.width())));
    // Nearest-neighbour on purpose: the stored photo is a plain resampling of the pixels, with no
    // smoothing of edges (a narrower photo is enlarged the same way).
    image = image.scaled(kStoredWidth, height, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .convertToFormat(QImage::Format_RGB32);
    QByteArray jpeg;
    QBuffer output(&jpeg);
    output.open(QIODevice::WriteOnly);
    if (!image.save(&output, "JPEG", quality))
        return Result<QByteArray>::failure(QStringLiteral("image"), QStringLiteral("JPEG encoding failed"));
    return jpeg;
}

void removeAll(Files& files, const QStringList& paths)
{
    for (const QString& path : paths)
        static_cast<void>(files.remove(path)); // best effort: the write failure is what the caller hears of
}

} // namespace

Result<QString> storedPhotoBase64(const QByteArray& fileBytes, int quality)
{
    const auto jpeg = storedJpeg(fileBytes, quality);
    if (!jpeg)
        return jpeg.error();
    return QString::fromLatin1(jpeg->toBase64());
}

std::optional<QString> compressAttachmentImage(const QByteArray& fileBytes, int quality)
{
    const auto stored = storedPhotoBase64(fileBytes, quality);
    if (!stored) {
        diag::log(QStringLiteral("❌ خطأ في ضغط الصورة: ") + stored.error().toString());
        return std::nullopt;
    }
    return *stored;
}

QStringList attachmentImagesOf(const RowMap& row)
{
    QStringList images;
    for (const QString& column : attachmentSlotColumns()) {
        const QString text = row.text(column);
        if (!text.isEmpty())
            images.append(text);
    }
    return images;
}

Result<QStringList> attachmentsToTempFiles(Files& files, const RowMap& row)
{
    const QString folder = files.temporaryDirectory();
    QStringList written;
    for (int slot = 1; slot <= kAttachmentSlots; ++slot) {
        const QString text = row.text(attachmentSlotColumn(slot));
        if (text.isEmpty())
            continue;
        const auto decoded =
            QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            removeAll(files, written);
            return Result<QStringList>::failure(QStringLiteral("base64"),
                                                QStringLiteral("image%1 is not base64").arg(slot));
        }
        // A fresh random name per file, so that two visits never share (or overwrite) a file.
        const QString path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                                   QStringLiteral("_image_%1.png").arg(slot));
        const Status saved = files.writeAll(path, *decoded);
        if (!saved) {
            removeAll(files, written);
            return saved.error();
        }
        written.append(path);
    }
    return written;
}

} // namespace velto::customers
