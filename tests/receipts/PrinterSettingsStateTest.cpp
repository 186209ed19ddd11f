// The printer settings without a display, over the store: which option each platform marks for
// the rows stored, and the choices made on the screen (the Android A5 document and a Bluetooth
// printer found by a scan).
#include "receipts/settings/PrinterSettingsState.h"

#include "common/PreferenceKeys.h"
#include "support/MerchantStore.h"
#include "support/StoreFixture.h"

#include <QTest>

using namespace velto;
using namespace velto::receipts;

namespace {

// One row to seed. The fields are variants because a null in each of them is a case of its own: no
// platform, no method or no paper.
struct StoredRow
{
    QVariant platform;
    QVariant method;
    QVariant paper;
};

// Rows to seed and the marks expected from them. The cases are filled by position, so the order of
// the fields matters: rows, windows, ios, android.
struct MarksCase
{
    QList<StoredRow> rows;
    // The marked options of each platform.
    QStringList windows;
    QStringList ios;
    QStringList android;
};

// The labels as the options show them. They are compared as whole strings, so the wording must be
// the same.
const QString cable80 = QStringLiteral("طباعة بالكيبل 80 ملم");
const QString cable58 = QStringLiteral("طباعة بالكيبل 58 ملم");
const QString cableA5 = QStringLiteral("طباعة بالكيبل A5");
const QString wifi = QStringLiteral("طباعة واي فاي");
const QString bluetooth = QStringLiteral("طباعة بالبلوتوث");
const QString documentA5 = QStringLiteral("طباعة وصل A5");
const QString searching = QStringLiteral("🔍 جاري البحث عن الطابعات القريبة...");

// A merchant with a store but no window. Rows are seeded first and loaded() is called after, since
// it reads the table at that moment.
struct Merchant : test::MerchantStore
{
    Merchant() : MerchantStore(Identity::SignedOut) {}

    // The platform goes in as it stands, so a null one reaches the table as a null.
    void seed(const StoredRow& row)
    {
        store.seed(QStringLiteral("user_print_prefs"), RowMap{{"user_id", merchant.id},
                                                              {"platform", row.platform},
                                                              {"method", row.method},
                                                              {"paper", row.paper}});
    }
    // An empty map stands for no row, which is how a test shows that nothing was saved.
    RowMap row(const QString& platform)
    {
        const RowList rows = store.rows(test::StoreFixture::from(QStringLiteral("user_print_prefs"))
                                            .select()
                                            .eq(QStringLiteral("user_id"), merchant.id)
                                            .eq(QStringLiteral("platform"), platform));
        return rows.isEmpty() ? RowMap() : rows.first();
    }
    // Each load is run to its end before the next, so the marks are ready when the state is
    // returned and no test has to wait for them.
    std::unique_ptr<PrinterSettingsState> loaded()
    {
        auto state = std::make_unique<PrinterSettingsState>(fx.context, PaperSize::Mm80);
        test::run(state->loadDesktopPrintPrefs());
        test::run(state->loadAllPrintPrefs());
        return state;
    }
};

// Selects the platform as a side effect and leaves it selected, since options() speaks of the
// selected platform alone. The texts keep the order of the options.
QStringList marked(PrinterSettingsState& state, DevicePlatform platform)
{
    state.selectPlatform(platform);
    QStringList texts;
    for (const auto& entry : state.options()) {
        if (entry.marked)
            texts.append(entry.text);
    }
    return texts;
}

// Unlike marked(), this leaves the selection alone and lists every option, marked or not.
QStringList optionTexts(const PrinterSettingsState& state)
{
    QStringList texts;
    for (const auto& entry : state.options())
        texts.append(entry.text);
    return texts;
}

} // namespace

// Qt Test carries a case as a QVariant, so the type has to be declared to the meta-type system,
// outside any namespace and before its first use.
Q_DECLARE_METATYPE(MarksCase)

class PrinterSettingsStateTest : public QObject
{
    Q_OBJECT

private slots:
    void offersEachPlatformsOptions();
    void marksTheStoredChoice_data();
    void marksTheStoredChoice();
    void theA5DocumentIsStoredForAndroid();
    void aBluetoothPrinterIsChosenFromTheNamedDevices();
    void aScanThatCannotStartEndsTheChoice();
    void aFailedSaveChangesNoMark();
};

void PrinterSettingsStateTest::offersEachPlatformsOptions()
{
    test::FakeContext fx;
    PrinterSettingsState state(fx.context, PaperSize::Mm80);
    state.start();
    QCOMPARE(state.selectedPlatform(), DevicePlatform::Windows);
    // The lists are compared in order, so this also fixes the order in which the merchant sees the
    // options.
    QCOMPARE(optionTexts(state), (QStringList{cable80, cable58, cableA5, wifi}));
    state.selectPlatform(DevicePlatform::Ios);
    QCOMPARE(optionTexts(state), QStringList{wifi});
    state.selectPlatform(DevicePlatform::Android);
    QCOMPARE(optionTexts(state), (QStringList{bluetooth, wifi, documentA5}));
    // Cable options have a label for their paper. The network option has no paper and gives
    // nullopt, not an empty string.
    QCOMPARE(PrinterSettingsState::cablePaperLabel(PrinterSettingsState::Option::DesktopCable58),
             QStringLiteral("58mm"));
    QCOMPARE(PrinterSettingsState::cablePaperLabel(PrinterSettingsState::Option::DesktopWifi), std::nullopt);
}

void PrinterSettingsStateTest::marksTheStoredChoice_data()
{
    const QString win = QStringLiteral("windows");
    QTest::addColumn<MarksCase>("c");
    QTest::newRow("no rows") << MarksCase{{}, {}, {}, {}};
    // A row alone is enough to mark Bluetooth, whereas the case above, with no row, marks nothing.
    QTest::newRow("android without a method")
        << MarksCase{{{QStringLiteral("android"), QVariant(), QVariant()}}, {}, {}, {bluetooth}};
    // The expected mark tells whose row it is: usb with a5 is the A5 document on Android, but
    // would be the A5 cable on Windows.
    QTest::newRow("a row without a platform is android's")
        << MarksCase{{{QVariant(), QStringLiteral("usb"), QStringLiteral("a5")}}, {}, {}, {documentA5}};
    // The method decides here; the unknown paper does not keep the network option from being
    // marked.
    QTest::newRow("desktop network printer")
        << MarksCase{{{win, QStringLiteral("wifi"), QStringLiteral("unknown")}}, {wifi}, {}, {}};
    QTest::newRow("desktop 58 mm cable")
        << MarksCase{{{win, QStringLiteral("usb"), QStringLiteral("roll_58")}}, {cable58}, {}, {}};
    // Shows the fallback: with usb and no paper, the 80 mm cable is marked.
    QTest::newRow("desktop cable without a paper is 80 mm")
        << MarksCase{{{win, QStringLiteral("usb"), QVariant()}}, {cable80}, {}, {}};
    QTest::newRow("desktop A5 cable")
        << MarksCase{{{win, QStringLiteral("usb"), QStringLiteral("a5")}}, {cableA5}, {}, {}};
    // The phone's network printer is not Android's: Android has no row and marks nothing.
    QTest::newRow("iphone network printer only") << MarksCase{
        {{QStringLiteral("ios"), QStringLiteral("network"), QStringLiteral("roll_80")}}, {}, {wifi}, {}};
    // The iPhone row says wifi here and network in the case above, and both mark the same option.
    // The rows also check that usb means a cable on Windows and the document on Android.
    QTest::newRow("every platform") << MarksCase{
        {{win, QStringLiteral("usb"), QStringLiteral("roll_80")},
         {QStringLiteral("ios"), QStringLiteral("wifi"), QStringLiteral("roll_80")},
         {QStringLiteral("android"), QStringLiteral("usb"), QStringLiteral("a5")}},
        {cable80},
        {wifi},
        {documentA5}};
}

void PrinterSettingsStateTest::marksTheStoredChoice()
{
    QFETCH(MarksCase, c);
    Merchant m;
    for (const StoredRow& row : c.rows)
        m.seed(row);
    // Loaded after the seeding, or the state would know none of the rows.
    const std::unique_ptr<PrinterSettingsState> state = m.loaded();
    // Each platform in turn, and back again: the marks are the platform's own every time.
    for (int round = 0; round < 2; ++round) {
        // The second round starts with Windows selected and the marks must come out the same, so
        // changing platforms must not alter what was loaded.
        QCOMPARE(marked(*state, DevicePlatform::Ios), c.ios);
        QCOMPARE(marked(*state, DevicePlatform::Android), c.android);
        QCOMPARE(marked(*state, DevicePlatform::Windows), c.windows);
    }
}

void PrinterSettingsStateTest::theA5DocumentIsStoredForAndroid()
{
    Merchant m;
    // Starts from a Bluetooth printer on 58 mm paper, so the new choice has something to replace.
    m.seed({QStringLiteral("android"), QStringLiteral("bluetooth"), QStringLiteral("roll_58")});
    const std::unique_ptr<PrinterSettingsState> state = m.loaded();
    state->selectPlatform(DevicePlatform::Android);
    QVERIFY(test::run(state->chooseA5()));
    // The mark moves without loading again: Bluetooth is no longer marked and the document is the
    // only one.
    QCOMPARE(marked(*state, DevicePlatform::Android), QStringList{documentA5});
    const RowMap row = m.row(QStringLiteral("android"));
    // The document is stored as usb with paper a5, the same pair that marks it when the rows are
    // loaded.
    QCOMPARE(row.text(QStringLiteral("method")), QStringLiteral("usb"));
    QCOMPARE(row.text(QStringLiteral("paper")), QStringLiteral("a5"));
    // A document has no printer behind it, so no device name is stored.
    QVERIFY(row.value(QStringLiteral("device_name")).isNull());
    QCOMPARE(row.embedded(QStringLiteral("extra")).text(QStringLiteral("source")),
             QStringLiteral("android-usb-a5"));
}

void PrinterSettingsStateTest::aBluetoothPrinterIsChosenFromTheNamedDevices()
{
    Merchant m;
    test::FakeBluetoothClient& client = m.fx.bluetooth;
    // What the scan reports, in two batches: A1 comes in both, and B2 has no name.
    client.scanBatches = {{{QStringLiteral("A1"), QStringLiteral("P-58")}, {QStringLiteral("B2"), QString()}},
                          {{QStringLiteral("A1"), QStringLiteral("P-58")}}};
    // Devices already connected are offered too. C3 is new, A1 repeats a scanned one and D4 has no
    // name.
    client.connected = {{QStringLiteral("C3"), QStringLiteral("XP-80")},
                        {QStringLiteral("A1"), QStringLiteral("P-58")},
                        {QStringLiteral("D4"), QString()}};
    const std::unique_ptr<PrinterSettingsState> state = m.loaded();
    state->selectPlatform(DevicePlatform::Android);
    // Long enough for both batches and short enough for a test.
    state->setScanDuration(std::chrono::milliseconds(80));
    // Collects the notices from here on, so the later comparisons see this test's messages alone.
    const auto notices = test::noticesOf(state.get());

    // A1 turns up three times, twice in the scan and once as connected, and is kept once. C3
    // follows it, so scanned devices come before connected ones. B2 and D4 are dropped.
    const QList<BluetoothDevice> found = test::run(state->findBluetoothPrinters());
    // Named devices only, each once.
    QCOMPARE(found, (QList<BluetoothDevice>{{QStringLiteral("A1"), QStringLiteral("P-58")},
                                            {QStringLiteral("C3"), QStringLiteral("XP-80")}}));
    QVERIFY(client.calls.contains(QStringLiteral("startScan")));
    // The scan must also be stopped on the client, not only marked as over in the state.
    QVERIFY(client.calls.contains(QStringLiteral("stopScan")));
    QVERIFY(!state->isScanning());
    // Finding printers adds no notice of its own; the search message is the only one.
    QCOMPARE(*notices, QStringList{searching});

    // Position 1 of the result is C3, the XP-80.
    QVERIFY(test::run(state->saveBluetoothPrinter(found.at(1), QStringLiteral("80mm"))));
    QCOMPARE(notices->last(), QStringLiteral("✅ تم حفظ الطابعة XP-80 (80mm) بنجاح"));
    // The choice is kept in two places: the device's own preferences and the merchant's row.
    QCOMPARE(m.store.prefs.text(prefkey::printerName), QStringLiteral("XP-80"));
    QCOMPARE(m.store.prefs.text(prefkey::printerId), QStringLiteral("C3"));
    // The device keeps the paper as the label given, 80mm, while the row below holds roll_80 for
    // the same choice.
    QCOMPARE(m.store.prefs.text(prefkey::printerPaper), QStringLiteral("80mm"));
    const RowMap row = m.row(QStringLiteral("android"));
    QCOMPARE(row.text(QStringLiteral("method")), QStringLiteral("bluetooth"));
    QCOMPARE(row.text(QStringLiteral("paper")), QStringLiteral("roll_80"));
    QCOMPARE(row.text(QStringLiteral("device_name")), QStringLiteral("XP-80"));
    QCOMPARE(row.text(QStringLiteral("device_addr")), QStringLiteral("C3"));
    QCOMPARE(row.embedded(QStringLiteral("extra")).text(QStringLiteral("source")),
             QStringLiteral("android-bluetooth"));
    // Saving for Android marks nothing on the iPhone's side.
    QCOMPARE(marked(*state, DevicePlatform::Ios), QStringList());
    QCOMPARE(marked(*state, DevicePlatform::Android), QStringList{bluetooth});

    // Only unnamed devices around: nothing to offer.
    client.scanBatches.clear();
    // The scan batches had to be emptied as well, or A1 would still be found there.
    client.connected = {{QStringLiteral("D4"), QString()}};
    QVERIFY(test::run(state->findBluetoothPrinters()).isEmpty());
    // A scan that ran and found nothing says so, unlike one that could not start.
    QCOMPARE(notices->last(), QStringLiteral("❌ لم يتم العثور على أي طابعة."));
}

void PrinterSettingsStateTest::aScanThatCannotStartEndsTheChoice()
{
    Merchant m;
    // This computer's own client: no adapter, so the scan fails to start.
    DesktopBluetoothClient desktop;
    // The context holds a bare pointer. The client is declared before the state, so it outlives
    // the state that uses it.
    m.fx.context.bluetooth = &desktop;
    const std::unique_ptr<PrinterSettingsState> state = m.loaded();
    state->selectPlatform(DevicePlatform::Android);
    const auto notices = test::noticesOf(state.get());
    QVERIFY(test::run(state->findBluetoothPrinters()).isEmpty());
    // A failed start adds no message to the search one, not even the one for an empty result.
    QCOMPARE(*notices, QStringList{searching});
    // A failed start must clear the scanning flag too, or the state would seem busy for good.
    QVERIFY(!state->isScanning());
    // A machine without any client says the same and nothing more.
    m.fx.context.bluetooth = nullptr;
    // The client was swapped after the state was made and the new value counts, so a missing
    // client must be handled at each search.
    QVERIFY(test::run(state->findBluetoothPrinters()).isEmpty());
    QCOMPARE(*notices, (QStringList{searching, searching}));
    QVERIFY(m.row(QStringLiteral("android")).isEmpty());
}

void PrinterSettingsStateTest::aFailedSaveChangesNoMark()
{
    Merchant m;
    // This row gives the mark that has to survive the failed saves.
    m.seed({QStringLiteral("android"), QStringLiteral("wifi"), QStringLiteral("roll_80")});
    const std::unique_ptr<PrinterSettingsState> state = m.loaded();
    state->selectPlatform(DevicePlatform::Android);
    // Signing out comes after loading: the rows are already read, and only the saves that follow
    // fail.
    test::must(test::run(m.store.client().auth().signOut()), "sign out");
    const auto notices = test::noticesOf(state.get());
    // A failed save is reported by the returned false alone. The check on the notices below proves
    // that no success message was sent.
    QVERIFY(!test::run(state->saveBluetoothPrinter({QStringLiteral("C3"), QStringLiteral("XP-80")},
                                                   QStringLiteral("58mm"))));
    QVERIFY(!test::run(state->chooseA5()));
    QVERIFY(notices->isEmpty());
    // The network option is still marked, so neither failed save moved the mark to its own option.
    QCOMPARE(marked(*state, DevicePlatform::Android), QStringList{wifi});
    // What the device keeps was written before the save.
    QCOMPARE(m.store.prefs.text(prefkey::printerId), QStringLiteral("C3"));
}

// Nothing here is a widget, so a core application without a display is enough.
QTEST_GUILESS_MAIN(PrinterSettingsStateTest)
#include "PrinterSettingsStateTest.moc"
