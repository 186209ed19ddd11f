// A phone's network printer: the test page's bytes, the address and port the set-up accepts for a
// save and for a test, what a save stores (over the store) and a printer that never answers.
#include "common/PreferenceKeys.h"
#include "receipts/NetworkTestPage.h"
#include "receipts/PrintPrefs.h"
#include "receipts/settings/WifiPrinterSetupState.h"
#include "support/MerchantStore.h"
#include "support/StoreFixture.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// The computer's own raw TCP link, where this tree has it.
#if __has_include("platform/DesktopNetworkPrinterLink.h")
#include "platform/DesktopNetworkPrinterLink.h"
// Set only when the header above exists, so the last test is built against the real link where
// there is one and skips itself elsewhere.
#define VELTO_HAS_DESKTOP_NETWORK_LINK 1
#endif

using namespace velto;
using namespace velto::receipts;

namespace {

// One row of the input table. The same ip and port are given once to a save and once to a test, so
// each row states what is expected of both.
struct InputCase
{
    QString ip;
    QString port;
    // The port stored, none when refused.
    std::optional<int> saved;
    // Compared only when saved holds no port; accepted rows leave it empty.
    QString saveRefusal;
    // A flag is enough here: the test refuses every bad input with the one text badTest, while a
    // save tells a bad address from a bad port.
    bool tested = false;
};

const QString noIp = QStringLiteral("⚠️ يرجى إدخال IP الطابعة");
const QString badPort = QStringLiteral("⚠️ يرجى إدخال Port صحيح");
const QString badTest =
    QStringLiteral("⚠️ تأكد من إدخال IP و Port صحيحين قبل الفحص");

struct Phone : test::MerchantStore
{
    Phone() : MerchantStore(Identity::SignedOut) {}

    // Reads the merchant's row for one platform straight from the store, past the state under
    // test. An empty RowMap means there is no such row, which the tests use to prove that nothing
    // was written.
    RowMap row(const QString& platform)
    {
        const RowList rows = store.rows(test::StoreFixture::from(QStringLiteral("user_print_prefs"))
                                            .select()
                                            .eq(QStringLiteral("user_id"), merchant.id)
                                            .eq(QStringLiteral("platform"), platform));
        return rows.isEmpty() ? RowMap() : rows.first();
    }
    // Builds a new state on each call and runs its load to the end before handing it over. Opening
    // a second one therefore shows what was stored, not what an earlier state still holds in
    // memory.
    std::unique_ptr<WifiPrinterSetupState> opened(DevicePlatform platform)
    {
        auto state = std::make_unique<WifiPrinterSetupState>(fx.context, platform);
        test::run(state->load());
        return state;
    }
};

} // namespace

// Lets the struct travel through the QVariant-based test table. The macro has to stand at global
// scope, so it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(InputCase)

class WifiPrinterSetupTest : public QObject
{
    Q_OBJECT

private slots:
    void theTestPageIsExactlyItsCommands();
    // QTest pairs this with the slot of the same name without _data: it runs first and fills the
    // table, then the other slot runs once per row.
    void acceptsAnAddressAndAPortInRange_data();
    void acceptsAnAddressAndAPortInRange();
    void savesThePhonesRowAndTheDevicesKeys();
    void opensWithTheStoredPrinter();
    void aSilentPrinterFailsTheTestAfterItsTimeOut();
    void aPrinterOnTheNetworkReceivesTheWholePage();
};

void WifiPrinterSetupTest::theTestPageIsExactlyItsCommands()
{
    // The page is spelled out by hand, not built with the production helpers, so a change to any
    // byte of it shows up here.
    const QByteArray expected = QByteArray::fromHex("1b240000"
                                                    "1b6131"
                                                    "1d2111"
                                                    "1c2e") +
                                QByteArray("Welcome to Velto App") +
                                QByteArray::fromHex("0a"
                                                    "1b240000"
                                                    "1d2100"
                                                    "1c2e") +
                                QByteArray("Test print successful") +
                                QByteArray::fromHex("0a"
                                                    "1b6403"
                                                    "0a0a0a0a0a"
                                                    "1d5630");
    // Compared as spaced hex so that a mismatch prints readable bytes; the page holds zero bytes
    // and control codes.
    QCOMPARE(networkTestPage().toHex(' '), expected.toHex(' '));
    // One term for each piece in the order above, with 20 and 21 for the two lines of text: 75
    // bytes in all.
    QCOMPARE(networkTestPage().size(), 4 + 3 + 3 + 2 + 20 + 1 + 4 + 3 + 2 + 21 + 1 + 3 + 5 + 3);
}

void WifiPrinterSetupTest::acceptsAnAddressAndAPortInRange_data()
{
    // The column name has to match the variable named in QFETCH.
    QTest::addColumn<InputCase>("c");
    QTest::newRow("9100") << InputCase{
        QStringLiteral("192.168.1.120"), QStringLiteral("9100"), 9100, {}, true};
    // Blanks are dropped before checking, so the trimmed address and the plain number are what
    // gets stored and sent.
    QTest::newRow("blanks around both")
        << InputCase{QStringLiteral(" 192.168.1.120 "), QStringLiteral(" 9100 "), 9100, {}, true};
    // The address need not be numeric, and 65535 is the highest port accepted.
    QTest::newRow("a host name") << InputCase{
        QStringLiteral("printer.local"), QStringLiteral("65535"), 65535, {}, true};
    QTest::newRow("letters") << InputCase{
        QStringLiteral("192.168.1.120"), QStringLiteral("abc"), {}, badPort, false};
    QTest::newRow("empty port") << InputCase{QStringLiteral("192.168.1.120"), QString(), {}, badPort, false};
    // The lower bound: 0 is a number but is refused, so accepted ports start at 1.
    QTest::newRow("zero") << InputCase{
        QStringLiteral("192.168.1.120"), QStringLiteral("0"), {}, badPort, false};
    QTest::newRow("negative") << InputCase{
        QStringLiteral("192.168.1.120"), QStringLiteral("-1"), {}, badPort, false};
    // No TCP port is above 65535: such a row could never be printed to.
    QTest::newRow("above the port range")
        << InputCase{QStringLiteral("192.168.1.120"), QStringLiteral("70000"), {}, badPort, false};
    // The port is valid here, so only the address can cause the refusal, and spaces alone count as
    // no address.
    QTest::newRow("blank address") << InputCase{
        QStringLiteral("   "), QStringLiteral("9100"), {}, noIp, false};
}

void WifiPrinterSetupTest::acceptsAnAddressAndAPortInRange()
{
    QFETCH(InputCase, c);
    // Each table row gets a store of its own, so a port saved by one row can't make a refused one
    // look stored.
    Phone phone;
    const std::unique_ptr<WifiPrinterSetupState> sheet = phone.opened(DevicePlatform::Ios);
    // Fetched before the save and read through a pointer afterwards, so it shows the notices that
    // the save adds.
    const auto notices = test::noticesOf(sheet.get());

    const bool saved = test::run(sheet->saveWifiPrinter(c.ip, c.port));
    QCOMPARE(saved, c.saved.has_value());
    const RowMap row = phone.row(QStringLiteral("ios"));
    if (c.saved) {
        // value(0) gives an empty string for an empty list, so a missing notice fails the
        // comparison instead of reading past the end.
        QCOMPARE(notices->value(0), QStringLiteral("✅ تم حفظ الإعدادات بنجاح"));
        QCOMPARE(row.text(QStringLiteral("ip")), c.ip.trimmed());
        QCOMPARE(row.value(QStringLiteral("port")).toInt(), *c.saved);
        // Saving stays on: the sheet closes now.
        QVERIFY(sheet->isSaving());
    } else {
        // The whole list is compared, so a refusal must give exactly one notice and no success
        // text beside it.
        QCOMPARE(*notices, QStringList{c.saveRefusal});
        QVERIFY(row.isEmpty());
        QVERIFY(!sheet->isBusy());
    }

    // The test needs a state of its own: after an accepted save the first one still reports that
    // it is saving.
    const std::unique_ptr<WifiPrinterSetupState> second = phone.opened(DevicePlatform::Ios);
    const auto testNotices = test::noticesOf(second.get());
    test::run(second->testNetworkPrinter(c.ip, c.port));
    // Refused input must stop before the link is reached, not merely end in a failed send.
    QCOMPARE(phone.fx.networkPrinter.sends.size(), c.tested ? 1 : 0);
    if (c.tested) {
        const auto& send = phone.fx.networkPrinter.sends.first();
        QCOMPARE(send.host, c.ip.trimmed());
        // Reading saved is valid because every row with tested set also holds a port.
        QCOMPARE(send.port, *c.saved);
        QCOMPARE(send.bytes, networkTestPage());
        // The time-out used when setTestTimeout was not called.
        QCOMPARE(send.timeout, std::chrono::milliseconds(8000));
        QCOMPARE(*testNotices, QStringList{QStringLiteral("✅ تم إرسال ورقة الفحص للطابعة")});
    } else {
        QCOMPARE(*testNotices, QStringList{badTest});
    }
    // Unlike saving, testing ends on both paths, since the sheet stays open for another try.
    QVERIFY(!second->isTesting());
}

void WifiPrinterSetupTest::savesThePhonesRowAndTheDevicesKeys()
{
    Phone phone;
    // A Bluetooth printer is stored for the same platform first, so the Wi-Fi save has an existing
    // row to change.
    PrintPrefs bluetooth;
    bluetooth.platform = DevicePlatform::Android;
    bluetooth.method = QStringLiteral("bluetooth");
    bluetooth.paperLabel = QStringLiteral("58mm");
    bluetooth.deviceName = QStringLiteral("P-58");
    bluetooth.deviceAddress = QStringLiteral("AA:BB");
    bluetooth.extra = QVariantMap{{QStringLiteral("source"), QStringLiteral("android-bluetooth")}};
    QVERIFY(test::run(savePrintPrefs(phone.fx.context, bluetooth)));

    const std::unique_ptr<WifiPrinterSetupState> sheet = phone.opened(DevicePlatform::Android);
    QVERIFY(test::run(sheet->saveWifiPrinter(QStringLiteral("10.0.0.5"), QStringLiteral("9100"))));
    const RowMap row = phone.row(QStringLiteral("android"));
    // The save replaces method and paper (58mm becomes roll_80) but leaves the Bluetooth device's
    // name, address and extra as they were.
    QCOMPARE(row.text(QStringLiteral("method")), QStringLiteral("wifi"));
    QCOMPARE(row.text(QStringLiteral("paper")), QStringLiteral("roll_80"));
    QCOMPARE(row.text(QStringLiteral("device_name")), QStringLiteral("P-58"));
    QCOMPARE(row.text(QStringLiteral("device_addr")), QStringLiteral("AA:BB"));
    QCOMPARE(row.embedded(QStringLiteral("extra")).text(QStringLiteral("source")),
             QStringLiteral("android-bluetooth"));
    QVERIFY(phone.row(QStringLiteral("ios")).isEmpty());

    // The device keeps the printer under the same keys whichever phone platform it was for.
    const PreferenceStore& prefs = phone.store.prefs;
    QCOMPARE(prefs.text(prefkey::iosPrinterIp), QStringLiteral("10.0.0.5"));
    QCOMPARE(prefs.integer(prefkey::iosPrinterPort), 9100);
    QCOMPARE(prefs.text(prefkey::iosPrinterMethod), QStringLiteral("wifi"));
    // The device's label and the row's paper spell the same choice differently: 80mm here, roll_80
    // there.
    QCOMPARE(prefs.text(prefkey::iosPrinterLabel), QStringLiteral("80mm"));

    // Signed out: nothing is written, the sheet can be tried again.
    test::must(test::run(phone.store.client().auth().signOut()), "sign out");
    const std::unique_ptr<WifiPrinterSetupState> later = phone.opened(DevicePlatform::Ios);
    const auto notices = test::noticesOf(later.get());
    QVERIFY(!test::run(later->saveWifiPrinter(QStringLiteral("10.0.0.6"), QStringLiteral("9100"))));
    // The reason is wrapped in the general save failure text, so both warning signs appear in one
    // notice.
    QCOMPARE(*notices, QStringList{QStringLiteral(
                           "❌ فشل الحفظ: ⚠️ لا يوجد مستخدم مسجل دخول.")});
    // A failed save must clear the flag that a successful one leaves set, or the sheet would stay
    // locked.
    QVERIFY(!later->isSaving());
    QCOMPARE(prefs.text(prefkey::iosPrinterIp), QStringLiteral("10.0.0.5"));
}

void WifiPrinterSetupTest::opensWithTheStoredPrinter()
{
    Phone phone;
    const std::unique_ptr<WifiPrinterSetupState> first = phone.opened(DevicePlatform::Ios);
    QVERIFY(!first->storedRow());
    QCOMPARE(first->initialIp(), QString());
    // Without a stored row the port field still starts at 9100.
    QCOMPARE(first->initialPort(), QStringLiteral("9100"));
    // 9200 differs from the starting value, so finding it again below proves that it came from the
    // store.
    QVERIFY(test::run(first->saveWifiPrinter(QStringLiteral("10.0.0.5"), QStringLiteral("9200"))));

    const std::unique_ptr<WifiPrinterSetupState> again = phone.opened(DevicePlatform::Ios);
    QVERIFY(again->storedRow());
    QCOMPARE(again->initialIp(), QStringLiteral("10.0.0.5"));
    QCOMPARE(again->initialPort(), QStringLiteral("9200"));
    // The other phone platform has a row of its own.
    QVERIFY(!phone.opened(DevicePlatform::Android)->storedRow());
}

void WifiPrinterSetupTest::aSilentPrinterFailsTheTestAfterItsTimeOut()
{
    // No merchant and no load: testing a printer depends only on the typed address and the link.
    test::FakeContext fx;
    fx.networkPrinter.silent = true;
    WifiPrinterSetupState sheet(fx.context, DevicePlatform::Android);
    // Shortens the wait from 8000 ms. It has to be set before the test starts, because the
    // time-out is handed over with the send.
    sheet.setTestTimeout(std::chrono::milliseconds(60));
    const auto notices = test::noticesOf(&sheet);
    const test::DiagCapture diag;
    // The running test is kept instead of being waited for, so the state can be looked at halfway.
    // It counts as testing as soon as the call returns.
    auto running = sheet.testNetworkPrinter(QStringLiteral("192.0.2.1"), QStringLiteral("9100"));
    QVERIFY(sheet.isTesting());
    // Neither a save nor a second test starts while the test runs.
    QVERIFY(!test::run(sheet.saveWifiPrinter(QStringLiteral("192.0.2.1"), QStringLiteral("9100"))));
    test::run(std::move(running));
    const QString failed = QStringLiteral("❌ فشل اختبار الطابعة: انتهت مهلة الاتصال بالطابعة");
    // Exactly one notice also shows that the save refused meanwhile added none of its own.
    QCOMPARE(*notices, QStringList{failed});
    QVERIFY(diag.lines.contains(failed));
    QVERIFY(!sheet.isTesting());
    QVERIFY(!sheet.isBusy());
    QCOMPARE(fx.networkPrinter.sends.size(), 1);
    QCOMPARE(fx.networkPrinter.sends.first().timeout, std::chrono::milliseconds(60));
}

void WifiPrinterSetupTest::aPrinterOnTheNetworkReceivesTheWholePage()
{
#ifdef VELTO_HAS_DESKTOP_NETWORK_LINK
    // A printer of our own on this computer: it keeps every byte of every connection.
    QTcpServer printer;
    // No port is given, so the system picks a free one; serverPort tells which.
    QVERIFY(printer.listen(QHostAddress::LocalHost));
    QByteArray received;
    int connections = 0;
    // One signal may stand for several waiting connections, hence the loop. Bytes are appended
    // because TCP may deliver the page in several pieces.
    connect(&printer, &QTcpServer::newConnection, &printer, [&] {
        while (QTcpSocket* socket = printer.nextPendingConnection()) {
            ++connections;
            connect(socket, &QTcpSocket::readyRead, socket,
                    [socket, &received] { received += socket->readAll(); });
        }
    });
    test::FakeContext fx;
    DesktopNetworkPrinterLink link;
    // Takes the place of the fake link before the state is built. The link is declared before the
    // sheet, so it is destroyed after it.
    fx.context.networkPrinter = &link;
    WifiPrinterSetupState sheet(fx.context, DevicePlatform::Android);
    const auto notices = test::noticesOf(&sheet);
    test::run(sheet.testNetworkPrinter(QStringLiteral("127.0.0.1"), QString::number(printer.serverPort())));
    // Retried, because the sender can finish before this side has read everything.
    QTRY_COMPARE(received.toHex(' '), networkTestPage().toHex(' '));
    QCOMPARE(connections, 1);
    QCOMPARE(*notices, QStringList{QStringLiteral("✅ تم إرسال ورقة الفحص للطابعة")});

    // Nobody listens on the port any more: the test fails and the buttons come back.
    const quint16 port = printer.serverPort();
    // The port was copied first, since a closed server reports port 0.
    printer.close();
    test::run(sheet.testNetworkPrinter(QStringLiteral("127.0.0.1"), QString::number(port)));
    // Only the prefix is fixed; the rest is the link's own reason.
    QVERIFY(notices->last().startsWith(QStringLiteral("❌ فشل اختبار الطابعة: ")));
    QVERIFY(!sheet.isBusy());
#else
    QSKIP("this tree has no raw TCP link of the computer's own");
#endif
}

// These tests drive states and sockets without widgets, so a core application with its event loop
// is enough and no display is needed.
QTEST_GUILESS_MAIN(WifiPrinterSetupTest)
#include "WifiPrinterSetupTest.moc"
