// The receipt hand-off after a saved payment: the screen it opens by the saved paper (compared
// exactly), the A5 preview awaited until it closes, the warning with its way to the printer
// settings whenever no receipt printer was found, and the saved-payment dialog gone before any of
// it shows.
#include "receipts/print/ReceiptHandOff.h"

#include "common/PreferenceKeys.h"
#include "receipts/ReceiptPrinterLookup.h"
#include "receipts/documents/A5ReceiptPreviewScreen.h"
#include "receipts/print/DesktopReceiptPrintScreen58.h"
#include "receipts/print/DesktopReceiptPrintScreen80.h"
#include "receipts/settings/PrinterSettingsScreen.h"
#include "support/MerchantStore.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/OverlayLayer.h"
#include "ui/SnackBar.h"

#include <QLabel>
#include <QTest>

using namespace velto;
using namespace velto::receipts;

namespace {

// Reported by the fake print service unless a test replaces them. The rows save "XP-58", which is
// in the list, so a printer is found; "Zebra" is not, so a row naming it gets the warning.
const QStringList machinePrinters{QStringLiteral("Microsoft Print to PDF"), QStringLiteral("XP-58")};
const QString warning =
    QStringLiteral("⚠️ لا توجد طابعة صالحة للطباعة على Windows");

enum class Opens
{
    Screen58,
    Screen80,
    A5Preview,
    Warning
};

// One row of opensByTheSavedPaper. With saved false no preferences row is seeded at all, and
// paper, deviceName and method go unused; that differs from a saved row whose paper is null, which
// opens the 58 mm screen.
struct Dispatch
{
    bool saved;
    QVariant paper;
    QVariant deviceName;
    QString method;
    QStringList printers;
    Opens opens;
};

struct Shop : test::MerchantStore
{
    // The receiving screen's state, which keeps the lookup for all its receipts.
    QObject hostState;
    // Initialised from hostState, so hostState must stay declared above it: members are set up in
    // the order they are declared.
    ReceiptPrinterLookup& lookup = ReceiptPrinterLookup::heldBy(hostState);

    Shop() { fx.printService.setNames(machinePrinters); }

    // A null QVariant and an empty string must reach the store as different values, since a null
    // paper opens the 58 mm screen and an empty one the 80 mm screen.
    void savePrefs(const QVariant& paper, const QVariant& deviceName, const QString& method)
    {
        store.seed(QStringLiteral("user_print_prefs"), RowMap{{"user_id", merchant.id},
                                                              {"platform", QStringLiteral("windows")},
                                                              {"method", method},
                                                              {"paper", paper},
                                                              {"device_name", deviceName}});
    }
};

PaymentReceiptData receiptData()
{
    PaymentReceiptData data;
    data.customerId = QStringLiteral("k1");
    data.customerName = QStringLiteral("علي حسن");
    data.item = QStringLiteral("ثلاجة");
    data.amountPaid = QStringLiteral("25000.0");
    data.remainingAfter = QStringLiteral("150000.0");
    return data;
}

// Whether the hand-off has ended, set by a coroutine that awaits it on the test's behalf.
QCoro::Task<> markEnd(QCoro::Task<> task, std::shared_ptr<bool> ended)
{
    // The flag is shared, not a reference to a local: a failed check returns from the test at
    // once, and this coroutine may still be waiting and set the flag later.
    co_await std::move(task);
    *ended = true;
}

QString snackText(test::TestWindow& window)
{
    // Without a bar the text is empty, so a missing warning fails the comparison with a readable
    // message instead of ending the run on a null pointer.
    ui::SnackBar* bar = window.host->currentSnackBar();
    return bar ? bar->text() : QString();
}

} // namespace

// Needed before addColumn<Dispatch> and QFETCH can carry the struct in a test table, and placed
// outside the namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Dispatch)

class ReceiptHandOffTest : public QObject
{
    Q_OBJECT

private slots:
    void opensByTheSavedPaper_data();
    void opensByTheSavedPaper();
    void dialogIsGoneBeforeTheReceiptShows();
    void fromAListSheet_data();
    void fromAListSheet();
};

void ReceiptHandOffTest::opensByTheSavedPaper_data()
{
    const QString usb = QStringLiteral("usb");
    const QString xp = QStringLiteral("XP-58");
    QTest::addColumn<Dispatch>("d");
    // A null paper takes the 58 mm screen, like an exact "roll_58". Texts other than "roll_58" and
    // "a5", the empty one included, fall to the 80 mm screen, as the rows below show.
    QTest::newRow("no paper") << Dispatch{true, QVariant(), xp, usb, machinePrinters, Opens::Screen58};
    QTest::newRow("roll_58") << Dispatch{true, QStringLiteral("roll_58"), xp,
                                         usb,  machinePrinters,           Opens::Screen58};
    QTest::newRow("empty paper") << Dispatch{true, QStringLiteral(""), xp,
                                             usb,  machinePrinters,    Opens::Screen80};
    QTest::newRow("Roll_58, other case")
        << Dispatch{true, QStringLiteral("Roll_58"), xp, usb, machinePrinters, Opens::Screen80};
    QTest::newRow("roll_80") << Dispatch{true, QStringLiteral("roll_80"), xp,
                                         usb,  machinePrinters,           Opens::Screen80};
    QTest::newRow("unknown") << Dispatch{true, QStringLiteral("unknown"), xp,
                                         usb,  machinePrinters,           Opens::Screen80};
    QTest::newRow("a5 with its printer")
        << Dispatch{true, QStringLiteral("a5"), xp, usb, machinePrinters, Opens::A5Preview};
    // The printer is what decides here: the paper asks for the preview, but "Zebra" is not among
    // the machine's printers, so the warning comes instead.
    QTest::newRow("a5, printer not found") << Dispatch{true, QStringLiteral("a5"), QStringLiteral("Zebra"),
                                                       usb,  machinePrinters,      Opens::Warning};
    QTest::newRow("no system printers")
        << Dispatch{true, QStringLiteral("roll_58"), xp, usb, QStringList(), Opens::Warning};
    // The machine has printers, yet a "wifi" row without a device name counts as no receipt
    // printer.
    QTest::newRow("network printer row") << Dispatch{
        true, QStringLiteral("unknown"), QVariant(), QStringLiteral("wifi"), machinePrinters, Opens::Warning};
    QTest::newRow("nothing saved") << Dispatch{false, QVariant(),      QVariant(),
                                               usb,   machinePrinters, Opens::Warning};
}

void ReceiptHandOffTest::opensByTheSavedPaper()
{
    QFETCH(Dispatch, d);
    Shop shop;
    if (d.saved)
        shop.savePrefs(d.paper, d.deviceName, d.method);
    // Replaces the list set by Shop's constructor, and must come before the hand-off starts, which
    // looks the printer up.
    shop.fx.printService.setNames(d.printers);
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    const PaymentReceiptData data = receiptData();
    const auto ended = std::make_shared<bool>(false);
    // Started and not awaited: a QCoro task runs at once up to its first wait, and the QTRY_
    // checks below turn the event loop that carries it on to its end.
    markEnd(printPaymentReceipt(window.home, shop.fx.context, shop.lookup, data), ended);

    switch (d.opens) {
    case Opens::Screen58:
    case Opens::Screen80: {
        // Pushed and left to the merchant: the hand-off ends at once.
        QTRY_VERIFY(*ended);
        // The home page is the first entry, so one pushed screen makes two. The preview, once
        // closed, and the warning leave one.
        QCOMPARE(window.navigator->depth(), 2);
        auto* screen = qobject_cast<DesktopReceiptPrintScreen*>(window.navigator->top());
        QVERIFY(screen);
        // Both casts are compared, so the screen must be of the expected class and must not be of
        // the other one.
        QCOMPARE(bool(qobject_cast<DesktopReceiptPrintScreen58*>(screen)), d.opens == Opens::Screen58);
        QCOMPARE(bool(qobject_cast<DesktopReceiptPrintScreen80*>(screen)), d.opens == Opens::Screen80);
        QCOMPARE(screen->data().customerName, data.customerName);
        QCOMPARE(screen->data().amountPaid, data.amountPaid);
        break;
    }
    case Opens::A5Preview: {
        QTRY_VERIFY(qobject_cast<A5ReceiptPreviewScreen*>(window.navigator->top()));
        // The hand-off waits for the preview to close.
        QTest::qWait(50);
        // The wait before this turns the event loop for 50 ms, time in which a hand-off that did
        // not wait for the preview would have set the flag.
        QVERIFY(!*ended);
        window.navigator->top()->finish();
        QTRY_VERIFY(*ended);
        QCOMPARE(window.navigator->depth(), 1);
        break;
    }
    case Opens::Warning: {
        QTRY_VERIFY(*ended);
        QCOMPARE(window.navigator->depth(), 1);
        QCOMPARE(snackText(window), warning);
        const ui::SnackBarOptions& options = window.host->currentSnackBar()->options();
        QCOMPARE(options.durationSeconds, 4.0);
        QCOMPARE(options.actionText, QStringLiteral("إعدادات الطابعة"));
        // Checked here only for being set; fromAListSheet runs it and sees the settings open.
        QVERIFY(bool(options.action));
        break;
    }
    }
}

void ReceiptHandOffTest::dialogIsGoneBeforeTheReceiptShows()
{
    Shop shop;
    shop.savePrefs(QStringLiteral("roll_80"), QStringLiteral("XP-58"), QStringLiteral("usb"));
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    auto* dialog = new QLabel(QStringLiteral("تم حفظ القسط بنجاح !"));
    ui::showDialog(window.home, dialog);
    QTRY_VERIFY(window.host->topLayer());
    // Starts true so that the last check fails if topChanged never fires. The slot records the
    // layer at the moment of the push, which a look afterwards could not tell.
    bool dialogOpenAtPush = true;
    connect(window.navigator, &ui::Navigator::topChanged, this,
            [&] { dialogOpenAtPush = window.host->topLayer() != nullptr; });

    test::DiagCapture diag;
    startReceiptHandOff(window.home, dialog, shop.fx.context, shop.lookup, receiptData());
    // Checked with no turn of the event loop in between, so the line has to be written before
    // startReceiptHandOff returns; the capture must therefore exist before the call.
    QVERIFY(diag.lines.contains(QStringLiteral("📱 بدأ طباعة بشكل عام ")));
    QTRY_VERIFY(qobject_cast<DesktopReceiptPrintScreen80*>(window.navigator->top()));
    QVERIFY(!dialogOpenAtPush);
}

void ReceiptHandOffTest::fromAListSheet_data()
{
    QTest::addColumn<QVariant>("paper");
    // An invalid QVariant stands for no saved preferences at all: the test then seeds no row, and
    // the warning is expected.
    QTest::newRow("no printer") << QVariant();
    QTest::newRow("80 mm") << QVariant(QStringLiteral("roll_80"));
    QTest::newRow("A5, the late list's form") << QVariant(QStringLiteral("a5"));
}

// A host in a sheet (the home tab's daily lists) has no navigator of its own: the receipt
// screens and the printer settings open over the sheet, and the warning stands above it, its
// action at hand.
void ReceiptHandOffTest::fromAListSheet()
{
    QFETCH(QVariant, paper);
    Shop shop;
    if (paper.isValid())
        shop.savePrefs(paper, QStringLiteral("XP-58"), QStringLiteral("usb"));
    // Set before the hand-off, since the preview it opens must carry this variant.
    shop.lookup.setA5Variant(A5ReceiptVariant::CentredDetails);
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    auto* sheet = new QLabel(QStringLiteral("العملاء المتأخرين عن الدفع"));
    ui::showBottomSheet(window.home, sheet);
    QTRY_VERIFY(window.host->topLayer());
    QTest::qWait(300);
    const auto ended = std::make_shared<bool>(false);
    // The sheet itself is passed as the host, not the home page, so the hand-off has to find its
    // way from a widget inside an overlay.
    markEnd(printPaymentReceipt(sheet, shop.fx.context, shop.lookup, receiptData()), ended);
    // Asks for the top layer anew on each call, as the QTRY_ checks repeat it until the layer
    // changes. It gives null when no layer is open.
    const auto topContent = [&window]() -> QWidget* {
        ui::OverlayLayer* layer = window.host->topLayer();
        return layer ? layer->content() : nullptr;
    };

    if (!paper.isValid()) {
        QTRY_VERIFY(*ended);
        QCOMPARE(snackText(window), warning);
        ui::SnackBar* bar = window.host->currentSnackBar();
        QTRY_VERIFY(bar->isVisible());
        // Nothing of the sheet or its dimming covers the warning.
        const QPoint centre = bar->mapTo(&window.top, bar->rect().center());
        QWidget* atCentre = window.top.childAt(centre);
        // childAt returns the deepest widget at that point, which can be a child of the bar, so
        // the bar or anything inside it will do.
        QVERIFY(atCentre && (atCentre == bar || bar->isAncestorOf(atCentre)));
        QTest::qWait(400); // the bar has faded in
        test::shoot(&window.top, QStringLiteral("handoff-no-printer-over-sheet"));
        bar->options().action();
        QTRY_VERIFY(qobject_cast<PrinterSettingsScreen*>(topContent()));
        QCOMPARE(window.navigator->depth(), 1);
        return;
    }
    if (paper.toString() == QLatin1String("a5")) {
        A5ReceiptPreviewScreen* preview = nullptr;
        // Assigned inside the check, which repeats until the cast succeeds, so preview is set for
        // the lines below. The inner parentheses mark the assignment as meant.
        QTRY_VERIFY((preview = qobject_cast<A5ReceiptPreviewScreen*>(topContent())));
        QCOMPARE(preview->variant(), A5ReceiptVariant::CentredDetails);
        QTest::qWait(50);
        QVERIFY(!*ended);
        preview->finish();
        QTRY_VERIFY(*ended);
        // Retried because the preview's layer may leave a little after the hand-off ends; the
        // sheet must then be on top again, still open.
        QTRY_COMPARE(topContent(), static_cast<QWidget*>(sheet));
        return;
    }
    QTRY_VERIFY(qobject_cast<DesktopReceiptPrintScreen80*>(topContent()));
    QTRY_VERIFY(*ended);
    // Still one: the receipt screen opened as a layer over the sheet and was not pushed on the
    // page's navigator.
    QCOMPARE(window.navigator->depth(), 1);
}

QTEST_MAIN(ReceiptHandOffTest)
#include "ReceiptHandOffTest.moc"
