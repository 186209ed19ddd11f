// The handheld receipt screen and its print runs over the fake Bluetooth client and terminal
// printer: the printer remembered or picked from a scan, every way a run ends, the bytes sent, the
// built-in printer's transaction and messages, a screen closed during a run, the switch and the
// width saved before they show, the WhatsApp message, and this desktop's own services.
#include "receipts/print/MobileReceiptPrintScreen.h"

#include "common/PreferenceKeys.h"
#include "platform/BluetoothClient.h"
#include "platform/BuiltInPrinter.h"
#include "receipts/EscPos.h"
#include "receipts/MobileReceiptPrintState.h"
#include "receipts/print/HandheldPrintPanel.h"
#include "receipts/print/HandheldReceiptBar.h"
#include "receipts/print/PaymentReceiptView.h"
#include "receipts/print/PrintErrorDialog.h"
#include "receipts/print/PrinterListDialog.h"
#include "receipts/print/ReceiptCapture.h"
#include "receipts/print/ReceiptStage.h"
#include "support/DiagCapture.h"
#include "support/FakeContext.h"
#include "support/TestWindow.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <cmath>
#include <functional>
#include <memory>

using namespace velto;
using namespace velto::receipts;
using namespace std::chrono_literals;

namespace {

// An empty name stands for a printer that gives none. The other fields of the device keep their
// defaults, so the tests here tell printers apart by id and name alone.
BluetoothDevice device(const QString& id, const QString& name)
{
    BluetoothDevice d;
    d.id = id;
    d.name = name;
    return d;
}

// The two amounts are written differently on purpose of the WhatsApp test: "25,000" already has
// its separator, "150000.0" is a bare decimal that must come out as 150,000. The customer id c-1
// is also the key under which that test files the phone number.
PaymentReceiptData receipt()
{
    PaymentReceiptData data;
    data.customerId = QStringLiteral("c-1");
    data.customerName = QStringLiteral("سارة محمود");
    data.item = QStringLiteral("ثلاجة");
    data.amountPaid = QStringLiteral("25,000");
    data.remainingAfter = QStringLiteral("150000.0");
    data.paymentDate = QStringLiteral("2025-07-15");
    data.dueDate = QStringLiteral("2025-08-15");
    data.note = QStringLiteral("بدون ملاحظات");
    return data;
}

// These texts are compared whole, so a change of wording in the screen must be made here too.
// kPrintFailed is a beginning only, ending in a space; the tests join the reason to it.
const QString kSearching = QStringLiteral("🔍 جاري البحث عن الطابعات...");
const QString kPrinted = QStringLiteral("✅ تمت الطباعة بنجاح");
const QString kPrintFailed = QStringLiteral("❌ خطأ أثناء الطباعة: ");
// What the screen says of a service's English error text, which stays in the diagnostics.
const QString kFailureDescribed = QStringLiteral("تعذر إتمام العملية، يرجى المحاولة مرة أخرى");

// A terminal printer whose transaction also fails to end, after an earlier failure.
class StubbornPrinter : public test::FakeBuiltInPrinter
{
public:
    // The call is noted before the failure is returned, so the list of calls reads the same as
    // with the ordinary fake and one expected list serves both. The text "transaction lost" is
    // looked for later in the diagnostics.
    QCoro::Task<Status> endTransaction() override
    {
        calls.append(QStringLiteral("endTransaction"));
        co_return test::fakeFailure(QStringLiteral("transaction lost"));
    }
};

// One screen in a window over the fakes, with every status it showed in order.
struct Handheld
{
    // Declared before the window, so the fakes are destroyed after it; the screen in that window
    // works over fx.context until it is gone.
    test::FakeContext fx;
    std::unique_ptr<test::TestWindow> window;
    // Becomes null by itself once the screen is deleted, which lets a test wait for the deletion
    // and lets status() and busy() be asked after it.
    QPointer<MobileReceiptPrintScreen> screen;
    QStringList statuses;

    // A first page under the screen, so that "إغلاق" can close it.
    explicit Handheld(QSize size = {1600, 1000})
        : window(std::make_unique<test::TestWindow>(test::TestWindowOptions{.size = size, .homePage = true}))
    {}
    // A run still under way is given time to finish while the fakes and the window exist. Only
    // then does the window go, with whatever screen it still holds.
    ~Handheld()
    {
        settle();
        window.reset();
    }

    // The start-up check and the automatic print follow from opening, so preferences and fakes
    // that should affect them are set before this call. Timings, minimum height and the listener
    // are all in place before the push, so that nothing of those first steps is missed.
    MobileReceiptPrintScreen* open(const PaymentReceiptData& data = receipt())
    {
        screen = new MobileReceiptPrintScreen(fx.context, data);
        // A scan long enough for the fake's batches, a quick let-go.
        screen->setTimings({150ms, 30ms});
        // A receipt of a known height, whatever lines it has.
        screen->receiptView()->setMinimumHeight(560);
        // The list starts with the status the screen was built with. Tests therefore read the
        // run's own texts from index 1, a size above 1 means that something was said, and last()
        // below has an entry to return.
        statuses = QStringList{screen->state()->status()};
        // The signal does not tell what changed, so a change that leaves the text alone, such as
        // busy going on or off, adds no entry. The same text can still appear twice if another
        // came between. With the screen as context object the connection ends with it.
        QObject::connect(screen->state(), &MobileReceiptPrintState::changed, screen, [this] {
            const QString now = screen->state()->status();
            if (statuses.last() != now)
                statuses.append(now);
        });
        window->navigator->push(screen);
        return screen;
    }
    MobileReceiptPrintState* state() const { return screen->state(); }
    // Both this and busy() answer for a screen that is gone, with an empty text and false, so
    // waits can go on across a close. The other accessors reach through the pointer unchecked and
    // need a living screen.
    QString status() const { return screen ? screen->state()->status() : QString(); }
    bool busy() const { return screen && screen->state()->busy(); }
    QPushButton* primary() const { return screen->panel()->primaryButton(); }
    // Searched afresh at each call and null while no such dialog is open, so a test can poll it
    // until the dialog appears and must not use it before.
    PrinterListDialog* listDialog() const { return window->top.findChild<PrinterListDialog*>(); }
    PrintErrorDialog* errorDialog() const { return window->top.findChild<PrintErrorDialog*>(); }
    // The texts keep the order of the entries, so an index found here is also the index of the
    // button to click. The list dialog has to be open.
    QStringList entryTexts() const
    {
        QStringList texts;
        for (QPushButton* entry : listDialog()->entries())
            texts.append(entry->text());
        return texts;
    }
    // Waits for the runs to end and for what follows them (the start-up scan, the let-go).
    void settle()
    {
        (void)QTest::qWaitFor([this] { return !busy(); }, 5000);
        // The let-go and the start-up scan go on without the busy flag, so its end is not enough.
        // With the timings set in open(), a scan of 150 ms and a let-go of 30 ms make 180 ms,
        // within these 200.
        QTest::qWait(200);
    }
    // Opens the screen and lets its start-up and automatic print end, then forgets their calls.
    void openAndSettle()
    {
        // The wait that follows asks for a new status as well as for an idle screen: idle alone
        // could be true before the first run has begun.
        open();
        (void)QTest::qWaitFor([this] { return statuses.size() > 1 && !busy(); }, 5000);
        settle();
        // Only what was recorded is forgotten. Preferences, scan batches and the other settings of
        // the fakes stay, and so do the built-in printer's calls, which lets a test show that the
        // automatic step never touched that printer.
        fx.bluetooth.calls.clear();
        fx.bluetooth.sent.clear();
        fx.bluetooth.disconnected.clear();
        // The current status becomes entry 0, so that in the next run, too, index 1 is the first
        // new text.
        statuses = QStringList{status()};
    }
    // Remembers a printer that answers.
    void rememberPrinter(const QString& id, const QString& name)
    {
        // A failed check here marks the test as failed but returns only from this helper, as
        // QVERIFY does in any function; the calling test goes on to its next line.
        QVERIFY(fx.prefs.setText(prefkey::printerId, id).ok());
        QVERIFY(fx.prefs.setText(prefkey::printerName, name).ok());
    }
};

// One row of the scan test: the entry to click, then the id, the name and the status expected
// after it. For a printer without a name the last two differ: its id is stored as the name, while
// the status ends after the space where a name would stand.
struct Choice
{
    QString entry;
    QString savedId;
    QString savedName;
    QString savedStatus;
};

// One way for a run to end. setUp is called after the automatic print is over and before the
// button is clicked, so it shapes the second run only. An empty finalStatus marks the row whose
// run needs a printer picked from the list. sent says whether bytes must have reached the printer.
struct Ending
{
    std::function<void(Handheld&)> setUp;
    QString finalStatus;
    QStringList mustShow; // statuses the run passed through
    bool sent;
};

// failAt names the call that fails and failText is the service's own text; message is what the
// dialog must say instead. The failing call itself belongs in calls, since the fake notes it as
// well.
struct BuiltInFailure
{
    QString failAt;
    QString failText;
    QString message;
    // The calls the service received, the end of the transaction included where it was begun.
    QStringList calls;
    // Last and with a default, so that the rows where ending the transaction needs no second
    // failure can leave it out of their braces.
    bool endFails = false;
};

// Picks one kind of call out of the record, in its order. With "connect:" the list "adapterOn",
// "connect:P-1", "send:P-1" gives just "connect:P-1".
QStringList runsCalls(const QStringList& calls, const QString& prefix)
{
    QStringList out;
    for (const QString& call : calls)
        if (call.startsWith(prefix))
            out.append(call);
    return out;
}

} // namespace

// The macro specialises a Qt template and so has to stand outside the unnamed namespace. It comes
// before the test functions because addColumn and QFETCH need the type registered to carry such a
// struct.
Q_DECLARE_METATYPE(Choice)
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(BuiltInFailure)

class MobileReceiptPrintScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::Theme::installFonts(); }

    // The Bluetooth road.
    void aPrinterChosenFromTheScanIsRememberedAndUsedNextTime_data();
    void aPrinterChosenFromTheScanIsRememberedAndUsedNextTime();
    void anUnreachableRememberedPrinterLeadsToTheScan_data();
    void anUnreachableRememberedPrinterLeadsToTheScan();
    void everyRunEndsWithItsOwnStatus_data();
    void everyRunEndsWithItsOwnStatus();
    void theBytesSentAreTheRasterOfTheRoll_data();
    void theBytesSentAreTheRasterOfTheRoll();
    void aReceiptThatCannotBeCapturedSendsNothing();
    void theStartUpCheckSaysWhatStopsBluetooth_data();
    void theStartUpCheckSaysWhatStopsBluetooth();

    // The built-in printer.
    void theBuiltInSwitchOnLeavesTheAutomaticPrintToTheButton();
    void theBuiltInRunPrintsThePreparedPicture();
    void builtInFailuresAreToldAndTheTransactionEnded_data();
    void builtInFailuresAreToldAndTheTransactionEnded();

    // The screen.
    void aClosedScreenIsLeftAlone();
    void theSwitchAndTheWidthShowOnlyOnceSaved();
    void theWideReceiptIsScaledDownButCapturedWhole();
    void whatsAppGetsTheAmountAsANumber();
    void thisDesktopsServicesSayWhatIsMissing();
    void screenshots();
};

void MobileReceiptPrintScreenTest::aPrinterChosenFromTheScanIsRememberedAndUsedNextTime_data()
{
    QTest::addColumn<Choice>("c");
    QTest::newRow("named") << Choice{QStringLiteral("XP-58"), QStringLiteral("P-1"), QStringLiteral("XP-58"),
                                     QStringLiteral("💾 تم حفظ الطابعة XP-58")};
    // Without a name the id stands for it in the list and in both keys.
    QTest::newRow("unnamed") << Choice{QStringLiteral("(بدون اسم) - AA:BB"), QStringLiteral("AA:BB"),
                                       QStringLiteral("AA:BB"), QStringLiteral("💾 تم حفظ الطابعة ")};
}

// No printer is remembered at first, so the automatic print has to scan and ask. The pick is then
// followed through saving, connecting, sending and letting go, and a second run must do without
// the scan.
void MobileReceiptPrintScreenTest::aPrinterChosenFromTheScanIsRememberedAndUsedNextTime()
{
    QFETCH(Choice, c);
    Handheld h;
    // Seen twice by the scan and connected already: listed once, where it was first seen.
    h.fx.bluetooth.scanBatches = {
        {device(QStringLiteral("P-1"), QStringLiteral("XP-58"))},
        {device(QStringLiteral("AA:BB"), QString()), device(QStringLiteral("P-1"), QStringLiteral("XP-58"))}};
    // P-1 is both scanned and connected, C-9 is connected only. The expected list is therefore
    // three entries long: the scanned ones in the order they were found, then Kitchen, the one
    // that only the connected devices add.
    h.fx.bluetooth.connected = {device(QStringLiteral("P-1"), QStringLiteral("XP-58")),
                                device(QStringLiteral("C-9"), QStringLiteral("Kitchen"))};
    h.open();
    QTRY_VERIFY(h.listDialog());
    QCOMPARE(h.entryTexts(), (QStringList{QStringLiteral("XP-58"), QStringLiteral("(بدون اسم) - AA:BB"),
                                          QStringLiteral("Kitchen")}));
    // The open list is part of the run: the screen stays busy with the searching status, and
    // nothing is saved until an entry is clicked.
    QCOMPARE(h.status(), kSearching);
    QVERIFY(h.busy());
    QVERIFY(!h.fx.prefs.contains(prefkey::printerId));

    // The position is looked up by text. The comparison above has already ended the test if the
    // entry were missing, so indexOf cannot give -1 here.
    h.listDialog()->entries()[h.entryTexts().indexOf(c.entry)]->click();
    QTRY_COMPARE(h.status(), kPrinted);
    QVERIFY(!h.busy());
    QCOMPARE(h.fx.prefs.text(prefkey::printerId), c.savedId);
    QCOMPARE(h.fx.prefs.text(prefkey::printerName), c.savedName);
    QVERIFY2(h.statuses.contains(c.savedStatus), qPrintable(h.statuses.join(" | ")));
    // Connected first, then sent; let go a while after.
    QCOMPARE(runsCalls(h.fx.bluetooth.calls, QStringLiteral("connect:")).last(),
             QStringLiteral("connect:") + c.savedId);
    QCOMPARE(h.fx.bluetooth.sent.size(), 1);
    QCOMPARE(h.fx.bluetooth.sent[0].first.id, c.savedId);
    // Waited for and not checked at once, because the printer is let go only after the delay, when
    // the status already says that printing is done.
    QTRY_COMPARE(h.fx.bluetooth.disconnected.size(), 1);
    QCOMPARE(h.fx.bluetooth.disconnected[0].id, c.savedId);

    // The next run goes straight to the remembered printer.
    h.settle();
    // The sent bytes are not cleared with the calls, so after this second run their count is 2.
    h.fx.bluetooth.calls.clear();
    // The status still reads as printed from the first run, so it cannot alone prove the second
    // one. The connecting text and the fresh list of calls do that.
    h.statuses = QStringList{h.status()};
    h.primary()->click();
    QTRY_COMPARE(h.status(), kPrinted);
    QVERIFY(h.statuses.contains(QStringLiteral("🔌 جاري الاتصال بالطابعة المحفوظة (") + c.savedName +
                                QStringLiteral(")...")));
    QVERIFY(!h.statuses.contains(kSearching));
    // Only the first three calls are compared, since the let-go follows on a timer and may or may
    // not be in the record yet.
    QCOMPARE(h.fx.bluetooth.calls.mid(0, 3),
             (QStringList{QStringLiteral("adapterOn"), QStringLiteral("connect:") + c.savedId,
                          QStringLiteral("send:") + c.savedId}));
    QVERIFY(!h.fx.bluetooth.calls.contains(QStringLiteral("startScan")));
    QCOMPARE(h.fx.bluetooth.sent.size(), 2);
}

void MobileReceiptPrintScreenTest::anUnreachableRememberedPrinterLeadsToTheScan_data()
{
    QTest::addColumn<QString>("savedName");
    QTest::addColumn<QString>("shownName");
    QTest::newRow("with its name") << QStringLiteral("طابعة المحل") << QStringLiteral("طابعة المحل");
    QTest::newRow("without a name kept") << QString() << QStringLiteral("?");
}

// The order of the texts matters here: first the attempt on the remembered printer, then the
// warning, then the search. With no name stored the attempt shows "?" in its place.
void MobileReceiptPrintScreenTest::anUnreachableRememberedPrinterLeadsToTheScan()
{
    QFETCH(QString, savedName);
    QFETCH(QString, shownName);
    Handheld h;
    QVERIFY(h.fx.prefs.setText(prefkey::printerId, QStringLiteral("OLD")).ok());
    // The name key is left unwritten in the second row, so the screen meets a missing name and not
    // a stored empty one.
    if (!savedName.isEmpty())
        QVERIFY(h.fx.prefs.setText(prefkey::printerName, savedName).ok());
    h.fx.bluetooth.unreachable = {QStringLiteral("OLD")};
    h.fx.bluetooth.scanBatches = {{device(QStringLiteral("P-1"), QStringLiteral("XP-58"))}};
    h.open();
    QTRY_VERIFY(h.listDialog());
    QCOMPARE(
        h.statuses.mid(1),
        (QStringList{
            QStringLiteral("🔌 جاري الاتصال بالطابعة المحفوظة (") + shownName + QStringLiteral(")..."),
            QStringLiteral(
                "⚠️ لم أستطع الاتصال بالطابعة المحفوظة. سيتم البحث..."),
            kSearching}));

    // Dismissed: the run ends where it stood, nothing saved, nothing sent.
    h.window->host->closeTop();
    // Dismissing the list ends the run without a text of its own: the searching status stays, and
    // the old printer remains the remembered one although it could not be reached.
    QTRY_VERIFY(!h.busy());
    QCOMPARE(h.status(), kSearching);
    QCOMPARE(h.fx.prefs.text(prefkey::printerId), QStringLiteral("OLD"));
    QVERIFY(h.fx.bluetooth.sent.isEmpty());
}

void MobileReceiptPrintScreenTest::everyRunEndsWithItsOwnStatus_data()
{
    QTest::addColumn<Ending>("e");
    QTest::newRow("bluetooth off") << Ending{[](Handheld& h) { h.fx.bluetooth.adapter = false; },
                                             QStringLiteral("❌ الرجاء تفعيل البلوتوث أولاً."),
                                             {},
                                             false};
    // The client's English text must not reach the status. The expected text is the general Arabic
    // one behind the usual beginning.
    QTest::newRow("client not supported")
        << Ending{[](Handheld& h) { h.fx.bluetooth.unsupported = QStringLiteral("BLE not supported here"); },
                  kPrintFailed + kFailureDescribed,
                  {},
                  false};
    QTest::newRow("nothing found") << Ending{
        [](Handheld&) {}, QStringLiteral("❌ لم يتم العثور على أي طابعة."), {kSearching}, false};
    QTest::newRow("the chosen printer does not connect")
        << Ending{[](Handheld& h) {
                      // The remembered printer fails, which brings up the list, and the scan
                      // offers P-1 in its place. The test makes P-1 unreachable too once it is
                      // listed.
                      h.fx.bluetooth.unreachable = {QStringLiteral("OLD")};
                      h.rememberPrinter(QStringLiteral("OLD"), QStringLiteral("قديمة"));
                      h.fx.bluetooth.scanBatches = {{device(QStringLiteral("P-1"), QString())}};
                  },
                  QString(), // decided by the chosen printer below
                  {},
                  false};
    // The printer connects and the failure comes with the bytes, so the connecting text must have
    // been shown and yet nothing counts as sent.
    QTest::newRow("send refused") << Ending{[](Handheld& h) {
                                                h.rememberPrinter(QStringLiteral("P-1"),
                                                                  QStringLiteral("XP-58"));
                                                h.fx.bluetooth.sendFailure = QStringLiteral("write refused");
                                            },
                                            kPrintFailed + kFailureDescribed,
                                            {QStringLiteral("🔌 جاري الاتصال بالطابعة المحفوظة (XP-58)...")},
                                            false};
    QTest::newRow("printed") << Ending{
        [](Handheld& h) { h.rememberPrinter(QStringLiteral("P-1"), QStringLiteral("XP-58")); },
        kPrinted,
        {QStringLiteral("جاري التحضير للطباعة...")},
        true};
}

// With no printer remembered and nothing to scan, the automatic print ends by itself in
// openAndSettle(). Each row then changes the fakes and starts its own run with the button.
void MobileReceiptPrintScreenTest::everyRunEndsWithItsOwnStatus()
{
    QFETCH(Ending, e);
    Handheld h;
    h.openAndSettle();
    e.setUp(h);
    h.primary()->click();
    if (e.finalStatus.isEmpty()) {
        // A printer chosen after the remembered one failed is connected before the bytes go.
        QTRY_VERIFY(h.listDialog());
        h.fx.bluetooth.unreachable.insert(QStringLiteral("P-1"));
        h.listDialog()->entries()[0]->click();
        QTRY_COMPARE(h.status(), kPrintFailed + kFailureDescribed);
        // The choice is stored before the connection is tried: P-1 has replaced OLD although this
        // run failed.
        QCOMPARE(h.fx.prefs.text(prefkey::printerId), QStringLiteral("P-1"));
    } else {
        QTRY_VERIFY(!h.busy());
        QCOMPARE(h.status(), e.finalStatus);
    }
    QVERIFY(!h.busy());
    for (const QString& passed : std::as_const(e.mustShow))
        QVERIFY2(h.statuses.contains(passed), qPrintable(h.statuses.join(" | ")));
    QCOMPARE(!h.fx.bluetooth.sent.isEmpty(), e.sent);
}

// The last two bytes of each start are the length of a row in bytes, low byte first, at eight dots
// to a byte: 384 / 8 = 48 is 0x30, and 576 / 8 = 72 is 0x48.
void MobileReceiptPrintScreenTest::theBytesSentAreTheRasterOfTheRoll_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("58 mm") << 384 << QByteArray::fromHex("1B61311D7630003000");
    QTest::newRow("80 mm") << 576 << QByteArray::fromHex("1B61311D7630004800");
}

// The width is stored before the screen opens, so the form of the receipt, the width of the
// captured widget and the raster all have to follow from the one preference.
void MobileReceiptPrintScreenTest::theBytesSentAreTheRasterOfTheRoll()
{
    QFETCH(int, width);
    QFETCH(QByteArray, start);
    Handheld h;
    QVERIFY(h.fx.prefs.setInt(prefkey::printWidth, width).ok());
    h.rememberPrinter(QStringLiteral("P-1"), QStringLiteral("XP-58"));
    h.open();
    // The automatic print, once the receipt is on screen.
    QTRY_COMPARE(h.status(), kPrinted);
    QCOMPARE(h.state()->receiptWidth(), width);
    QCOMPARE(h.screen->receiptView()->form(),
             width < 576 ? ReceiptForm::HandheldNarrow : ReceiptForm::HandheldWide);
    QCOMPARE(h.screen->captureBoundary()->width(), width);
    QCOMPARE(h.fx.bluetooth.sent.size(), 1);
    const QByteArray bytes = h.fx.bluetooth.sent[0].second;
    QCOMPARE(bytes.left(start.size()), start);
    // As many rows as the receipt has at the roll's width, then the feed and the cut.
    const QWidget* boundary = h.screen->captureBoundary();
    // The row count follows the nine bytes compared above, low byte first: 0x30 and 0x02 give 48 +
    // 512 = 560. Without quint8 a byte from 0x80 up could be taken as negative, since char may be
    // signed, and spoil the sum.
    const int rows = quint8(bytes[9]) | (quint8(bytes[10]) << 8);
    // One row of difference is allowed for rounding when the capture is brought to the roll's
    // width.
    QVERIFY2(qAbs(rows - qRound(double(width) * boundary->height() / boundary->width())) <= 1,
             qPrintable(QString::number(rows)));
    // Eleven bytes come before the raster and eleven after it. At 384 dots a row takes 48 bytes,
    // so 560 rows make 26,880 bytes and the whole is 26,902.
    QCOMPARE(bytes.size(), 11 + rows * width / 8 + 11);
    QVERIFY(bytes.endsWith(QByteArray::fromHex("1D5630")));
    // The automatic print runs once.
    h.settle();
    QCOMPARE(h.fx.bluetooth.sent.size(), 1);
}

void MobileReceiptPrintScreenTest::aReceiptThatCannotBeCapturedSendsNothing()
{
    Handheld h;
    h.rememberPrinter(QStringLiteral("P-1"), QStringLiteral("XP-58"));
    h.openAndSettle();
    QCOMPARE(h.fx.bluetooth.calls, QStringList());
    // A hidden widget gives no picture, which the next line makes sure of before the run depends
    // on it.
    h.screen->captureBoundary()->hide();
    QVERIFY(!renderReceiptPng(h.screen->captureBoundary(), 3.0));
    // The image comes before any Bluetooth call: with the adapter off too, the capture is what fails.
    h.fx.bluetooth.adapter = false;
    h.primary()->click();
    QTRY_VERIFY(!h.busy());
    // This reason comes from the screen's own capture step and is shown as it is, unlike a
    // service's error text, which is replaced by the general one.
    QCOMPARE(h.status(), kPrintFailed + QStringLiteral("لم يتم العثور على المحتوى للطباعة"));
    QCOMPARE(h.fx.bluetooth.calls, QStringList());
    QVERIFY(h.fx.bluetooth.sent.isEmpty());
}

// The expected calls are complete lists. An adapter that is off ends the check before permission
// is looked at, and permission is requested only when it is not already held.
void MobileReceiptPrintScreenTest::theStartUpCheckSaysWhatStopsBluetooth_data()
{
    QTest::addColumn<bool>("adapter");
    QTest::addColumn<bool>("permission");
    QTest::addColumn<bool>("grantOnRequest");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("adapter off") << false << true << true
                                 << QStringLiteral("❌ الرجاء التأكد من أن البلوتوث مفعّل.")
                                 << QStringList{QStringLiteral("adapterOn")};
    QTest::newRow("permission refused")
        << true << false << false << QStringLiteral("❌ يتطلب التطبيق صلاحية الموقع للبحث عن الطابعات.")
        << QStringList{QStringLiteral("adapterOn"), QStringLiteral("permission"),
                       QStringLiteral("requestPermission")};
    // Granted on request: a first scan, stopped at its first results, and nothing said.
    QTest::newRow("permission granted on request")
        << true << false << true << QString()
        << QStringList{QStringLiteral("adapterOn"), QStringLiteral("permission"),
                       QStringLiteral("requestPermission"), QStringLiteral("startScan"),
                       QStringLiteral("stopScan")};
}

void MobileReceiptPrintScreenTest::theStartUpCheckSaysWhatStopsBluetooth()
{
    QFETCH(bool, adapter);
    QFETCH(bool, permission);
    QFETCH(bool, grantOnRequest);
    QFETCH(QString, said);
    QFETCH(QStringList, calls);
    Handheld h;
    h.fx.bluetooth.adapter = adapter;
    h.fx.bluetooth.permission = permission;
    h.fx.bluetooth.grantOnRequest = grantOnRequest;
    h.fx.bluetooth.scanBatches = {{device(QStringLiteral("P-1"), QStringLiteral("XP-58"))}};
    // With the built-in printer on the automatic print leaves Bluetooth alone.
    QVERIFY(h.fx.prefs.setBool(prefkey::useInnerPrinter, true).ok());
    h.open();
    QTRY_VERIFY(h.statuses.size() > 1);
    h.settle();
    // An exact comparison, so any Bluetooth call by the automatic step would show up here as an
    // extra entry.
    QCOMPARE(h.fx.bluetooth.calls, calls);
    if (said.isEmpty())
        QCOMPARE(h.statuses.size(), 2); // the automatic step's own text only
    else // beside the automatic step's own text, which may come first or second under load
        QVERIFY2(h.statuses.contains(said), qPrintable(h.statuses.join(QLatin1Char('|'))));
}

void MobileReceiptPrintScreenTest::theBuiltInSwitchOnLeavesTheAutomaticPrintToTheButton()
{
    Handheld h;
    QVERIFY(h.fx.prefs.setBool(prefkey::useInnerPrinter, true).ok());
    h.open();
    QTRY_COMPARE(
        h.status(),
        QStringLiteral(
            "🖨️ الطابعة الداخلية مفعّلة — اضغط على زر الطباعة .."));
    h.settle();
    QVERIFY(!h.busy());
    QCOMPARE(h.primary()->text(), QStringLiteral("طباعة من SUNMI"));
    QVERIFY(h.screen->bar()->builtInSwitch()->isChecked());
    // Only the start-up check reached Bluetooth; the terminal printer waits for the button.
    QCOMPARE(h.fx.bluetooth.calls.count(QStringLiteral("adapterOn")), 1);
    QVERIFY(h.fx.bluetooth.sent.isEmpty());
    QVERIFY(h.fx.builtInPrinter.calls.isEmpty());
}

// Statuses, calls and picture are each checked for one whole run. The printer's calls were not
// cleared after opening, so the exact list also shows that the automatic step made none.
void MobileReceiptPrintScreenTest::theBuiltInRunPrintsThePreparedPicture()
{
    Handheld h;
    QVERIFY(h.fx.prefs.setBool(prefkey::useInnerPrinter, true).ok());
    h.openAndSettle();
    h.primary()->click();
    QTRY_COMPARE(h.status(), kPrinted);
    QTRY_VERIFY(!h.busy());
    QCOMPARE(h.statuses.mid(1),
             (QStringList{QStringLiteral("🔄 الاتصال بالطابعة (المكتبة التقليدية)..."),
                          QStringLiteral("🔄 بدء عملية الطباعة..."), QStringLiteral("🔄 تجهيز الصورة..."),
                          QStringLiteral("🖨️ جاري الطباعة..."), kPrinted}));
    QCOMPARE(h.fx.builtInPrinter.calls,
             (QStringList{QStringLiteral("connectService"), QStringLiteral("beginTransaction"),
                          QStringLiteral("prepare"), QStringLiteral("printPicture"),
                          QStringLiteral("feedLines:2"), QStringLiteral("endTransaction")}));
    QCOMPARE(h.fx.builtInPrinter.alignments, QStringList{QStringLiteral("LEFT")});
    // The receipt rendered at 2.5 times its size, brought to the roll and lengthened for the tear.
    const std::optional<QByteArray> render = renderReceiptPng(h.screen->captureBoundary(), 2.5);
    QVERIFY(render);
    // The expected picture is made by the same two steps in the same order, first the fit to 384
    // dots and then the added length. Only the sizes are compared, not the pixels.
    const QImage expected = QImage::fromData(padReceiptImage(fitReceiptWidth(*render, 384)));
    const QImage printed = QImage::fromData(h.fx.builtInPrinter.pictures.value(0));
    QVERIFY(!printed.isNull());
    QCOMPARE(printed.size(), expected.size());
    // The capture really is the larger picture: 2.5 times 384 is 960 pixels across, before it is
    // fitted to the roll.
    QVERIFY(QImage::fromData(*render).width() == qRound(2.5 * 384));
}

// The rows fail at each stage in turn. Two failure texts have a message of their own, recognised
// whatever their capitals; others get the general one. Once the transaction has begun, the steps
// after the failing one are skipped but the end is still called.
void MobileReceiptPrintScreenTest::builtInFailuresAreToldAndTheTransactionEnded_data()
{
    QTest::addColumn<BuiltInFailure>("f");
    const QString connect = QStringLiteral("connectService");
    const QString begin = QStringLiteral("beginTransaction");
    const QString prepare = QStringLiteral("prepare");
    const QString picture = QStringLiteral("printPicture");
    const QString feed = QStringLiteral("feedLines:2");
    const QString end = QStringLiteral("endTransaction");
    // No transaction was begun: none is ended.
    QTest::newRow("no printer, any case")
        << BuiltInFailure{connect,
                          QStringLiteral("No Printer Found on this device"),
                          QStringLiteral("لم يتم العثور على الطابعة.\nتأكد من تفعيل خدمة الطابعة."),
                          {connect}};
    QTest::newRow("refused to begin")
        << BuiltInFailure{begin,
                          QStringLiteral("busy"),
                          QStringLiteral("حدث خطأ في الطباعة: ") + kFailureDescribed,
                          {connect, begin}};
    QTest::newRow("offline while printing")
        << BuiltInFailure{picture,
                          QStringLiteral("PRINTER OFFLINE"),
                          QStringLiteral("الطابعة غير متصلة.\nتحقق من حالة الطابعة."),
                          {connect, begin, prepare, picture, end}};
    QTest::newRow("paper out while feeding")
        << BuiltInFailure{feed,
                          QStringLiteral("paper out"),
                          QStringLiteral("حدث خطأ في الطباعة: ") + kFailureDescribed,
                          {connect, begin, prepare, picture, feed, end}};
    // The end itself failed: it is not tried again.
    QTest::newRow("the end fails") << BuiltInFailure{end,
                                                     QStringLiteral("paper out"),
                                                     QStringLiteral("حدث خطأ في الطباعة: ") +
                                                         kFailureDescribed,
                                                     {connect, begin, prepare, picture, feed, end}};
    // A failure ending the transaction after another failure is only a line for the developer.
    QTest::newRow("and the end fails too")
        << BuiltInFailure{feed,
                          QStringLiteral("paper out"),
                          QStringLiteral("حدث خطأ في الطباعة: ") + kFailureDescribed,
                          {connect, begin, prepare, picture, feed, end},
                          true};
}

// Each row's failure has to appear in three places: a message in the dialog, the service's own
// text in the diagnostics, and the failed status once the dialog is closed.
void MobileReceiptPrintScreenTest::builtInFailuresAreToldAndTheTransactionEnded()
{
    QFETCH(BuiltInFailure, f);
    // Declared before the screen's holder and so destroyed after it, because the context may point
    // to this printer until the holder has let its last run finish.
    StubbornPrinter stubborn;
    Handheld h;
    // Both sides of the choice are objects that outlive it, so the reference binds to the chosen
    // one itself and its calls can be read afterwards. The context gets it before the screen is
    // built.
    test::FakeBuiltInPrinter& printer = f.endFails ? stubborn : h.fx.builtInPrinter;
    h.fx.context.builtInPrinter = &printer;
    printer.failAt = f.failAt;
    printer.failText = f.failText;
    QVERIFY(h.fx.prefs.setBool(prefkey::useInnerPrinter, true).ok());
    h.openAndSettle();
    // Started only now, after the automatic step, so that the lines looked for below belong to the
    // run of the button.
    const test::DiagCapture diag;
    h.primary()->click();
    QTRY_VERIFY(h.errorDialog());
    QCOMPARE(h.errorDialog()->findChild<QLabel*>(QStringLiteral("printErrorTitle"))->text(),
             QStringLiteral("خطأ في الطباعة"));
    QCOMPARE(h.errorDialog()->findChild<QLabel*>(QStringLiteral("printErrorMessage"))->text(), f.message);
    QVERIFY(diag.lines.contains(QStringLiteral("❌ خطأ في الطباعة التقليدية: ") + f.failText));
    // The run waits for the dialog: still busy, the transaction not yet ended.
    QVERIFY(h.busy());
    QVERIFY(h.status() != QStringLiteral("❌ فشلت الطباعة"));

    h.errorDialog()->okButton()->click();
    QTRY_VERIFY(!h.busy());
    QCOMPARE(h.status(), QStringLiteral("❌ فشلت الطباعة"));
    QCOMPARE(printer.calls, f.calls);
    // Compared with the flag and not merely required: the warning must be there when the end fails
    // as well, and must be absent in the other rows.
    QCOMPARE(diag.lines.contains(QStringLiteral("تحذير: مشكلة في إنهاء المعاملة: transaction lost")),
             f.endFails);
}

// Two runs lose their screen midway, one over Bluetooth during its scan and one on the built-in
// printer just after it was started. Neither may open a dialog or print, and both must come to
// their end.
void MobileReceiptPrintScreenTest::aClosedScreenIsLeftAlone()
{
    Handheld h;
    h.fx.bluetooth.scanBatches = {{device(QStringLiteral("P-1"), QStringLiteral("XP-58"))}};
    h.open();
    QTRY_COMPARE(h.status(), kSearching);
    h.screen->panel()->closeButton()->click();
    // The screen is unmounted as soon as the button is clicked but is deleted later, so it can
    // still be asked here. The wait for the empty pointer follows.
    QVERIFY(!h.screen->isMounted());
    // The scan ends after the screen went: no list over the window, nothing remembered or sent.
    QTRY_VERIFY(!h.screen);
    // Twice the scan's 150 ms, time enough for a list to appear if the run were still to open one.
    QTest::qWait(300);
    QVERIFY(!h.listDialog());
    QVERIFY(!h.fx.prefs.contains(prefkey::printerId));
    QVERIFY(h.fx.bluetooth.sent.isEmpty());
    // The run did get as far as asking for the connected devices. Without this line the checks
    // above would also pass for a run that had stopped early.
    QVERIFY(h.fx.bluetooth.calls.contains(QStringLiteral("connectedDevices")));
    QVERIFY(runsCalls(h.fx.bluetooth.calls, QStringLiteral("send:")).isEmpty());

    // A built-in run on a screen closed meanwhile finds no receipt to print and shows no dialog,
    // and still ends its transaction.
    QVERIFY(h.fx.prefs.setBool(prefkey::useInnerPrinter, true).ok());
    h.openAndSettle();
    h.primary()->click();
    // Closed straight after the click, with no wait between, so the run goes on without its
    // screen. The expected calls hold a beginning and an end with no prepare or picture between
    // them.
    h.screen->panel()->closeButton()->click();
    QTRY_VERIFY(h.fx.builtInPrinter.calls.contains(QStringLiteral("endTransaction")));
    QTest::qWait(100);
    QVERIFY(!h.errorDialog());
    QCOMPARE(h.fx.builtInPrinter.calls,
             (QStringList{QStringLiteral("connectService"), QStringLiteral("beginTransaction"),
                          QStringLiteral("endTransaction")}));
}

// Starts from empty preferences, which give the narrow roll and the switch off. Each control is
// then tried first with a failing save and then with one that succeeds.
void MobileReceiptPrintScreenTest::theSwitchAndTheWidthShowOnlyOnceSaved()
{
    Handheld h;
    h.openAndSettle();
    HandheldReceiptBar* bar = h.screen->bar();
    QVERIFY(!bar->builtInSwitch()->isChecked());
    QVERIFY(bar->narrowEntry()->isChecked());
    QCOMPARE(bar->narrowEntry()->text(), QStringLiteral("طباعة 58 ملم"));
    QCOMPARE(bar->wideEntry()->text(), QStringLiteral("طباعة 80 ملم"));
    QCOMPARE(h.primary()->text(), QStringLiteral("إعادة البحث"));

    // A save that fails changes nothing on screen.
    h.fx.prefs.failKey = prefkey::useInnerPrinter;
    // The fake refuses to save the key named in failKey. The switch must be back at off after the
    // click, in step with the state.
    bar->builtInSwitch()->click();
    QVERIFY(!bar->builtInSwitch()->isChecked());
    QVERIFY(!h.state()->builtInPrinter());
    h.fx.prefs.failKey = prefkey::printWidth;
    bar->wideEntry()->trigger();
    QCOMPARE(h.state()->receiptWidth(), 384);
    QVERIFY(bar->narrowEntry()->isChecked() && !bar->wideEntry()->isChecked());
    QCOMPARE(h.screen->receiptView()->form(), ReceiptForm::HandheldNarrow);

    h.fx.prefs.failKey.clear();
    bar->builtInSwitch()->click();
    QVERIFY(bar->builtInSwitch()->isChecked());
    QCOMPARE(h.fx.prefs.flag(prefkey::useInnerPrinter), true);
    QCOMPARE(h.primary()->text(), QStringLiteral("طباعة من SUNMI"));
    // The label toggles too.
    bar->builtInLabel()->click();
    QVERIFY(!bar->builtInSwitch()->isChecked());
    // The fallback of true matters: the answer false can then only come from a stored value, not
    // from a missing key.
    QCOMPARE(h.fx.prefs.flag(prefkey::useInnerPrinter, true), false);
    QCOMPARE(h.primary()->text(), QStringLiteral("إعادة البحث"));

    bar->wideEntry()->trigger();
    QCOMPARE(h.fx.prefs.integer(prefkey::printWidth), 576);
    QVERIFY(bar->wideEntry()->isChecked() && !bar->narrowEntry()->isChecked());
    QCOMPARE(h.screen->receiptView()->form(), ReceiptForm::HandheldWide);
    QCOMPARE(h.screen->captureBoundary()->width(), 576);
    bar->narrowEntry()->trigger();
    QCOMPARE(h.fx.prefs.integer(prefkey::printWidth), 384);
    QCOMPARE(h.screen->receiptView()->form(), ReceiptForm::HandheldNarrow);
    QCOMPARE(h.screen->captureBoundary()->width(), 384);
}

// A receipt 576 wide in a window 420 wide can be shown at 420 / 576, about 0.73, at most. The
// scaling belongs to the stage alone: the widget that is captured keeps its full width.
void MobileReceiptPrintScreenTest::theWideReceiptIsScaledDownButCapturedWhole()
{
    Handheld h(QSize(420, 800));
    QVERIFY(h.fx.prefs.setInt(prefkey::printWidth, 576).ok());
    h.openAndSettle();
    ReceiptStage* stage = h.screen->stage();
    QWidget* boundary = h.screen->captureBoundary();
    QTRY_VERIFY(stage->scaleFactor() < 1.0);
    QCOMPARE(boundary->width(), 576);
    QVERIFY2(stage->width() <= 420 && stage->width() >= 380, qPrintable(QString::number(stage->width())));
    // The height is rounded up so that the last row is not cut: 561 at a factor of 0.7 is 392.7
    // and takes 393.
    QCOMPARE(stage->height(), int(std::ceil(boundary->height() * stage->scaleFactor())));
    const std::optional<QByteArray> png = renderReceiptPng(boundary, 2.0);
    QVERIFY(png);
    // Twice the full 576, not twice the width shown, so the capture does not depend on the window.
    QCOMPARE(QImage::fromData(*png).width(), 1152);
    // A wide window shows it at its own size, never larger.
    h.window->top.resize(1600, 1000);
    QTRY_COMPARE(stage->scaleFactor(), 1.0);
    QCOMPARE(stage->width(), 576);
}

void MobileReceiptPrintScreenTest::whatsAppGetsTheAmountAsANumber()
{
    Handheld h;
    // The phone number is not part of the receipt; it is found through the customer id, so the row
    // must carry the same c-1 as receipt().
    h.fx.backend.tables[QStringLiteral("customers")].append(
        RowMap{{QStringLiteral("id"), QStringLiteral("c-1")},
               {QStringLiteral("cust_phone"), QStringLiteral("07701234567")}});
    h.openAndSettle();
    QCOMPARE(h.screen->bar()->whatsAppButton()->text(), QStringLiteral("واتساب"));
    h.screen->bar()->whatsAppButton()->click();
    QTRY_COMPARE(h.fx.links.opened.size(), 1);
    const QUrl link = h.fx.links.opened[0];
    // The local number is made international: the leading 0 of 07701234567 gives way to 964.
    QVERIFY2(link.path().endsWith(QStringLiteral("9647701234567")), qPrintable(link.toString()));
    const QString text = QUrlQuery(link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
    QVERIFY2(text.contains(QStringLiteral("تم استلام مبلغ 25,000 من حسابكم.")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("المبلغ المتبقي: 150,000")));
}

// The real desktop services take the place of the fakes. They are declared before the holder, so
// they are still there while it waits for the last run in its destructor.
void MobileReceiptPrintScreenTest::thisDesktopsServicesSayWhatIsMissing()
{
    DesktopBluetoothClient bluetooth;
    DesktopBuiltInPrinter builtIn;
    Handheld h;
    h.fx.context.bluetooth = &bluetooth;
    h.fx.context.builtInPrinter = &builtIn;
    h.open();
    QTRY_COMPARE(h.status(), QStringLiteral("❌ الرجاء تفعيل البلوتوث أولاً."));
    QTRY_VERIFY(!h.busy());
    // The start-up check speaks first and the automatic print after it, each with its own wording
    // for a Bluetooth adapter that is not on; only the second remains on screen.
    QCOMPARE(h.statuses.value(1), QStringLiteral("❌ الرجاء التأكد من أن البلوتوث مفعّل."));
    // With the switch on, the same button takes the built-in road, where the missing printer is
    // told in a dialog and not in the status alone.
    h.screen->bar()->builtInSwitch()->click();
    h.primary()->click();
    QTRY_VERIFY(h.errorDialog());
    QCOMPARE(h.errorDialog()->findChild<QLabel*>(QStringLiteral("printErrorMessage"))->text(),
             QStringLiteral("لم يتم العثور على الطابعة.\nتأكد من تفعيل خدمة الطابعة."));
    h.errorDialog()->okButton()->click();
    QTRY_COMPARE(h.status(), QStringLiteral("❌ فشلت الطباعة"));
    QTRY_VERIFY(!h.busy());
}

// Each picture needs the state left by the one before it, from the list to the wide receipt, so
// the order of the steps cannot be changed freely.
void MobileReceiptPrintScreenTest::screenshots()
{
    if (qEnvironmentVariableIsEmpty("VELTO_SHOTS"))
        QSKIP("screenshots only when asked for");
    Handheld h;
    h.fx.bluetooth.scanBatches = {{device(QStringLiteral("P-1"), QStringLiteral("XP-58 Printer")),
                                   device(QStringLiteral("66:12:AB:90:00:01"), QString())}};
    h.open();
    QTRY_VERIFY(h.listDialog());
    QTest::qWait(300);
    test::shoot(&h.window->top, QStringLiteral("handheld-printer-list"));
    h.listDialog()->entries()[0]->click();
    QTRY_COMPARE(h.status(), kPrinted);
    h.settle();
    test::shoot(&h.window->top, QStringLiteral("handheld-narrow"));
    h.screen->bar()->wideEntry()->trigger();
    QTest::qWait(100);
    test::shoot(&h.window->top, QStringLiteral("handheld-wide"));
    h.state()->setStatus(
        QStringLiteral(
            "⚠️ لم أستطع الاتصال بالطابعة المحفوظة. سيتم البحث... ") +
        QStringLiteral("نص طويل يملأ السطرين ويزيد عليهما حتى يقطع بنقاط في آخره كما ينبغي ") +
        QString(QStringLiteral("مرة بعد مرة ")).repeated(12));
    // Set by hand, with no run behind it, to show the busy look. It has to be taken back before
    // the next print, and before the holder's destructor, which would otherwise wait out its five
    // seconds.
    h.state()->setBusy(true);
    // Also prepares the next picture: with the built-in printer on, the failing connectService
    // below leads to the error dialog.
    h.screen->bar()->builtInSwitch()->click();
    QTest::qWait(100);
    test::shoot(&h.window->top, QStringLiteral("handheld-busy-long-status"));
    h.state()->setBusy(false);
    h.fx.builtInPrinter.failAt = QStringLiteral("connectService");
    h.primary()->click();
    QTRY_VERIFY(h.errorDialog());
    QTest::qWait(300);
    test::shoot(&h.window->top, QStringLiteral("handheld-error-dialog"));
    h.errorDialog()->okButton()->click();
    // The wide roll chosen earlier is still set, so the narrow window shows the receipt scaled
    // down.
    h.window->top.resize(420, 800);
    QTest::qWait(200);
    h.window->top.grab().save(qEnvironmentVariable("VELTO_SHOTS") + QStringLiteral("/handheld-wide-420.png"));
}

// Supplies main() with a QApplication, which the widgets need. The include after it is the output
// of moc, required because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(MobileReceiptPrintScreenTest)
#include "MobileReceiptPrintScreenTest.moc"
