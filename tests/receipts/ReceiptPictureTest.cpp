// The receipt picture's own PNG writer: what any PNG reader reads back is the picture, pixel for
// pixel, whether it was compressed in one part or several; the picture remembered for the printer
// is the one decoding gives, so the printer's bytes are the same either way.
#include "receipts/ReceiptPicture.h"

#include "receipts/EscPos.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

using namespace velto;
using namespace velto::receipts;

namespace {

// Noise over stripes: nothing a compressor can take for granted.
QImage picture(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = (y / 7) % 3 == 0 ? qRgb(255, 255, 255) : (random.generate() | 0xFF000000u);
    }
    return image;
}

// A receipt-like picture: text and rules on white, as the capture renders it at three times.
QImage receiptLike()
{
    QImage image(1152, 2400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setPixelSize(60);
    p.setFont(font);
    for (int row = 0; row < 30; ++row) {
        p.drawText(QPoint(40 + row * 7, 80 + row * 75), QStringLiteral("175,000 - 2025-07-15 %1").arg(row));
        p.fillRect(QRectF(30, 100 + row * 75, 1000 - row * 13, 2.5 + row % 3),
                   QColor(row * 8, row * 8, row * 8));
    }
    return image;
}

QImage decoded(const QByteArray& png)
{
    QImage image;
    image.loadFromData(png, "PNG");
    return image;
}

} // namespace

class ReceiptPictureTest : public QObject
{
    Q_OBJECT
private slots:
    void readsBackAsWritten_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("one pixel") << QSize(1, 1);
        QTest::newRow("odd width, a few rows") << QSize(7, 3);
        QTest::newRow("58 mm dots, several parts") << QSize(384, 1300);
        QTest::newRow("a capture at three times") << QSize(1152, 3001);
    }
    void readsBackAsWritten()
    {
        QFETCH(QSize, size);
        const QImage image = picture(size, quint32(size.width() * 31 + size.height()));
        const QByteArray png = receiptPng(image);
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage read = decoded(png);
        QCOMPARE(read.size(), size);
        QCOMPARE(read.format(), QImage::Format_RGB32);
        QVERIFY(read == image);
        // Remembered as the reader gives it, and only once.
        const QImage remembered = receiptPicture(png);
        QCOMPARE(remembered.format(), read.format());
        QVERIFY(remembered == read);
        QVERIFY(receiptPicture(png) == read);
    }

    // A picture with an alpha channel is written as the opaque picture it stands for.
    void otherFormatsWrittenOpaque()
    {
        QImage image = picture(QSize(50, 40), 7).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(decoded(receiptPng(image)) == image.convertToFormat(QImage::Format_RGB32));
        QVERIFY(receiptPng(QImage()).isEmpty());
    }

    void printerBytesSameEitherWay()
    {
        const QImage image = receiptLike();
        const QByteArray png = receiptPng(image);
        const QByteArray fromDecoding = receiptEscPos(decoded(png), 576);
        const Result<QByteArray> fromRemembered = buildReceiptEscPos(png, 576);
        QVERIFY(fromRemembered.ok());
        QCOMPARE(fromRemembered.value(), fromDecoding);
        // The next build of the same PNG decodes it, with the same result.
        const Result<QByteArray> again = buildReceiptEscPos(png, 576);
        QVERIFY(again.ok());
        QCOMPARE(again.value(), fromDecoding);
    }

    void notAPicture()
    {
        QVERIFY(receiptPicture(QByteArray()).isNull());
        QVERIFY(receiptPicture(QByteArray("\x89PNG\r\n\x1a\nbroken")).isNull());
        // A PNG cut short is not the picture either.
        const QByteArray png = receiptPng(picture(QSize(64, 64), 3));
        receiptPicture(png);
        QVERIFY(receiptPicture(png.left(png.size() / 2)).isNull());
    }
};

QTEST_MAIN(ReceiptPictureTest)
#include "ReceiptPictureTest.moc"
