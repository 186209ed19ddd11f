#include "receipts/EscPos.h"

#include "receipts/ReceiptPicture.h"

#include <QBuffer>
#include <QColor>
#include <QPainter>

#include <optional>

namespace velto::receipts {

namespace {

// The most rows one raster command can announce.
constexpr int kMaxRasterRows = 0xFFFF;

void appendWord(QByteArray& out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Print and feed two lines, five line feeds, full cut.
void appendFeedAndCut(QByteArray& out)
{
    out.append("\x1B\x64\x02", 3);
    out.append("\n\n\n\n\n", 5);
    out.append("\x1D\x56\x30", 3);
}

// The grey level of a pixel: Rec. 601 luma of its red, green and blue, 0 to 255.
int luminance(QRgb pixel)
{
    return (299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel) + 500) / 1000;
}

std::optional<QImage> decodePng(const QByteArray& png)
{
    QImage image;
    if (png.isEmpty() || !image.loadFromData(png, "PNG") || image.isNull())
        return std::nullopt;
    return image;
}

// PNG bytes of `image`; `quality` 100 writes it uncompressed, -1 at the codec's default.
std::optional<QByteArray> encodePng(const QImage& image, int quality = -1)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG", quality) || png.isEmpty())
        return std::nullopt;
    return png;
}

} // namespace

int dotWidth(ReceiptRoll roll)
{
    return roll == ReceiptRoll::Mm58 ? 384 : 576;
}

QByteArray receiptEscPos(const QImage& image, int width)
{
    QByteArray out;
    if (!image.isNull() && width > 0) {
        QImage scaled = image;
        if (image.width() != width) {
            const int height = qMax(1, qRound(double(width) * image.height() / image.width()));
            scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
        // Unpremultiplied, so a transparent pixel counts by its colour.
        const QImage pixels = scaled.convertToFormat(QImage::Format_ARGB32);
        const int rowBytes = (width + 7) / 8;
        out.reserve(3 + (pixels.height() / kMaxRasterRows + 1) * 8 + qsizetype(rowBytes) * pixels.height() +
                    11);
        out.append("\x1B\x61\x31", 3);
        for (int y = 0; y < pixels.height(); ++y) {
            // The command counts its rows in 16 bits: a taller picture (a narrow one stretched to
            // the roll) goes out as several commands, one below the other.
            if (y % kMaxRasterRows == 0) {
                out.append("\x1D\x76\x30\x00", 4);
                appendWord(out, rowBytes);
                appendWord(out, qMin(kMaxRasterRows, pixels.height() - y));
            }
            const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            for (int byte = 0; byte < rowBytes; ++byte) {
                uchar bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = byte * 8 + bit;
                    // The leftmost pixel is the highest bit; a dot where it is darker than middle grey.
                    if (x < width && luminance(line[x]) < 128)
                        bits |= uchar(0x80 >> bit);
                }
                out.append(char(bits));
            }
        }
    }
    appendFeedAndCut(out);
    return out;
}

Result<QByteArray> buildReceiptEscPos(const QByteArray& png, int printWidth)
{
    // A capture made just now is taken as the picture it was written from, not decoded again.
    const QImage image = receiptPicture(png);
    if (image.isNull())
        return Error::of(QLatin1String("receipt_image"), QStringLiteral("تعذر تجهيز صورة الوصل للطباعة"));
    return receiptEscPos(image, printWidth);
}

QByteArray fitReceiptWidth(const QByteArray& png, int width)
{
    const std::optional<QImage> image = decodePng(png);
    if (!image || width <= 0 || image->width() == width)
        return png;
    const int height = qMax(1, qRound(double(width) * image->height() / image->width()));
    const QImage scaled = image->scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return encodePng(scaled).value_or(png);
}

QByteArray padReceiptImage(const QByteArray& png)
{
    const std::optional<QImage> image = decodePng(png);
    if (!image)
        return png;
    // 120 white rows below the receipt, so that its last lines clear the tear-off edge.
    QImage padded(image->width(), image->height() + 120, QImage::Format_ARGB32);
    padded.fill(QColor(255, 255, 255));
    {
        QPainter painter(&padded);
        painter.drawImage(QPoint(0, 0), *image);
    }
    return encodePng(padded, 100).value_or(png);
}

} // namespace velto::receipts
