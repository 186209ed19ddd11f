#include "receipts/ReceiptPicture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>
#include <zlib.h>

namespace velto::receipts {

namespace {

// Rows converted and handed to the compressor at a time: small buffers, reused.
constexpr int kRowsPerChunk = 16;
// A part is compressed on a thread of its own; fewer rows than this are not worth one.
constexpr int kMinRowsPerPart = 256;
constexpr int kMaxParts = 8;
constexpr int kRememberMs = 10000;

// One horizontal band of the picture as a raw deflate stream that ends on a byte boundary, so the
// bands' streams follow one another as one stream (the last one closes it).
struct Band
{
    QByteArray deflated;
    uLong adler = adler32(0L, Z_NULL, 0);
    z_off_t length = 0;
    bool done = false;
};

void deflateBand(const QImage& image, int firstRow, int endRow, bool last, Band& band)
{
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    const int width = image.width();
    const size_t rowBytes = 1 + size_t(width) * 3;
    std::vector<uchar> rows(rowBytes * kRowsPerChunk);
    std::vector<uchar> out(size_t(1) << 16);
    bool failed = false;
    for (int y = firstRow; y < endRow && !failed; y += kRowsPerChunk) {
        const int chunkEnd = std::min(endRow, y + kRowsPerChunk);
        uchar* d = rows.data();
        for (int row = y; row < chunkEnd; ++row) {
            *d++ = 0; // the row's filter: none
            const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(row));
            for (int x = 0; x < width; ++x) {
                const QRgb p = pixels[x];
                *d++ = uchar(qRed(p));
                *d++ = uchar(qGreen(p));
                *d++ = uchar(qBlue(p));
            }
        }
        const auto size = uInt(d - rows.data());
        band.adler = adler32(band.adler, rows.data(), size);
        band.length += z_off_t(size);
        z.next_in = rows.data();
        z.avail_in = size;
        const int flush = chunkEnd < endRow ? Z_NO_FLUSH : (last ? Z_FINISH : Z_SYNC_FLUSH);
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            if (deflate(&z, flush) == Z_STREAM_ERROR) {
                failed = true;
                break;
            }
            band.deflated.append(reinterpret_cast<const char*>(out.data()),
                                 qsizetype(out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    band.done = !failed;
}

void appendBigEndian(QByteArray& out, quint32 value)
{
    out.append(char(value >> 24));
    out.append(char(value >> 16));
    out.append(char(value >> 8));
    out.append(char(value));
}

// A chunk: its length, type, data and the CRC of type and data.
void appendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    appendBigEndian(png, quint32(data.size()));
    const qsizetype start = png.size();
    png.append(type, 4);
    png.append(data);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(png.constData() + start),
                            uInt(png.size() - start));
    appendBigEndian(png, quint32(crc));
}

struct Remembered
{
    QByteArray png;
    QImage image;
    QDeadlineTimer until;
    quint64 generation = 0;
};

QMutex& rememberedLock()
{
    static QMutex lock;
    return lock;
}

Remembered& remembered()
{
    static Remembered last;
    return last;
}

void remember(const QByteArray& png, const QImage& image)
{
    quint64 generation = 0;
    {
        const QMutexLocker locker(&rememberedLock());
        Remembered& last = remembered();
        generation = ++last.generation;
        last.png = png;
        last.image = image;
        last.until = QDeadlineTimer(kRememberMs);
    }
    // Let go of the picture's memory once it is no longer wanted.
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(kRememberMs, app, [generation] {
            const QMutexLocker locker(&rememberedLock());
            Remembered& last = remembered();
            if (last.generation == generation) {
                last.png = {};
                last.image = {};
            }
        });
}

} // namespace

QByteArray receiptPng(const QImage& source)
{
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return {};
    // As a PNG reader gives an opaque RGB picture back.
    const QImage image =
        source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const int height = image.height();
    const int bandCount = std::clamp(std::min(kMaxParts, QThread::idealThreadCount()), 1,
                                     std::max(1, height / kMinRowsPerPart));
    std::vector<Band> bands(static_cast<size_t>(bandCount));
    const auto firstRow = [&](int band) { return int(qint64(height) * band / bandCount); };
    const auto work = [&](int band) {
        deflateBand(image, firstRow(band), firstRow(band + 1), band == bandCount - 1, bands[size_t(band)]);
    };

    std::vector<std::unique_ptr<QThread>> helpers;
    for (int band = 1; band < bandCount; ++band) {
        helpers.emplace_back(QThread::create(work, band));
        helpers.back()->start();
    }
    work(0);
    for (size_t i = 0; i < helpers.size(); ++i) {
        helpers[i]->wait();
        // A thread that could not start leaves its band to this one.
        if (!bands[i + 1].done)
            work(int(i) + 1);
    }

    QByteArray idat;
    idat.append("\x78\x01", 2); // zlib: deflate with a 32 KiB window, fastest level
    uLong adler = adler32(0L, Z_NULL, 0);
    for (const Band& band : bands) {
        if (!band.done)
            return {};
        idat.append(band.deflated);
        adler = adler32_combine(adler, band.adler, band.length);
    }
    appendBigEndian(idat, quint32(adler));

    QByteArray header;
    appendBigEndian(header, quint32(image.width()));
    appendBigEndian(header, quint32(height));
    header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter method, no interlace

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.reserve(8 + 25 + idat.size() + 12 + 12);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", idat);
    appendChunk(png, "IEND", QByteArray());
    remember(png, image);
    return png;
}

QImage receiptPicture(const QByteArray& png)
{
    {
        const QMutexLocker locker(&rememberedLock());
        Remembered& last = remembered();
        if (!last.png.isEmpty() && !last.until.hasExpired() && last.png == png) {
            QImage image = last.image;
            last.png = {};
            last.image = {};
            return image;
        }
    }
    QImage image;
    if (png.isEmpty() || !image.loadFromData(png, "PNG"))
        return {};
    return image;
}

} // namespace velto::receipts
