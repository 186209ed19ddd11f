// The printer's bytes made from a receipt image: arbitrary bytes as the PNG (a file picked or
// sent in), and arbitrary small pictures at any print width. A stream is always one well-formed
// raster command whose size matches the rows it carries, then the feed and the cut.

#include "FuzzInput.h"
#include "receipts/EscPos.h"

#include <QImage>

using namespace velto;
using namespace velto::receipts;

namespace {

// Checks the raster blocks of a stream and answers the rows they hold.
int checkStream(const QByteArray& out, int width)
{
    const QByteArray tail("\x1B\x64\x02\n\n\n\n\n\x1D\x56\x30", 11);
    FUZZ_CHECK(out.endsWith(tail), "the stream ends with the feed and the cut");
    qsizetype at = 0;
    int rows = 0;
    const qsizetype end = out.size() - tail.size();
    if (at < end) {
        FUZZ_CHECK(out.mid(at, 3) == QByteArray("\x1B\x61\x31", 3), "centred");
        at += 3;
    }
    while (at < end) {
        FUZZ_CHECK(end - at >= 8 && out.mid(at, 4) == QByteArray("\x1D\x76\x30\x00", 4), "a raster command");
        const int rowBytes = uchar(out.at(at + 4)) | (uchar(out.at(at + 5)) << 8);
        const int height = uchar(out.at(at + 6)) | (uchar(out.at(at + 7)) << 8);
        FUZZ_CHECK(rowBytes == (width + 7) / 8, "the row width");
        FUZZ_CHECK(height > 0, "rows in each block");
        at += 8 + qsizetype(rowBytes) * height;
        FUZZ_CHECK(at <= end, "the block holds what its header says");
        rows += height;
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    FuzzedDataProvider in(data, size);
    const int printWidth =
        in.ConsumeBool() ? (in.ConsumeBool() ? 384 : 576) : in.ConsumeIntegralInRange(1, 1024);

    // A picture of its own: a few pixels, stretched to the roll.
    const int w = in.ConsumeIntegralInRange(1, 48);
    // Now and then a little more than one raster command holds once stretched; mostly a receipt's
    // size, which keeps the runs quick.
    const int stretchedRows = in.ConsumeIntegralInRange(0, 31) == 0 ? 70000 : 2048;
    const int h = in.ConsumeIntegralInRange(1, qBound(1, int(qint64(stretchedRows) * w / printWidth), 256));
    QImage picture(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, in.ConsumeIntegral<quint32>());
    const QByteArray stream = receiptEscPos(picture, printWidth);
    const int expectedRows = qMax(1, qRound(double(printWidth) * h / w));
    FUZZ_CHECK(checkStream(stream, printWidth) == (w == printWidth ? h : expectedRows), "every row printed");

    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray png(rest.data(), qsizetype(rest.size()));
    if (const Result<QByteArray> built = buildReceiptEscPos(png, printWidth))
        (void)checkStream(*built, printWidth);
    (void)fitReceiptWidth(png, printWidth);
    (void)padReceiptImage(png);
    return 0;
}
