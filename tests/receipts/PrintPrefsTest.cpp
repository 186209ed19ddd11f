// The merchant's printer rows over the embedded store: what a save stores, which columns a full
// and a network-only write replace and keep, that other platforms and merchants stay out of it,
// and how stored texts read back.
#include "receipts/PrintPrefs.h"

#include "support/MerchantStore.h"
#include "support/StoreFixture.h"

#include <QTest>

using namespace velto;
using namespace velto::receipts;

namespace {

// Writes printer settings through both save paths and reads the rows straight from the embedded
// store, so the checks see what was stored and not just what the save reports. A merchant has one
// row per platform; a full save replaces its columns, unset ones included, and a network-only save
// just some of them. A refusal by the store is tested on a fake backend instead. A PaperCase pairs
// a label, which may be missing, with the text it must be stored as.
struct PaperCase
{
    std::optional<QString> label;
    QString stored;
};

// Texts as a row may hold them, null included, with the three values read from them: the type from
// the method, the size and the label both from the paper.
struct ReadCase
{
    QVariant method;
    QVariant paper;
    PrinterType type;
    PaperSize size;
    QString label;
};

// Store fixture with its clock set to a known time, since updated_at is compared down to the
// millisecond.
struct Merchant : test::MerchantStore
{
    Merchant() : MerchantStore(Identity::SignedOut)
    {
        store.clock.set(QDateTime(QDate(2025, 7, 15), QTime(10, 30, 5, 250)));
    }

    Status save(const PrintPrefs& prefs) { return test::run(savePrintPrefs(fx.context, prefs)); }
    // Looks the row up by merchant and platform, the pair that identifies it. Without a match it
    // gives an empty RowMap, so a missing row shows as a failed comparison and first() is not
    // called on an empty list.
    RowMap row(const QString& platform)
    {
        const RowList rows = store.rows(test::StoreFixture::from(QStringLiteral("user_print_prefs"))
                                            .select()
                                            .eq(QStringLiteral("user_id"), merchant.id)
                                            .eq(QStringLiteral("platform"), platform));
        return rows.isEmpty() ? RowMap() : rows.first();
    }
};

// ip and port stay unset, so a full save of these settings writes them as null.
PrintPrefs bluetoothPrinter()
{
    PrintPrefs prefs;
    prefs.platform = DevicePlatform::Android;
    prefs.method = QStringLiteral("bluetooth");
    prefs.paperLabel = QStringLiteral("58mm");
    prefs.deviceName = QStringLiteral("P-58");
    prefs.deviceAddress = QStringLiteral("AA:BB:CC");
    prefs.extra = QVariantMap{{QStringLiteral("source"), QStringLiteral("android-bluetooth")}};
    return prefs;
}

} // namespace

Q_DECLARE_METATYPE(PaperCase)
Q_DECLARE_METATYPE(ReadCase)

class PrintPrefsTest : public QObject
{
    Q_OBJECT

private slots:
    void storesThePaperOfItsLabel_data();
    void storesThePaperOfItsLabel();
    void aSaveReplacesItsPlatformsRowOnly();
    void aNetworkSetUpKeepsTheBluetoothPrinter();
    void failuresWriteNothingAndSaySo();
    void readsStoredTextsBack_data();
    void readsStoredTextsBack();
};

// Labels match by exact case: "a5" is known and "A5" is not. An unknown or missing label is stored
// as the text "unknown", not as null.
void PrintPrefsTest::storesThePaperOfItsLabel_data()
{
    QTest::addColumn<PaperCase>("c");
    QTest::newRow("80mm") << PaperCase{QStringLiteral("80mm"), QStringLiteral("roll_80")};
    QTest::newRow("58mm") << PaperCase{QStringLiteral("58mm"), QStringLiteral("roll_58")};
    QTest::newRow("a5") << PaperCase{QStringLiteral("a5"), QStringLiteral("a5")};
    QTest::newRow("A5 in capitals") << PaperCase{QStringLiteral("A5"), QStringLiteral("unknown")};
    QTest::newRow("no label") << PaperCase{std::nullopt, QStringLiteral("unknown")};
}

void PrintPrefsTest::storesThePaperOfItsLabel()
{
    QFETCH(PaperCase, c);
    Merchant m;
    // platform is left unset, and the row is then expected under "windows".
    PrintPrefs prefs;
    prefs.method = QStringLiteral("usb");
    prefs.paperLabel = c.label;
    prefs.deviceName = QStringLiteral("XP-80");
    // The capture has to exist before the save, because it collects the lines written during it.
    const test::DiagCapture diag;
    QVERIFY(m.save(prefs));
    const RowMap row = m.row(QStringLiteral("windows"));
    QCOMPARE(row.text(QStringLiteral("paper")), c.stored);
    QCOMPARE(row.text(QStringLiteral("method")), QStringLiteral("usb"));
    QCOMPARE(row.text(QStringLiteral("device_name")), QStringLiteral("XP-80"));
    QCOMPARE(row.text(QStringLiteral("user_id")), m.merchant.id);
    // The diagnostics name the ten columns in their order, nulls included.
    QVERIFY2(
        diag.text().contains(QStringLiteral("📦 البيانات اللي راح تنخزن: {user_id: ") + m.merchant.id +
                             QStringLiteral(", platform: windows, method: usb, paper: ") + c.stored +
                             QStringLiteral(", device_name: XP-80, device_addr: null, ip: null, port: null, "
                                            "extra: null, updated_at: 2025-07-15T10:30:05.250}")),
        qPrintable(diag.text()));
    QVERIFY(diag.text().contains(QStringLiteral("✅ تم الحفظ بنجاح، النتيجة: ")));
}

void PrintPrefsTest::aSaveReplacesItsPlatformsRowOnly()
{
    Merchant m;
    // Rows for two platforms come first, so a save that matched on the merchant alone would show
    // up as a changed row.
    QVERIFY(test::run(
        saveNetworkPrinterRow(m.fx.context, DevicePlatform::Android, QStringLiteral("192.0.2.7"), 9100)));
    QVERIFY(test::run(
        saveNetworkPrinterRow(m.fx.context, DevicePlatform::Ios, QStringLiteral("192.0.2.8"), 9101)));
    // Whole rows are kept for the comparisons below, so a change in any column shows, not just in
    // the printer's address.
    const RowMap android = m.row(QStringLiteral("android"));
    const RowMap ios = m.row(QStringLiteral("ios"));

    // The desktop's row leaves the phones' rows as they are.
    PrintPrefs desktop;
    desktop.method = QStringLiteral("wifi");
    desktop.ip = QStringLiteral("192.0.2.9");
    desktop.port = 9100;
    desktop.extra = QVariantMap{{QStringLiteral("note"), QStringLiteral("raw tcp 9100 default")}};
    QVERIFY(m.save(desktop));
    QCOMPARE(m.row(QStringLiteral("android")), android);
    QCOMPARE(m.row(QStringLiteral("ios")), ios);
    // No label was set, so the full save stores unknown paper even for wifi, where a network-only
    // save writes roll_80.
    QCOMPARE(m.row(QStringLiteral("windows")).text(QStringLiteral("paper")), QStringLiteral("unknown"));

    // A Bluetooth printer saved over the network printer: every column is sent, the address goes.
    QVERIFY(m.save(bluetoothPrinter()));
    const RowMap row = m.row(QStringLiteral("android"));
    QCOMPARE(row.text(QStringLiteral("method")), QStringLiteral("bluetooth"));
    QCOMPARE(row.text(QStringLiteral("paper")), QStringLiteral("roll_58"));
    QCOMPARE(row.text(QStringLiteral("device_addr")), QStringLiteral("AA:BB:CC"));
    // The earlier network save had filled ip and port. A full save must send its unset columns as
    // null, or the old network address would stay on a Bluetooth printer's row.
    QVERIFY(row.value(QStringLiteral("ip")).isNull());
    QVERIFY(row.value(QStringLiteral("port")).isNull());
    QCOMPARE(m.row(QStringLiteral("ios")), ios);
}

// The order of the two saves matters: the Bluetooth row has to exist first, so that the
// network-only save has columns to leave alone. It changes method, paper, ip and port, and keeps
// the device name, device address and extra.
void PrintPrefsTest::aNetworkSetUpKeepsTheBluetoothPrinter()
{
    Merchant m;
    QVERIFY(m.save(bluetoothPrinter()));
    QVERIFY(test::run(
        saveNetworkPrinterRow(m.fx.context, DevicePlatform::Android, QStringLiteral("192.0.2.7"), 9100)));
    const RowMap row = m.row(QStringLiteral("android"));
    QCOMPARE(row.text(QStringLiteral("method")), QStringLiteral("wifi"));
    // The call takes no paper, yet roll_80 replaces the stored roll_58, so a network set-up also
    // resets the paper size.
    QCOMPARE(row.text(QStringLiteral("paper")), QStringLiteral("roll_80"));
    QCOMPARE(row.text(QStringLiteral("ip")), QStringLiteral("192.0.2.7"));
    QCOMPARE(row.value(QStringLiteral("port")).toInt(), 9100);
    QCOMPARE(row.text(QStringLiteral("device_name")), QStringLiteral("P-58"));
    QCOMPARE(row.text(QStringLiteral("device_addr")), QStringLiteral("AA:BB:CC"));
    // extra was saved as a map and reads back as an embedded row.
    QCOMPARE(row.embedded(QStringLiteral("extra")).text(QStringLiteral("source")),
             QStringLiteral("android-bluetooth"));
    // Still one row: the second save updated the existing merchant and platform pair instead of
    // adding another.
    QCOMPARE(m.store.rows(test::StoreFixture::from(QStringLiteral("user_print_prefs")).select()).size(), 1);
}

void PrintPrefsTest::failuresWriteNothingAndSaySo()
{
    // Nobody signed in.
    {
        Merchant m;
        test::must(test::run(m.store.client().auth().signOut()), "sign out");
        const Status saved = m.save(bluetoothPrinter());
        QVERIFY(!saved);
        QCOMPARE(saved.error().message,
                 QStringLiteral("⚠️ لا يوجد مستخدم مسجل دخول."));
        const Status network = test::run(
            saveNetworkPrinterRow(m.fx.context, DevicePlatform::Ios, QStringLiteral("192.0.2.7"), 9100));
        QCOMPARE(network.error().message,
                 QStringLiteral("⚠️ لا يوجد مستخدم مسجل دخول."));
        // The select has no filter, so a row stored under an empty or wrong merchant id would be
        // found too.
        QVERIFY(
            m.store.rows(test::StoreFixture::from(QStringLiteral("user_print_prefs")).select()).isEmpty());
    }
    // The store refuses: the merchant reads why in Arabic, the store's words go to the log.
    test::FakeContext fx;
    // A session has to be started first, or the save would stop at the signed-out error before it
    // reached the failing upsert.
    fx.backend.m_auth.startSession(QStringLiteral("m1"), QStringLiteral("m1@velto.app"));
    fx.backend.failNext.insert(QStringLiteral("user_print_prefs:upsert"),
                               Error::of(QLatin1String("XX000"), QStringLiteral("disk I/O error")));
    const test::DiagCapture diag;
    const Status saved = test::run(savePrintPrefs(fx.context, bluetoothPrinter()));
    QVERIFY(!saved);
    // The message joins a fixed lead with a general text. The comparison is exact, so the code
    // XX000 or the store's own wording leaking into it would fail here.
    QCOMPARE(saved.error().message, QStringLiteral("فشل حفظ الإعدادات: تعذر حفظ البيانات، حاول مرة أخرى"));
    QVERIFY(diag.text().contains(QStringLiteral("❌ خطأ أثناء الحفظ: XX000: disk I/O error")));
    QVERIFY(diag.text().contains(QStringLiteral("📄 Stack trace:\n")));
}

// Null and unrecognised texts fall back to Bluetooth and 80 mm. A save without a label stores
// "unknown", so that row reads back as "80mm" and not as having no label.
void PrintPrefsTest::readsStoredTextsBack_data()
{
    QTest::addColumn<ReadCase>("c");
    QTest::newRow("usb, 80 mm") << ReadCase{QStringLiteral("usb"), QStringLiteral("roll_80"),
                                            PrinterType::Usb, PaperSize::Mm80, QStringLiteral("80mm")};
    QTest::newRow("bluetooth, 58 mm")
        << ReadCase{QStringLiteral("bluetooth"), QStringLiteral("roll_58"), PrinterType::Bluetooth,
                    PaperSize::Mm58, QStringLiteral("58mm")};
    // Both "wifi", which the network-only save writes, and "network" in the next row read as
    // PrinterType::Network.
    QTest::newRow("wifi, a5") << ReadCase{QStringLiteral("wifi"), QStringLiteral("a5"), PrinterType::Network,
                                          PaperSize::A5, QStringLiteral("a5")};
    QTest::newRow("network, unknown paper")
        << ReadCase{QStringLiteral("network"), QStringLiteral("unknown"), PrinterType::Network,
                    PaperSize::Mm80, QStringLiteral("80mm")};
    QTest::newRow("nothing stored") << ReadCase{QVariant(), QVariant(), PrinterType::Bluetooth,
                                                PaperSize::Mm80, QStringLiteral("80mm")};
    // Reading is case-sensitive like saving, so "USB" falls back to Bluetooth and "A5" to 80 mm.
    QTest::newRow("texts of another spelling")
        << ReadCase{QStringLiteral("USB"), QStringLiteral("A5"), PrinterType::Bluetooth, PaperSize::Mm80,
                    QStringLiteral("80mm")};
}

// Size and label are read from the same paper text by separate functions and must agree, roll_58
// giving Mm58 and "58mm".
void PrintPrefsTest::readsStoredTextsBack()
{
    QFETCH(ReadCase, c);
    QCOMPARE(printerTypeFromMethod(c.method), c.type);
    QCOMPARE(paperSizeFromText(c.paper), c.size);
    QCOMPARE(paperLabelFromText(c.paper), c.label);
}

// Runs under a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(PrintPrefsTest)
#include "PrintPrefsTest.moc"
