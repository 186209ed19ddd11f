// What a receipt printer receives for a receipt picture, byte for byte, and the two preparations of
// a picture for a terminal's built-in printer.
#include "receipts/EscPos.h"

#include <QBuffer>
#include <QPainter>
#include <QTest>

using namespace velto;
using namespace velto::receipts;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

const QByteArray kHead = bytes({0x1B, 0x61, 0x31, 0x1D, 0x76, 0x30, 0x00});
const QByteArray kTail = bytes({0x1B, 0x64, 0x02, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x1D, 0x56, 0x30});

QByteArray png(const QImage& image, int quality = -1)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", quality);
    return out;
}

QImage decoded(const QByteArray& data)
{
    QImage image;
    image.loadFromData(data, "PNG");
    return image;
}

QImage white(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// The raster part of a stream: what lies between the header with its sizes and the feed.
QByteArray raster(const QByteArray& stream)
{
    return stream.mid(kHead.size() + 4, stream.size() - kHead.size() - 4 - kTail.size());
}

} // namespace

class EscPosTest : public QObject
{
    Q_OBJECT

private slots:
    void aRollGetsItsWidthAndRows_data();
    void aRollGetsItsWidthAndRows();
    void eachPixelBecomesOneBit();
    void aWideCaptureIsScaledToTheRoll();
    void aTallPictureGoesOutInSeveralRasters();
    void anUndecodablePictureIsNotPrinted();
    void paddingAddsWhiteRowsUncompressed();
    void fittingChangesOnlyTheWidth();
};

void EscPosTest::aRollGetsItsWidthAndRows_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QByteArray>("sizes");
    QTest::newRow("58 mm") << dotWidth(ReceiptRoll::Mm58) << 300 << bytes({0x30, 0x00, 0x2C, 0x01});
    QTest::newRow("80 mm") << dotWidth(ReceiptRoll::Mm80) << 2 << bytes({0x48, 0x00, 0x02, 0x00});
}

void EscPosTest::aRollGetsItsWidthAndRows()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QByteArray, sizes);
    // A white receipt still goes out whole: every raster byte 00, then the feed and the cut.
    const Result<QByteArray> stream = buildReceiptEscPos(png(white(width, height)), width);
    QVERIFY(stream.ok());
    QVERIFY2(!stream->startsWith(bytes({0x1B, 0x40})), "no initialisation command");
    QCOMPARE(stream->left(kHead.size()), kHead);
    QCOMPARE(stream->mid(kHead.size(), 4), sizes);
    QCOMPARE(raster(*stream), QByteArray(width / 8 * height, '\0'));
    QVERIFY(stream->endsWith(kTail));
}

void EscPosTest::eachPixelBecomesOneBit()
{
    // One row of 16 pixels: the leftmost black, a mid grey on each side of the threshold, a red
    // and a transparent black (a dot: it counts by its colour), the rest white.
    QImage image = white(16, 2);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(3, 0, qRgb(127, 127, 127));
    image.setPixel(4, 0, qRgb(128, 128, 128));
    image.setPixel(7, 0, qRgb(255, 0, 0));
    image.setPixel(8, 0, qRgba(0, 0, 0, 0));
    image.setPixel(9, 0, qRgba(255, 255, 255, 0));
    image.setPixel(15, 0, qRgb(10, 10, 10));
    // The second row black from the left to the middle.
    for (int x = 0; x < 8; ++x)
        image.setPixel(x, 1, qRgb(0, 0, 0));
    const QByteArray stream = receiptEscPos(image, 16);
    QCOMPARE(stream.mid(kHead.size(), 4), bytes({0x02, 0x00, 0x02, 0x00}));
    // Row 1: bits 0, 3, 7 (red is darker than middle grey) → 1001 0001; bits 8 and 15 → 1000 0001.
    QCOMPARE(raster(stream), bytes({0x91, 0x81, 0xFF, 0x00}));
}

void EscPosTest::aWideCaptureIsScaledToTheRoll()
{
    // A 384-point preview captured at three times: 1152 pixels wide, 1000 high. Black left third.
    QImage capture = white(1152, 1000);
    {
        QPainter painter(&capture);
        painter.fillRect(0, 0, 384, 1000, Qt::black);
    }
    const Result<QByteArray> stream = buildReceiptEscPos(png(capture), 384);
    QVERIFY(stream.ok());
    // 48 bytes a row, 1000 ÷ 3 = 333.3 → 333 rows.
    QCOMPARE(stream->mid(kHead.size(), 4), bytes({0x30, 0x00, 0x4D, 0x01}));
    const QByteArray dots = raster(*stream);
    QCOMPARE(dots.size(), 48 * 333);
    QByteArray row(16, char(0xFF));
    row.append(QByteArray(32, '\0'));
    QCOMPARE(dots.left(48), row);
    QCOMPARE(dots.right(48), row);

    // The 80 mm roll takes the same capture 576 dots wide, 500 rows.
    const Result<QByteArray> wide = buildReceiptEscPos(png(capture), 576);
    QVERIFY(wide.ok());
    QCOMPARE(wide->mid(kHead.size(), 4), bytes({0x48, 0x00, 0xF4, 0x01}));
}

void EscPosTest::aTallPictureGoesOutInSeveralRasters()
{
    // A picture 1 pixel wide stretched to the 80 mm roll is 576 × 69120 dots: more rows than one
    // command can announce (its count has 16 bits). Each command carries the rows it announces.
    QImage narrow(1, 120, QImage::Format_ARGB32);
    narrow.fill(Qt::black);
    const QByteArray stream = receiptEscPos(narrow, 576);
    QVERIFY(stream.endsWith(kTail));
    const qsizetype first = kHead.size() + 4;
    QCOMPARE(stream.left(kHead.size()), kHead);
    QCOMPARE(stream.mid(kHead.size(), 4), bytes({0x48, 0x00, 0xFF, 0xFF}));
    const qsizetype second = first + 72 * 65535;
    QCOMPARE(stream.mid(second, 8), bytes({0x1D, 0x76, 0x30, 0x00, 0x48, 0x00, 0x01, 0x0E}));
    QCOMPARE(stream.size(), second + 8 + 72 * 3585 + kTail.size());
    QCOMPARE(stream.mid(second + 8, 72), QByteArray(72, char(0xFF)));
}

void EscPosTest::anUndecodablePictureIsNotPrinted()
{
    // A slip with only the feed and the cut would look like a printed receipt: nothing is sent.
    const QByteArray damaged = png(white(384, 10)).left(40);
    for (const QByteArray& input : {damaged, QByteArray(), QByteArray("not a picture")}) {
        const Result<QByteArray> stream = buildReceiptEscPos(input, 384);
        QVERIFY(!stream.ok());
        QVERIFY(!stream.error().message.isEmpty());
    }
}

void EscPosTest::paddingAddsWhiteRowsUncompressed()
{
    QImage receipt(384, 1000, QImage::Format_ARGB32);
    receipt.fill(Qt::black);
    const QByteArray padded = padReceiptImage(png(receipt));
    const QImage out = decoded(padded);
    QCOMPARE(out.size(), QSize(384, 1120));
    QCOMPARE(QColor(out.pixel(0, 999)), QColor(Qt::black));
    QCOMPARE(QColor(out.pixel(383, 999)), QColor(Qt::black));
    for (int y = 1000; y < 1120; y += 17)
        QCOMPARE(QColor(out.pixel(y % 384, y)), QColor(255, 255, 255));
    QCOMPARE(QColor(out.pixel(383, 1119)), QColor(255, 255, 255));
    // Uncompressed: at least every pixel's bytes, where compressed black and white would take a
    // few kilobytes.
    QVERIFY2(padded.size() >= 384 * 1120 * 3, qPrintable(QString::number(padded.size())));

    // What does not decode comes back as it was.
    QCOMPARE(padReceiptImage(QByteArray("junk")), QByteArray("junk"));
}

void EscPosTest::fittingChangesOnlyTheWidth()
{
    const QByteArray capture = png(white(960, 2500));
    const QImage fitted = decoded(fitReceiptWidth(capture, 384));
    QCOMPARE(fitted.size(), QSize(384, 1000));
    // Already of that width, a width of nothing or a picture that does not decode: unchanged.
    const QByteArray narrow = png(white(384, 100));
    QCOMPARE(fitReceiptWidth(narrow, 384), narrow);
    QCOMPARE(fitReceiptWidth(narrow, 0), narrow);
    QCOMPARE(fitReceiptWidth(QByteArray("junk"), 384), QByteArray("junk"));
}

QTEST_GUILESS_MAIN(EscPosTest)
#include "EscPosTest.moc"
