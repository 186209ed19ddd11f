// The desktop receipt screens on a display, over the embedded store: the status line for what the
// merchant saved, the receipt reaching the connector's printer as one raster of the roll's width,
// every way a print can fail told as a failure (never as a success), the busy print, the inner
// printer switch, the WhatsApp notice, and pictures of both screens.
#include "receipts/print/DesktopReceiptPrintScreen.h"

#include "common/PreferenceKeys.h"
#include "receipts/DesktopReceiptPrintState.h"
#include "receipts/print/DesktopReceiptPrintScreen58.h"
#include "receipts/print/DesktopReceiptPrintScreen80.h"
#include "receipts/print/UsbReceiptPrinter.h"
#include "support/MerchantStore.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/BusyIndicator.h"
#include "ui/ClampedLabel.h"
#include "ui/SnackBar.h"
#include "ui/ToggleSwitch.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

using namespace velto;
using namespace velto::receipts;

namespace {

// Only part of the system printer's name, so finding the printer relies on a partial match. The
// connector writes the name in lower case, so that match must ignore case as well.
const QString savedName = QStringLiteral("Receipt");
const QString systemName = QStringLiteral("POS Receipt 80");
// The connector names the same printer its own way.
const QString connectorName = QStringLiteral("pos receipt 80 (USB001)");
// Stands before every reason a print fails with. Some reasons bring their own cross, so two of
// them can appear in one text.
const QString failedPrefix = QStringLiteral("❌ خطأ أثناء الطباعة: ");

struct Shop : test::MerchantStore
{

    // Each list starts with a printer that is not the wanted one, so code that simply takes the
    // first entry fails the tests.
    Shop()
    {
        fx.printService.setNames({QStringLiteral("Microsoft Print to PDF"), systemName});
        fx.receiptPrinters.names = QStringList{QStringLiteral("EPSON TM-T20"), connectorName};
    }

    // Stores the merchant's row for the windows platform. It has to be called before the screen
    // opens, because the lookup starts with the screen.
    void savePrefs(const QVariant& deviceName, const QString& method = QStringLiteral("usb"))
    {
        store.seed(QStringLiteral("user_print_prefs"), RowMap{{"user_id", merchant.id},
                                                              {"platform", QStringLiteral("windows")},
                                                              {"method", method},
                                                              {"paper", QStringLiteral("roll_80")},
                                                              {"device_name", deviceName}});
    }
};

// The two amounts are written differently on purpose, one with a separator and one with a decimal
// part. The default customer id has no row in the store; the WhatsApp test passes ids of real
// rows.
PaymentReceiptData receiptData(const QString& customerId = QStringLiteral("k1"))
{
    PaymentReceiptData data;
    data.customerId = customerId;
    data.customerName = QStringLiteral("علي حسن");
    data.item = QStringLiteral("ثلاجة");
    data.amountPaid = QStringLiteral("25,000");
    data.remainingAfter = QStringLiteral("150000.0");
    data.paymentDate = QStringLiteral("2025-07-15");
    data.dueDate = QStringLiteral("2025-08-15");
    return data;
}

// Builds the screen for the roll and pushes it on the window's navigator. The tests use the
// returned pointer but never delete it.
DesktopReceiptPrintScreen* open(test::TestWindow& window, Shop& shop, ReceiptRoll roll,
                                PaymentReceiptData data = receiptData())
{
    DesktopReceiptPrintScreen* screen = nullptr;
    if (roll == ReceiptRoll::Mm58)
        screen = new DesktopReceiptPrintScreen58(shop.fx.context, std::move(data));
    else
        screen = new DesktopReceiptPrintScreen80(shop.fx.context, std::move(data));
    window.navigator->push(screen);
    return screen;
}

// Runs the event loop until the printer lookup is over. It gives false after three seconds, so
// callers wrap it in QVERIFY.
bool lookedUp(DesktopReceiptPrintScreen* screen)
{
    return QTest::qWaitFor([screen] { return !screen->state().isLookingUp(); }, 3000);
}

// Presses "طباعة" and waits for the print to end.
bool print(DesktopReceiptPrintScreen* screen)
{
    // The click turns busy on before it returns, which printIsBusyWhileItRuns checks; otherwise
    // the wait below could end before the print began. A true result means only that the print
    // ended, and a failed print gives true as well.
    QTest::mouseClick(screen->printButton(), Qt::LeftButton);
    return QTest::qWaitFor([screen] { return !screen->state().isBusy(); }, 5000);
}

// An absent snack bar reads as an empty string, so a missing message fails a comparison instead of
// crashing.
QString snackText(test::TestWindow& window)
{
    ui::SnackBar* bar = window.host->currentSnackBar();
    return bar ? bar->text() : QString();
}

// Takes ints so that values above 0x7F need no cast at the call, and keeps zero bytes, which a C
// string would end at.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Reads two bytes, low one first: 0x30 0x01 gives 48 + 256 = 304. The uchar casts stop bytes from
// 0x80 up turning negative where char is signed. The stream must reach at least at + 2 bytes.
int word(const QByteArray& stream, int at)
{
    return uchar(stream[at]) | (uchar(stream[at + 1]) << 8);
}

struct StatusCase
{
    QVariant deviceName; // null: no row saved
    // When false, the row is still stored but the user id is removed before the screen opens.
    bool signedIn;
    QString text;
    bool offersSettings;
};

struct Raster
{
    ReceiptRoll roll;
    // Everything in front of the row count, which depends on the receipt's height and is checked
    // separately.
    QByteArray start;
    // Bytes in one line of dots, eight dots each: 48 bytes are 384 dots and 72 bytes are 576.
    int rowBytes;
};

// The point at which a print breaks down. NothingSaved is set up by leaving out the stored row,
// NoImage on the open screen, and the others through the fake connector.
enum class Breakdown
{
    NothingSaved,
    SlowListing,
    NotListed,
    ConnectRefused,
    SendRefused,
    NoImage
};

struct Failure
{
    Breakdown breakdown;
    QString text;
    // Tells how far the print got: 0 when it stopped before connecting, 1 when a connection was
    // tried, even if it was refused.
    int connects;
};

} // namespace

// Needed for the structs to be carried in the test tables, and placed outside the unnamed
// namespace because the macro must stand at global scope.
Q_DECLARE_METATYPE(StatusCase)
Q_DECLARE_METATYPE(Raster)
Q_DECLARE_METATYPE(Failure)

class DesktopReceiptPrintScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void statusLineTellsWhatWasSaved_data();
    void statusLineTellsWhatWasSaved();
    void printSendsOneRasterOfTheRollsWidth_data();
    void printSendsOneRasterOfTheRollsWidth();
    void failedPrintIsToldAsFailure_data();
    void failedPrintIsToldAsFailure();
    void printIsBusyWhileItRuns();
    void innerPrinterSwitchIsKeptAndChangesNoPrint();
    void whatsAppNoticeShowsOnTheScreen();
    void screenshots();
};

void DesktopReceiptPrintScreenTest::statusLineTellsWhatWasSaved_data()
{
    QTest::addColumn<StatusCase>("s");
    // A null name means that no row is seeded at all.
    QTest::newRow("nothing saved") << StatusCase{
        QVariant(), true,
        QStringLiteral("⚠️ لا توجد تفضيلات طباعة محفوظة للمستخدم."),
        true};
    // The text shows the system's full name and not the shorter one that was saved, which proves
    // the printer was really found.
    QTest::newRow("saved name inside a system printer's")
        << StatusCase{savedName, true, QStringLiteral("✅ جاهز للطباعة على: POS Receipt 80"), false};
    QTest::newRow("printer not on this computer") << StatusCase{
        QStringLiteral("Zebra"), true,
        QStringLiteral("⚠️ تعذر إيجاد الطابعة \"Zebra\" على ويندوز."), true};
    QTest::newRow("row without a device name")
        << StatusCase{QStringLiteral(""), true,
                      QStringLiteral("⚠️ device_name غير مُحدد في user_print_prefs."), true};
    // The row is stored here too, but without a user it can't be looked up: the ready text stays,
    // and the settings are offered all the same.
    QTest::newRow("nobody signed in")
        << StatusCase{savedName, false, DesktopReceiptPrintState::readyText(), true};
}

void DesktopReceiptPrintScreenTest::statusLineTellsWhatWasSaved()
{
    QFETCH(StatusCase, s);
    Shop shop;
    if (!s.deviceName.isNull())
        shop.savePrefs(s.deviceName);
    // Signing out here means removing the stored user id, and it has to happen before the screen
    // starts its lookup.
    if (!s.signedIn)
        test::must(shop.store.prefs.remove(prefkey::UserID), "sign out");
    test::TestWindow window;
    DesktopReceiptPrintScreen* screen = open(window, shop, ReceiptRoll::Mm80);
    // At once the ready text; the lookup's outcome takes its place.
    if (s.signedIn && s.deviceName == savedName)
        QCOMPARE(screen->statusLabel()->text(), DesktopReceiptPrintState::readyText());
    // The lookup finishes in the event loop, which first runs here; that is why the check above
    // still sees the ready text.
    QVERIFY(lookedUp(screen));
    QCOMPARE(screen->statusLabel()->text(), s.text);
    QCOMPARE(screen->printerSettingsButton()->isVisible(), s.offersSettings);
    // Printing stays possible whatever the lookup found. Pressing the button without a usable
    // printer then ends in a told failure.
    QVERIFY(screen->printButton()->isEnabled());
}

void DesktopReceiptPrintScreenTest::printSendsOneRasterOfTheRollsWidth_data()
{
    QTest::addColumn<Raster>("r");
    // The bytes at index 7 and 8 give the line width, low byte first: 0x30 0x00 is 48, the same as
    // rowBytes. In the 80 mm row 0x48 0x00 is 72.
    QTest::newRow("58 mm") << Raster{ReceiptRoll::Mm58,
                                     bytes({0x1B, 0x61, 0x31, 0x1D, 0x76, 0x30, 0x00, 0x30, 0x00}), 48};
    QTest::newRow("80 mm") << Raster{ReceiptRoll::Mm80,
                                     bytes({0x1B, 0x61, 0x31, 0x1D, 0x76, 0x30, 0x00, 0x48, 0x00}), 72};
}

void DesktopReceiptPrintScreenTest::printSendsOneRasterOfTheRollsWidth()
{
    QFETCH(Raster, r);
    Shop shop;
    shop.savePrefs(savedName);
    test::TestWindow window;
    DesktopReceiptPrintScreen* screen = open(window, shop, r.roll);
    QVERIFY(lookedUp(screen));
    // Started after the lookup, so it holds the lines of the print alone.
    test::DiagCapture diag;
    QVERIFY(print(screen));

    // Connected once, and under the connector's own spelling rather than the saved or the system
    // name.
    QCOMPARE(shop.fx.receiptPrinters.connects, QStringList{connectorName});
    QCOMPARE(shop.fx.receiptPrinters.sent.size(), 1);
    const QByteArray& stream = shop.fx.receiptPrinters.sent.first();
    QVERIFY(stream.startsWith(r.start));
    // The 384-point box at three times its size, then sent at the roll's dot width.
    const int boxHeight = screen->previewBoundary()->height();
    // The row count follows the nine start bytes, so the dots begin at index 11.
    const int rows = word(stream, 9);
    // The picture is scaled to the roll's dots, and its height goes with it. A box 500 high gives
    // 500 * 3 * 384 / 1152 = 500 rows at 58 mm and 500 * 3 * 576 / 1152 = 750 at 80 mm.
    QCOMPARE(rows, qRound(boxHeight * 3.0 * (r.rowBytes * 8) / (384 * 3.0)));
    // Without this an empty picture would pass, as both sides above would be 0.
    QVERIFY(rows > 0);
    const QByteArray end = bytes({0x1B, 0x64, 0x02, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x1D, 0x56, 0x30});
    // Start and row count, the dots, then the closing bytes: 500 rows at 58 mm make 11 + 24000 +
    // 11 = 24022. Nothing may be missing or sent twice.
    QCOMPARE(stream.size(), 11 + rows * r.rowBytes + end.size());
    QVERIFY(stream.endsWith(end));

    // The text on screen and the logged one below differ by a letter, so each has to be checked in
    // its own spelling.
    QCOMPARE(snackText(window), QStringLiteral("✅ تم الطباعة بنجاح"));
    QCOMPARE(window.host->currentSnackBar()->options().durationSeconds, 4.0);
    // Every printer the connector lists is logged, not only the one that is used.
    for (const QString& line :
         {QStringLiteral("🔎 البحث عن الطابعات USB..."), QStringLiteral("📌 USB Printer Found: EPSON TM-T20"),
          QStringLiteral("📌 USB Printer Found: ") + connectorName, QStringLiteral("✅ تمت الطباعة بنجاح")})
        QVERIFY2(diag.lines.contains(line), qPrintable(line));
    // A print does not touch the status line.
    QCOMPARE(screen->statusLabel()->text(), QStringLiteral("✅ جاهز للطباعة على: POS Receipt 80"));
}

void DesktopReceiptPrintScreenTest::failedPrintIsToldAsFailure_data()
{
    QTest::addColumn<Failure>("f");
    QTest::newRow("nothing saved") << Failure{Breakdown::NothingSaved,
                                              failedPrefix + DesktopReceiptPrintState::noPrinterText(), 0};
    // A listing that comes too late reads the same as a printer that isn't listed.
    QTest::newRow("connector lists after the listing time")
        << Failure{Breakdown::SlowListing, failedPrefix + QStringLiteral("❌ لم يتم العثور على الطابعة"), 0};
    QTest::newRow("connector does not list it")
        << Failure{Breakdown::NotListed, failedPrefix + QStringLiteral("❌ لم يتم العثور على الطابعة"), 0};
    // The reason is the connector's own, set in the test below, and must reach the merchant
    // unchanged after the prefix.
    QTest::newRow("connection refused")
        << Failure{Breakdown::ConnectRefused, failedPrefix + QStringLiteral("الطابعة لا تستقبل مهام"), 1};
    QTest::newRow("send refused") << Failure{Breakdown::SendRefused,
                                             failedPrefix + QStringLiteral("انقطع الاتصال بالطابعة"), 1};
    // No connection is tried: without a picture the print ends before it reaches the printer.
    QTest::newRow("no image of the receipt")
        << Failure{Breakdown::NoImage, failedPrefix + UsbReceiptPrinter::noImageText(), 0};
}

void DesktopReceiptPrintScreenTest::failedPrintIsToldAsFailure()
{
    QFETCH(Failure, f);
    Shop shop;
    if (f.breakdown != Breakdown::NothingSaved)
        shop.savePrefs(savedName);
    test::FakeReceiptPrinterConnector& connector = shop.fx.receiptPrinters;
    switch (f.breakdown) {
    case Breakdown::SlowListing:
        // Taken from the production limit plus 300 ms, so the list still arrives too late if that
        // limit is changed.
        connector.listAfterMs = int(UsbReceiptPrinter::listingTime.count()) + 300;
        break;
    case Breakdown::NotListed:
        // Only the wrong printer is left, so the print must fail rather than fall back to it.
        connector.names = QStringList{QStringLiteral("EPSON TM-T20")};
        break;
    case Breakdown::ConnectRefused:
        connector.connectFailure = QStringLiteral("الطابعة لا تستقبل مهام");
        break;
    case Breakdown::SendRefused:
        connector.sendFailure = QStringLiteral("انقطع الاتصال بالطابعة");
        break;
    // NothingSaved and NoImage leave the connector working, so the failure can't come from there.
    default:
        break;
    }
    test::TestWindow window;
    DesktopReceiptPrintScreen* screen = open(window, shop, ReceiptRoll::Mm58);
    QVERIFY(lookedUp(screen));
    // Hidden only once the lookup is over, so the printer is found and the missing picture is the
    // sole cause of the failure.
    if (f.breakdown == Breakdown::NoImage)
        screen->previewBoundary()->hide();
    test::DiagCapture diag;
    QVERIFY(print(screen));

    QCOMPARE(snackText(window), f.text);
    QCOMPARE(window.host->currentSnackBar()->options().durationSeconds, 4.0);
    // The log must not claim a success either.
    QVERIFY(!diag.lines.contains(QStringLiteral("✅ تمت الطباعة بنجاح")));
    QCOMPARE(connector.connects.size(), f.connects);
    // Holds for the refused send as well, which did get a connection.
    QVERIFY(connector.sent.isEmpty());
    // The merchant can try again at once, whatever went wrong.
    QVERIFY(screen->printButton()->isEnabled());
    QVERIFY(!screen->printButton()->isBusy());
}

void DesktopReceiptPrintScreenTest::printIsBusyWhileItRuns()
{
    Shop shop;
    shop.savePrefs(savedName);
    // Keeps the print running long enough to be looked at. The delay is still within the time
    // allowed for listing, as the print succeeds in the end.
    shop.fx.receiptPrinters.listAfterMs = 400;
    // A page lies under the screen, so closing it at the end has somewhere to return to.
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    DesktopReceiptPrintScreen* screen = open(window, shop, ReceiptRoll::Mm80);
    QVERIFY(lookedUp(screen));
    QVERIFY(screen->statusIcon()->isVisible());
    QVERIFY(!screen->statusSpinner()->isVisible());

    QTest::mouseClick(screen->printButton(), Qt::LeftButton);
    // No event loop runs between the click and these checks, so the busy state has to be set by
    // the click itself.
    QVERIFY(screen->state().isBusy());
    QVERIFY(!screen->printButton()->isEnabled());
    QVERIFY(screen->printButton()->isBusy());
    QVERIFY(screen->statusSpinner()->isVisible());
    QVERIFY(!screen->statusIcon()->isVisible());
    // Only printing is locked; the merchant can still leave the screen.
    QVERIFY(screen->closeButton()->isEnabled());
    test::shoot(&window.top, QStringLiteral("desktop-receipt-printing"));
    // A second start while one runs does nothing, by the button or otherwise.
    QTest::mouseClick(screen->printButton(), Qt::LeftButton);
    // The direct call goes past the disabled button, so the print itself must refuse to start
    // twice.
    screen->printDesktopReceipt();

    QTRY_VERIFY_WITH_TIMEOUT(!screen->state().isBusy(), 5000);
    // Leaves time for a second print that was wrongly queued to reach the connector before the
    // counts are read.
    QTest::qWait(100);
    QCOMPARE(shop.fx.receiptPrinters.connects.size(), 1);
    QCOMPARE(shop.fx.receiptPrinters.sent.size(), 1);
    QVERIFY(screen->printButton()->isEnabled());
    QCOMPARE(screen->printButton()->text(), QStringLiteral("طباعة"));
    QVERIFY(screen->statusIcon()->isVisible());
    QVERIFY(!screen->statusSpinner()->isVisible());

    // "إغلاق" closes the screen.
    const int depth = window.navigator->depth();
    QTest::mouseClick(screen->closeButton(), Qt::LeftButton);
    // Exactly one page goes, and by the time the click returns.
    QCOMPARE(window.navigator->depth(), depth - 1);
}

void DesktopReceiptPrintScreenTest::innerPrinterSwitchIsKeptAndChangesNoPrint()
{
    Shop shop;
    shop.savePrefs(savedName);
    // Set before the screen opens, so the switch's first position has to come from the stored
    // flag.
    test::must(shop.store.prefs.setBool(prefkey::useInnerPrinter, true), "choose the inner printer");
    test::TestWindow window;
    DesktopReceiptPrintScreen* screen = open(window, shop, ReceiptRoll::Mm58);
    QVERIFY(lookedUp(screen));
    QVERIFY(screen->innerPrinterSwitch()->isChecked());

    QTest::mouseClick(screen->innerPrinterSwitch(), Qt::LeftButton);
    QVERIFY(!screen->innerPrinterSwitch()->isChecked());
    // The fallback is the opposite of the expected value, so a key that was never written fails
    // the check. The same holds for the second click below.
    QCOMPARE(shop.store.prefs.flag(prefkey::useInnerPrinter, true), false);
    QTest::mouseClick(screen->innerPrinterSwitch(), Qt::LeftButton);
    QVERIFY(screen->innerPrinterSwitch()->isChecked());
    QCOMPARE(shop.store.prefs.flag(prefkey::useInnerPrinter, false), true);
    // Gives the window time to settle before its picture is taken.
    QTest::qWait(200);
    test::shoot(&window.top, QStringLiteral("desktop-receipt-switch-on"));

    // Switched on, the receipt still goes to the desktop printer.
    QVERIFY(print(screen));
    QCOMPARE(shop.fx.receiptPrinters.sent.size(), 1);
    QCOMPARE(snackText(window), QStringLiteral("✅ تم الطباعة بنجاح"));
}

void DesktopReceiptPrintScreenTest::whatsAppNoticeShowsOnTheScreen()
{
    Shop shop;
    // The receipt data carries no phone, so the screen has to find it through the customer id; the
    // row must exist before the screen is opened.
    const QString withoutPhone = test::insertReturningId(shop.store.client(), QStringLiteral("customers"),
                                                         RowMap{{"user_id", shop.merchant.id},
                                                                {"cust_name", QStringLiteral("علي حسن")},
                                                                {"cust_phone", QString()}});
    test::TestWindow window;
    DesktopReceiptPrintScreen* screen = open(window, shop, ReceiptRoll::Mm80, receiptData(withoutPhone));
    QVERIFY(lookedUp(screen));
    QTest::mouseClick(screen->whatsAppButton(), Qt::LeftButton);
    // Retried, because the notice may come only after the click has returned.
    QTRY_COMPARE(snackText(window),
                 QStringLiteral("⚠️ هذا العميل لا يملك رقم هاتف"));
    QVERIFY(shop.fx.links.opened.isEmpty());

    // With a phone the chat opens with the amount read without its separator.
    const QString withPhone = test::addCustomer(shop.store.client(), shop.merchant.id);
    // Pushed on top of the first screen in the same window, with a lookup of its own to wait for.
    DesktopReceiptPrintScreen* second = open(window, shop, ReceiptRoll::Mm80, receiptData(withPhone));
    QVERIFY(lookedUp(second));
    QTest::mouseClick(second->whatsAppButton(), Qt::LeftButton);
    // One link over both clicks, so the first customer opened none even belatedly.
    QTRY_COMPARE(shop.fx.links.opened.size(), 1);
    // Fully decoded, as the Arabic text and the spaces are escaped inside the link.
    const QString message =
        QUrlQuery(shop.fx.links.opened.first()).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
    // The amount is shown with its separator again. The space after it in the expected text makes
    // sure that no decimals follow.
    QVERIFY2(message.contains(QStringLiteral("تم استلام مبلغ 25,000 ")), qPrintable(message));
}

void DesktopReceiptPrintScreenTest::screenshots()
{
    // Shop and window are made anew for each roll, so the printer saved for one can't show on the
    // other.
    for (const ReceiptRoll roll : {ReceiptRoll::Mm58, ReceiptRoll::Mm80}) {
        Shop shop;
        // The 58 mm screen without a saved printer offers the printer settings; the 80 mm one is ready.
        if (roll == ReceiptRoll::Mm80)
            shop.savePrefs(savedName);
        test::TestWindow window;
        DesktopReceiptPrintScreen* screen = open(window, shop, roll);
        QVERIFY(lookedUp(screen));
        QTest::qWait(100);
        test::shoot(&window.top, roll == ReceiptRoll::Mm58 ? QStringLiteral("desktop-receipt-58")
                                                           : QStringLiteral("desktop-receipt-80"));
        // Nothing of the panel is cut at either width.
        QVERIFY(screen->statusLabel()->width() > 0);
        // The width check above gives this one meaning: a label that was never laid out proves
        // nothing about cut text.
        QVERIFY(!screen->statusLabel()->isElided());
    }
}

// Widgets need a full application object, so this uses the main with a GUI, unlike tests that only
// drive states.
QTEST_MAIN(DesktopReceiptPrintScreenTest)
#include "DesktopReceiptPrintScreenTest.moc"
