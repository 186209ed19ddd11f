#include "receipts/EscPos.h"

#include <QBuffer>

namespace velto::receipts {

namespace {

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
        const QImage grey = scaled.convertToFormat(QImage::Format_Grayscale8);
        const int rowBytes = (width + 7) / 8;
        out.reserve(11 + rowBytes * grey.height() + 11);
        out.append("\x1B\x61\x31", 3);
        out.append("\x1D\x76\x30\x00", 4);
        appendWord(out, rowBytes);
        appendWord(out, grey.height());
        for (int y = 0; y < grey.height(); ++y) {
            const uchar* line = grey.constScanLine(y);
            for (int byte = 0; byte < rowBytes; ++byte) {
                uchar bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = byte * 8 + bit;
                    // A dot where the pixel is darker than middle grey.
                    if (x < width && line[x] < 128)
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
    QImage image;
    if (png.isEmpty() || !image.loadFromData(png, "PNG"))
        return Error::of(QLatin1String("receipt_image"), QStringLiteral("تعذر تجهيز صورة الوصل للطباعة"));
    return receiptEscPos(image, printWidth);
}

// To be written.
QByteArray fitReceiptWidth(const QByteArray& png, int)
{
    return png;
}

QByteArray padReceiptImage(const QByteArray& png)
{
    return png;
}

} // namespace velto::receipts
