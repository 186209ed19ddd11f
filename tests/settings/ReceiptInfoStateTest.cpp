/*
 * Checks how a merchant's print settings are picked, saved and loaded again. Picture bytes go from
 * the fake picker through pickReportImage into a slot of the state, and savePrintSettings then
 * writes texts and pictures to the merchant's print_settings row and to the device preferences
 * that the receipt header reads. The tests follow that path and compare what arrives at each end.
 * They also cover the ways it stops early: a picture that is too large or unreadable, a cancelled
 * pick, a failed save, and opening without a merchant or with a failed read.
 */
#include "settings/print/ReceiptInfoState.h"

#include "common/PreferenceKeys.h"
#include "receipts/StoreHeader.h"
#include "support/FakeContext.h"
#include "support/MerchantStore.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace velto;
using namespace velto::settings;

namespace {

// One flat colour makes a pixel predictable after scaling, so a test can sample a single point to
// see whether the picture covers it.
QByteArray pngOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A readable picture of exactly `size` bytes: a PNG with filler after its end, which readers skip.
QByteArray pictureOfBytes(qsizetype size)
{
    // The filler makes up the difference between `size` and the PNG's own length, so `size` must
    // not be smaller than that PNG.
    QByteArray bytes = pngOf(QSize(40, 40), Qt::red);
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// The column holds the picture as base64 text. The column name is put into the SQL directly
// because an identifier cannot be bound as a parameter, while the user id is bound. Text that does
// not decode to a picture gives a null image.
QImage storedPicture(test::MerchantStore& s, const QString& column)
{
    const QString text =
        test::scalar(s.store.client().database(),
                     QStringLiteral("SELECT %1 FROM print_settings WHERE user_id = ?").arg(column),
                     {s.merchant.id})
            .toString();
    return QImage::fromData(QByteArray::fromBase64(text.toLatin1()));
}

// Returns the column as it is stored, so a picture can be compared by its base64 text without
// decoding it.
QString storedText(test::MerchantStore& s, const QString& column)
{
    return test::scalar(s.store.client().database(),
                        QStringLiteral("SELECT %1 FROM print_settings WHERE user_id = ?").arg(column),
                        {s.merchant.id})
        .toString();
}

} // namespace

// Tests that read the saved row back use MerchantStore. Those that need only the picker, or a
// forced backend error, use FakeContext.
class ReceiptInfoStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pictureSizeLimit_data()
    {
        QTest::addColumn<qsizetype>("bytes");
        QTest::addColumn<bool>("accepted");
        // 2 * 1024 * 1024 = 2097152 bytes. The limit itself is still accepted, and 2097153 is the
        // first size refused.
        QTest::newRow("exactly 2 MiB") << qsizetype(2097152) << true;
        QTest::newRow("one byte more") << qsizetype(2097153) << false;
    }
    void pictureSizeLimit()
    {
        QFETCH(qsizetype, bytes);
        QFETCH(bool, accepted);
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        fx.picker.next = pictureOfBytes(bytes);
        // Confirms the test data first: a picture of the wrong length would make the boundary
        // check meaningless.
        QCOMPARE(fx.picker.next->size(), bytes);
        ReceiptInfoState state(fx.context);
        const auto notices = test::noticesOf(&state);
        // The return value, the slot and the notices must agree: a refused picture leaves the slot
        // unset and gives one warning, an accepted one fills it silently.
        QCOMPARE(test::run(state.pickReportImage(ReportImageSlot::Receipt)), accepted);
        QCOMPARE(state.image(ReportImageSlot::Receipt).isSet(), accepted);
        QCOMPARE(*notices,
                 accepted
                     ? QStringList()
                     : QStringList({"⚠️ الصورة كبيرة جدًا، الحد الأقصى 2MB"}));
    }

    void unreadableAndCancelledPicksChangeNothing()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        ReceiptInfoState state(fx.context);
        // A good picture goes in first, so the two failed picks that follow have something they
        // could wrongly replace.
        fx.picker.next = pngOf(QSize(10, 10), Qt::blue);
        QVERIFY(test::run(state.pickReportImage(ReportImageSlot::Document)));
        const ReportImage before = state.image(ReportImageSlot::Document);
        const auto notices = test::noticesOf(&state);
        fx.picker.next = QByteArray("not a picture");
        QVERIFY(!test::run(state.pickReportImage(ReportImageSlot::Document)));
        // An empty `next` stands for a picker closed without a choice. The pick returns false but
        // adds no notice, which is why the list below holds only the message for the unreadable
        // bytes.
        fx.picker.next.reset();
        QVERIFY(!test::run(state.pickReportImage(ReportImageSlot::Document)));
        QCOMPARE(*notices, QStringList({"فشل قراءة الصورة"}));
        QCOMPARE(state.image(ReportImageSlot::Document).base64, before.base64);
        // The display file of a picked picture.
        QVERIFY(before.file.startsWith(QStringLiteral("/tmp/fake/report_")));
        QVERIFY(fx.files.exists(before.file));
    }

    // A square picture is stretched to the one size every receipt lays out; the first save
    // inserts the merchant's row, and the receipts' header reads the new values at once.
    void firstSaveStretchesAndReachesTheReceipts()
    {
        test::MerchantStore s;
        ReceiptInfoState state(s.fx.context);
        // A merchant without a row still opens as Ready, with empty fields.
        QCOMPARE(test::run(state.load()), ReceiptInfoState::Opening::Ready);
        QVERIFY(state.storeName().isEmpty());
        QVERIFY(!state.image(ReportImageSlot::Receipt).isSet());
        s.fx.picker.next = pngOf(QSize(300, 300), Qt::darkGreen);
        QVERIFY(test::run(state.pickReportImage(ReportImageSlot::Receipt)));

        const auto notices = test::noticesOf(&state);
        // The spaces around the name are there to be trimmed, and the second phone is left empty
        // on purpose.
        QVERIFY(test::run(state.savePrintSettings(QStringLiteral("  متجر المستقبل "),
                                                  QStringLiteral("07701234567"), QString(),
                                                  QStringLiteral("شكراً لزيارتكم\nأهلاً"))));
        QCOMPARE(*notices, QStringList({"تم حفظ إعدادات الطباعة"}));
        const QImage stored = storedPicture(s, QStringLiteral("report_image_url"));
        QCOMPARE(stored.size(), QSize(1513, 648));
        // A point near the bottom right corner shows that the picture was stretched. Scaled with
        // its proportions kept, 300x300 would be only 648 wide in a 1513x648 frame and would not
        // reach x = 1500, even if centred.
        QCOMPARE(stored.pixelColor(1500, 640), QColor(Qt::darkGreen));
        QCOMPARE(storedText(s, QStringLiteral("store_name")), QStringLiteral("متجر المستقبل"));

        // The device copies hold exactly the saved row, empty text for what it lacks.
        QCOMPARE(s.store.prefs.text(prefkey::storeName), QStringLiteral("متجر المستقبل"));
        QCOMPARE(s.store.prefs.text(prefkey::storeNotes), QStringLiteral("شكراً لزيارتكم\nأهلاً"));
        // The key must exist even though its text is empty: the save writes a copy for the missing
        // phone instead of skipping it.
        QVERIFY(s.store.prefs.contains(prefkey::storePhone2));
        QCOMPARE(s.store.prefs.text(prefkey::storePhone2), QString());
        // No picture was picked for the Document slot, so the desktop logo is empty while the
        // handheld one equals report_image_url.
        QCOMPARE(s.store.prefs.text(prefkey::desktopReceiptLogo), QString());
        QCOMPARE(s.store.prefs.text(prefkey::handheldReceiptLogo),
                 storedText(s, QStringLiteral("report_image_url")));

        auto header = test::run(receipts::loadStoreHeader(s.fx.context, receipts::StoreHeaderCopy::Handheld));
        // Two layers are checked before the header is used: the load must succeed, and it must
        // have found a header.
        QVERIFY(header.ok() && header->has_value());
        QCOMPARE((*header)->text(prefkey::storeName), QStringLiteral("متجر المستقبل"));
        QCOMPARE((*header)->text(prefkey::handheldReceiptLogo),
                 storedText(s, QStringLiteral("report_image_url")));
    }

    // Saving a new name only writes the four texts: both stored images stay, the one that does
    // not decode included.
    void nameOnlySaveKeepsBothImages()
    {
        test::MerchantStore s;
        const QString receipt = QString::fromLatin1(pngOf(kReportImageSize, Qt::red).toBase64());
        const QString broken = QStringLiteral("bm90IGEgcGljdHVyZQ==");
        // Inserted through the client and not through the state, so load() meets a row it did not
        // write itself.
        test::must(test::run(s.store.client()
                                 .from(QStringLiteral("print_settings"))
                                 .insert(RowMap{{"user_id", s.merchant.id},
                                                {"store_name", QStringLiteral("القديم")},
                                                {"phone1", QStringLiteral("0770")},
                                                {"notes", QStringLiteral("ملاحظة")},
                                                {"report_image_url", receipt},
                                                {"report_image_url_desktop", broken}})
                                 .execute()),
                   "the stored row");
        ReceiptInfoState state(s.fx.context);
        QCOMPARE(test::run(state.load()), ReceiptInfoState::Opening::Ready);
        QCOMPARE(state.storeName(), QStringLiteral("القديم"));
        QVERIFY(state.image(ReportImageSlot::Receipt).isSet());
        QVERIFY(state.image(ReportImageSlot::Receipt)
                    .file.startsWith(QStringLiteral("/tmp/fake/report_image_mobile_")));
        // The slot looks unset although its column has text. Saving must not take that for a
        // removed picture, or the stored text would be lost.
        QVERIFY(!state.image(ReportImageSlot::Document).isSet());

        // The other three texts go back just as they were loaded, so the name is the only change.
        QVERIFY(test::run(state.savePrintSettings(QStringLiteral("الجديد"), state.phone1(), state.phone2(),
                                                  state.notes())));
        QCOMPARE(storedText(s, QStringLiteral("store_name")), QStringLiteral("الجديد"));
        // Compared as text, so even the same picture encoded again with different bytes would fail
        // here.
        QCOMPARE(storedText(s, QStringLiteral("report_image_url")), receipt);
        QCOMPARE(storedText(s, QStringLiteral("report_image_url_desktop")), broken);
        // Still one row: the save updated the merchant's row and did not add a second.
        QCOMPARE(
            test::scalar(s.store.client().database(), QStringLiteral("SELECT count(*) FROM print_settings"))
                .toInt(),
            1);
    }

    void failedSaveKeepsEverything()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        (void)fx.prefs.setText(prefkey::storeName, QStringLiteral("القديم"));
        ReceiptInfoState state(fx.context);
        QCOMPARE(test::run(state.load()), ReceiptInfoState::Opening::Ready);
        // Set after load(), so only the save meets the error.
        fx.backend.failNext.insert(QStringLiteral("print_settings:upsert"),
                                   Error{QStringLiteral("network"), QStringLiteral("offline"), {}});
        const auto notices = test::noticesOf(&state);
        QVERIFY(!test::run(state.savePrintSettings(QStringLiteral("الجديد"), {}, {}, {})));
        QCOMPARE(*notices, QStringList({"فشل حفظ الإعدادات"}));
        // The device copy keeps the old name when the store refuses the new one, so receipts do
        // not show a name that was never saved.
        QCOMPARE(fx.prefs.text(prefkey::storeName), QStringLiteral("القديم"));
        // The saving flag has to drop on the failure path as well.
        QVERIFY(!state.isSaving());
    }

    void openingNeedsAMerchantAndItsRow()
    {
        test::FakeContext fx;
        // Built and loaded before any merchant is added, which gives NoMerchant and not Failed.
        ReceiptInfoState nobody(fx.context);
        QCOMPARE(test::run(nobody.load()), ReceiptInfoState::Opening::NoMerchant);
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        fx.backend.failNext.insert(QStringLiteral("print_settings:select"),
                                   Error{QStringLiteral("network"), QStringLiteral("offline"), {}});
        // A fresh state on the same context, now with a merchant. A read that fails is reported as
        // Failed, unlike a row that simply does not exist yet, which opens as Ready.
        ReceiptInfoState state(fx.context);
        QCOMPARE(test::run(state.load()), ReceiptInfoState::Opening::Failed);
    }
};

QTEST_GUILESS_MAIN(ReceiptInfoStateTest)
#include "ReceiptInfoStateTest.moc"
