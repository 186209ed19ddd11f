// The stored form of attachment photos and the temporary files the edit form works on.
#include "customers/AttachmentImages.h"

#include "customers/CustomerRecord.h"
#include "support/DiagCapture.h"
#include "support/FakePlatform.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTest>

using namespace velto;
using namespace velto::customers;

namespace {

// Gives the file bytes of an image in the named format, so the tests can feed in PNG, JPEG or BMP
// without files on disk.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage of a given size has uninitialised pixels, so the fill is needed for a
    // predictable picture.
    image.fill(colour);
    return image;
}

// What the stored text decodes to, with the format the bytes carry.
struct Stored
{
    QImage image;
    QByteArray format;
};

// Undoes the storage form for checking. Text that is not strict base64 gives an empty Stored,
// which then fails the format and size comparisons.
Stored decodeStored(const QString& base64)
{
    // By default Qt skips characters that are not base64; aborting on them keeps a damaged text
    // from passing as valid.
    const auto bytes =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return {};
    QBuffer buffer;
    buffer.setData(*bytes);
    QImageReader reader(&buffer);
    Stored out;
    // No format is given to the reader, so this one is detected from the bytes themselves and
    // shows what was really written.
    out.format = reader.format();
    out.image = reader.read();
    return out;
}

// Files whose writes fail from the `failAt`-th write on (counted from 1).
class FailingFiles : public test::FakeFiles
{
public:
    explicit FailingFiles(int failAt) : m_failAt(failAt) {}
    Status writeAll(const QString& path, const QByteArray& bytes) override
    {
        // The count goes up before the test and includes failed writes. With failAt 3 the first
        // two writes reach the fake files, and the third and later ones fail.
        if (++m_writes >= m_failAt)
            return Error::of(QLatin1String("io"), QStringLiteral("disk full"));
        return FakeFiles::writeAll(path, bytes);
    }

private:
    int m_failAt;
    int m_writes = 0;
};

// Builds a customer row in which each slot column exists: base64 text for the given slots, null
// for the others. Slots are numbered from 1, not 0.
RowMap rowWithSlots(const QHash<int, QByteArray>& bytesBySlot)
{
    RowMap row;
    row.insert(QStringLiteral("cust_name"), QStringLiteral("علي"));
    for (int slot = 1; slot <= kAttachmentSlots; ++slot) {
        if (bytesBySlot.contains(slot))
            row.insert(attachmentSlotColumn(slot), QString::fromLatin1(bytesBySlot.value(slot).toBase64()));
        else
            row.insert(attachmentSlotColumn(slot), QVariant());
    }
    return row;
}

} // namespace

class AttachmentImagesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The stored width is 800 for each source, and the height follows the source's proportions.
    void compressScalesToEightHundredWide_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("stored");
        QTest::newRow("narrow png is enlarged") << QSize(400, 300) << QByteArray("PNG") << QSize(800, 600);
        QTest::newRow("wide jpeg is reduced") << QSize(1600, 900) << QByteArray("JPEG") << QSize(800, 450);
        // 200 * 800 / 300 is 533.33, which is rounded to 533.
        QTest::newRow("height is rounded") << QSize(300, 200) << QByteArray("BMP") << QSize(800, 533);
        // 3 * 800 / 1600 is 1.5; cutting off the fraction would give a height of 1.
        QTest::newRow("half rounds up") << QSize(1600, 3) << QByteArray("PNG") << QSize(800, 2);
    }
    void compressScalesToEightHundredWide()
    {
        QFETCH(QSize, source);
        QFETCH(QByteArray, format);
        QFETCH(QSize, stored);
        const auto text = compressAttachmentImage(encoded(filled(source, Qt::darkCyan), format.constData()));
        QVERIFY(text);
        const Stored out = decodeStored(*text);
        // The result is JPEG whatever format came in.
        QCOMPARE(out.format, QByteArray("jpeg"));
        QCOMPARE(out.image.size(), stored);
    }

    void compressEnlargesWithoutBlending()
    {
        // Two columns, black and white: a smoothing scaler would leave grey where they meet.
        QImage stripes(2, 2, QImage::Format_RGB32);
        // Scaled from 2 to 800 pixels, the black column must fill x 0 to 399 and the white one x
        // 400 to 799.
        for (int y = 0; y < 2; ++y) {
            stripes.setPixel(0, y, qRgb(0, 0, 0));
            stripes.setPixel(1, y, qRgb(255, 255, 255));
        }
        const auto text = compressAttachmentImage(encoded(stripes, "PNG"));
        QVERIFY(text);
        const QImage out = decodeStored(*text).image;
        QCOMPARE(out.size(), QSize(800, 800));
        // JPEG keeps a little ringing at the edge itself; away from it the halves stay pure.
        for (int x : {0, 200, 390, 410, 600, 799}) {
            const int grey = qGray(out.pixel(x, 400));
            if (x < 400)
                QVERIFY2(grey < 24, qPrintable(QStringLiteral("x=%1 grey=%2").arg(x).arg(grey)));
            else
                QVERIFY2(grey > 231, qPrintable(QStringLiteral("x=%1 grey=%2").arg(x).arg(grey)));
        }
    }

    void compressRefusesWhatIsNoImage()
    {
        test::DiagCapture diag;
        QVERIFY(!compressAttachmentImage(QByteArray("this is a receipt, not a photo")));
        QVERIFY(!compressAttachmentImage(QByteArray()));
        // Each refusal reports one diagnostic line, and so do empty bytes, which are not skipped
        // silently.
        QCOMPARE(diag.lines.size(), 2);
        QVERIFY(diag.lines.first().startsWith(QStringLiteral("❌ خطأ في ضغط الصورة: ")));
    }

    void tempFilesHoldTheSlotsInOrder()
    {
        test::FakeFiles files;
        // The explicit length and the byte 0xff make slot 1 binary data, so a detour through text
        // on the way to the file would show up as a mismatch.
        const QHash<int, QByteArray> bytes{
            {1, QByteArray("first\x01\xff", 7)}, {3, QByteArray("third")}, {9, QByteArray("ninth")}};
        RowMap row = rowWithSlots(bytes);
        row.insert(attachmentSlotColumn(5), QString()); // empty text counts as no photo
        const auto paths = attachmentsToTempFiles(files, row);
        QVERIFY(paths);
        // Four slot columns are not null, but slot 5 holds empty text, so three files are
        // expected.
        QCOMPARE(paths->size(), 3);
        QCOMPARE(files.m_files.size(), 3);
        // The name must be a random version 4 UUID (the 4 and the 8, 9, a or b are its fixed
        // marks) followed by the slot number.
        const QRegularExpression name(QStringLiteral(
            "^/tmp/fake/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}_image_(\\d)\\.png$"));
        // File names keep the original slot numbers; the gaps are not closed to 1, 2, 3.
        const QList<int> slotNumbers{1, 3, 9};
        for (int i = 0; i < 3; ++i) {
            const auto match = name.match(paths->at(i));
            QVERIFY2(match.hasMatch(), qPrintable(paths->at(i)));
            QCOMPARE(match.captured(1).toInt(), slotNumbers.at(i));
            QCOMPARE(files.m_files.value(paths->at(i)), bytes.value(slotNumbers.at(i)));
        }
        // A second visit gets new files, never the first visit's names.
        const auto again = attachmentsToTempFiles(files, row);
        QVERIFY(again);
        // Three files from each visit: the first visit's files are neither overwritten nor
        // removed.
        QCOMPARE(files.m_files.size(), 6);
    }

    void tempFilesOfARecordWithoutPhotos()
    {
        test::FakeFiles files;
        const auto paths = attachmentsToTempFiles(files, rowWithSlots({}));
        QVERIFY(paths);
        QVERIFY(paths->isEmpty());
        QVERIFY(files.m_files.isEmpty());
    }

    void failingWriteRemovesWhatWasWritten()
    {
        // Slots 2 and 4 are written and slot 6 fails. The two finished files must then be removed,
        // because the caller gets an error and no paths to clean up with.
        FailingFiles files(3);
        const auto paths = attachmentsToTempFiles(
            files, rowWithSlots({{2, QByteArray("a")}, {4, QByteArray("b")}, {6, QByteArray("c")}}));
        QVERIFY(!paths);
        // The storage error reaches the caller with its own message.
        QCOMPARE(paths.error().message, QStringLiteral("disk full"));
        QVERIFY(files.m_files.isEmpty());
    }

    void slotThatIsNotBase64FailsAndCleansUp()
    {
        test::FakeFiles files;
        // Slot 1 is valid and comes before the broken slot, so a file already written for it must
        // not be left behind.
        RowMap row = rowWithSlots({{1, QByteArray("a")}});
        row.insert(attachmentSlotColumn(2), QStringLiteral("not*base64!"));
        QVERIFY(!attachmentsToTempFiles(files, row));
        QVERIFY(files.m_files.isEmpty());
    }
};

// QImage and its format readers work without a window system, so a core application is enough.
QTEST_GUILESS_MAIN(AttachmentImagesTest)
#include "AttachmentImagesTest.moc"
