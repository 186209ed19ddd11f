// The printer settings on screen over the store: the platform cards and marked options, the
// desktop picker's two forms and what they store, the network printer sheet and the Bluetooth
// choice with its two dialogs.
#include "common/views/WorkingButton.h"
#include "receipts/settings/DesktopPrinterPicker.h"
#include "receipts/settings/DesktopPrinterPickerState.h"
#include "receipts/settings/PlatformCard.h"
#include "receipts/settings/PrinterChoiceDialog.h"
#include "receipts/settings/PrinterOptionButton.h"
#include "receipts/settings/PrinterSettings.h"
#include "receipts/settings/PrinterSettingsScreen.h"
#include "receipts/settings/WifiPrinterSetupSheet.h"
#include "receipts/settings/WifiPrinterSetupState.h"
#include "support/MerchantStore.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace velto;
using namespace velto::receipts;

namespace {

// Each test builds its own Settings, seeds rows if it needs them and then calls open(). The order
// matters, because the screen's loaders read the table once it opens. The helpers then read back
// what the merchant would see (marks, snack bar, top page) and what the store holds.
struct Settings : test::MerchantStore
{
    Settings() : MerchantStore(Identity::SignedOut) {}
    // The home page stays under the settings screen, so a test can tell that closing leads back to
    // it: the navigator's depth is then 1.
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    // Kept from open() until result(). The outer optional is empty before open(); the inner one is
    // what the screen closed with, empty when the merchant left without a choice.
    std::optional<QCoro::Task<std::optional<PrinterType>>> opened;
    // Null until open() has found the screen. It is of no use once the screen has closed, so the
    // last checks of a test look at the navigator or the store instead.
    PrinterSettingsScreen* screen = nullptr;

    // Method and paper are variants so that a row can exist with nulls in both, which is a
    // different case from having no row.
    void seed(const QString& platform, const QVariant& method, const QVariant& paper)
    {
        store.seed(
            QStringLiteral("user_print_prefs"),
            RowMap{{"user_id", merchant.id}, {"platform", platform}, {"method", method}, {"paper", paper}});
    }
    // An empty map means that nothing is stored for the platform, which is how the tests prove
    // that a refused save wrote nothing. Only the first match is returned, so one row per platform
    // is assumed.
    RowMap row(const QString& platform)
    {
        const RowList rows = store.rows(test::StoreFixture::from(QStringLiteral("user_print_prefs"))
                                            .select()
                                            .eq(QStringLiteral("user_id"), merchant.id)
                                            .eq(QStringLiteral("platform"), platform));
        return rows.isEmpty() ? RowMap() : rows.first();
    }
    void open()
    {
        // The task starts running as it is created and is not finished until the screen closes, so
        // it is stored here and not awaited.
        opened.emplace(openPrinterSettings(*window.navigator, fx.context, ui::Theme::blue));
        // The cast gives null for any other page, so the wait lasts until the settings screen
        // itself is on top, and the assignment keeps the pointer of the successful try.
        QTRY_VERIFY((screen = qobject_cast<PrinterSettingsScreen*>(window.navigator->top())));
        QTest::qWait(50); // both loaders answer
    }
    // Waits for the screen to close and gives its choice. The task is moved out, so call this once
    // for each open(), after the click that closes the screen.
    std::optional<PrinterType> result() { return test::run(std::move(*opened)); }
    // Searches the buttons of the platform selected now by their exact text, so select the
    // platform first. An option that the platform does not offer gives null, which click() reports
    // as a failure.
    PrinterOptionButton* option(const QString& text) const
    {
        for (PrinterOptionButton* button : screen->optionButtons()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }
    // Texts come in the order of the buttons. Comparing the whole list also proves that no second
    // option is marked.
    QStringList marked() const
    {
        QStringList texts;
        for (PrinterOptionButton* button : screen->optionButtons()) {
            if (button->isMarked())
                texts.append(button->text());
        }
        return texts;
    }
    // Without a bar this is an empty string, so a comparison with an expected message fails or
    // keeps waiting and does not read through a null pointer.
    QString snack() const
    {
        ui::SnackBar* bar = window.host->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    // Waits for a sheet or dialog of this type anywhere under the window. If none appears in time,
    // the failure is recorded and null is returned.
    template <typename T> T* waitFor() const
    {
        T* found = nullptr;
        // QTRY_VERIFY leaves by a plain return, which would not compile in a function that returns
        // a pointer. The lambda gives it a void function to leave.
        [&] { QTRY_VERIFY((found = window.top.findChild<T*>())); }();
        return found;
    }
    // Null while another page is on top, so a test can wait on this call for the picker to arrive.
    DesktopPrinterPicker* picker() const
    {
        return qobject_cast<DesktopPrinterPicker*>(window.navigator->top());
    }
};

// A sheet or a dialog has finished coming in.
void settle()
{
    // A fixed wait, used before pictures and before the Escape key, so that both meet the overlay
    // at rest.
    QTest::qWait(400);
}

void click(QAbstractButton* button)
{
    // A null button is recorded as a failure and ends this helper before the mouse event, so a
    // lookup that found nothing shows up here.
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Whole labels, since option() and marked() compare the full text. A changed wording on the screen
// has to be changed here too.
const QString cable58 = QStringLiteral("طباعة بالكيبل 58 ملم");
const QString wifi = QStringLiteral("طباعة واي فاي");

} // namespace

class PrinterSettingsScreensTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the theme is on the application before any
    // window is built.
    void initTestCase() { ui::Theme::apply(*qApp); }
    void showsThePlatformsAndTheStoredChoice();
    void aCablePrinterIsChosenAndClosesTheScreen();
    void theCableFormWithoutPrinters();
    void theNetworkFormStoresItsAddress();
    void onlyASavedNetworkPrinterIsMarked();
    void theSheetsButtonsWaitForATest();
    void aBluetoothPrinterIsChosenInTwoDialogs();
    void escapeAndTheBackButtonLeaveTheChoiceAndTheScreen();
};

void PrinterSettingsScreensTest::showsThePlatformsAndTheStoredChoice()
{
    Settings s;
    s.seed(QStringLiteral("windows"), QStringLiteral("usb"), QStringLiteral("roll_58"));
    // A row with neither method nor paper still counts as a choice: Android marks Bluetooth for it
    // further down.
    s.seed(QStringLiteral("android"), QVariant(), QVariant());
    s.open();
    QCOMPARE(s.screen->title(), QStringLiteral("إعدادات الطباعة"));
    QVERIFY(s.screen->platformCard(DevicePlatform::Windows)->isSelected());
    QVERIFY(!s.screen->platformCard(DevicePlatform::Android)->isSelected());
    // Windows is the platform selected at the start. Its row of usb and roll_58 marks the 58 mm
    // cable alone; the wait is for the loaders.
    QTRY_COMPARE(s.marked(), QStringList{cable58});
    // Windows offers four options: the cable in three papers and the network printer.
    QCOMPARE(s.screen->optionButtons().size(), 4);
    for (PrinterOptionButton* button : s.screen->optionButtons())
        QCOMPARE(button->height(), PrinterOptionButton::Height);
    test::shoot(&s.window.top, QStringLiteral("printer-settings-desktop"));

    click(s.screen->platformCard(DevicePlatform::Android));
    QVERIFY(s.screen->platformCard(DevicePlatform::Android)->isSelected());
    // Compared without waiting: changing the platform marks its option at once, from the rows
    // already loaded.
    QCOMPARE(s.marked(), QStringList{QStringLiteral("طباعة بالبلوتوث")});
    QCOMPARE(s.option(QStringLiteral("طباعة بالبلوتوث"))->colour(), ui::Theme::indigo);
    QCOMPARE(s.option(wifi)->colour(), ui::Theme::primary);
    test::shoot(&s.window.top, QStringLiteral("printer-settings-android"));

    click(s.screen->platformCard(DevicePlatform::Ios));
    // No row was seeded for this platform, so nothing is marked, although the other two platforms
    // have marks.
    QCOMPARE(s.marked(), QStringList());

    // Back: the screen closes with nothing.
    click(s.screen->findChild<QAbstractButton*>(QStringLiteral("backButton")));
    QCOMPARE(s.result(), std::nullopt);
}

void PrinterSettingsScreensTest::aCablePrinterIsChosenAndClosesTheScreen()
{
    Settings s;
    // The first two names differ only in case, to show that the picker tells printers apart by the
    // exact name.
    s.fx.printService.setNames(
        {QStringLiteral("XP-58"), QStringLiteral("xp-58"), QStringLiteral("EPSON TM-T20")});
    // Index 2 is the EPSON printer. The flag is set after setNames(), which fills the list it is
    // set on.
    s.fx.printService.printers[2].isDefault = true;
    s.open();

    // Leaving the picker by its back control changes nothing.
    click(s.option(cable58));
    QTRY_VERIFY(s.picker());
    click(s.picker()->findChild<QAbstractButton*>(QStringLiteral("backButton")));
    QTRY_COMPARE(s.window.navigator->top(), s.screen);
    // The option counts as running until its picker has been dealt with. Waiting here keeps the
    // second click below from meeting the first run.
    QTRY_VERIFY(!s.screen->isRunningOption());
    QCOMPARE(s.marked(), QStringList());

    click(s.option(cable58));
    QTRY_VERIFY(s.picker());
    DesktopPrinterPicker* picker = s.picker();
    QCOMPARE(picker->title(), QStringLiteral("اختيار الطابعة"));
    // The list is fetched after the picker opens, so the three entries are waited for.
    QTRY_COMPARE(picker->printerEntries().size(), 3);
    QCOMPARE(picker->choiceLine()->text(), QStringLiteral("لم يتم اختيار طابعة بعد"));
    QVERIFY(picker->printerEntries().at(2)->findChild<QLabel*>() != nullptr);
    // Collects every label of an entry, since the default tag is a label of its own beside the
    // others.
    const auto texts = [](QWidget* entry) {
        QStringList all;
        for (QLabel* label : entry->findChildren<QLabel*>())
            all.append(label->text());
        return all;
    };
    QVERIFY(texts(picker->printerEntries().at(2)).contains(QStringLiteral("الافتراضية")));
    QVERIFY(!texts(picker->printerEntries().at(0)).contains(QStringLiteral("الافتراضية")));

    // Two names that differ in case are two printers: the one tapped is the one chosen.
    const int lookups = s.fx.printService.lookups;
    click(picker->printerEntries().at(1));
    // A tap starts a new listing. The entries are asked for again after it instead of being kept
    // in variables, since the list may have been rebuilt.
    QTRY_VERIFY(!picker->state()->isListing());
    QCOMPARE(picker->printerEntries().size(), 3);
    QVERIFY(picker->printerEntries().at(1)->isVisible());
    // The counter was read just before the tap, so a higher value proves that choosing asked the
    // print service again.
    QVERIFY(s.fx.printService.lookups > lookups);
    QCOMPARE(picker->choiceLine()->text(), QStringLiteral("الطابعة المختارة: xp-58"));
    // With a comparison that ignored case, XP-58 would carry the mark as well as xp-58. The mark
    // is a label found by its object name.
    QVERIFY(!picker->printerEntries().at(0)->findChild<QLabel*>(QStringLiteral("chosenMark")));
    QVERIFY(picker->printerEntries().at(1)->findChild<QLabel*>(QStringLiteral("chosenMark")));
    test::shoot(&s.window.top, QStringLiteral("printer-picker-cable"));

    click(picker->saveButton());
    // The result arrives only when the settings screen has closed, so saving in the picker closes
    // both pages. The pointer to the picker is not used from here on.
    QCOMPARE(s.result(), PrinterType::Usb);
    QCOMPARE(s.snack(), QStringLiteral("تم حفظ الإعدادات بنجاح"));
    const RowMap row = s.row(QStringLiteral("windows"));
    QCOMPARE(row.text(QStringLiteral("method")), QStringLiteral("usb"));
    // The paper follows from the option clicked, the 58 mm cable; nothing in the picker was set
    // for it.
    QCOMPARE(row.text(QStringLiteral("paper")), QStringLiteral("roll_58"));
    QCOMPARE(row.text(QStringLiteral("device_name")), QStringLiteral("xp-58"));
    QCOMPARE(row.embedded(QStringLiteral("extra")).text(QStringLiteral("source")),
             DesktopPrinterPickerState::cableSource());
    // Only the home page is left: the picker and the settings screen are both gone.
    QTRY_COMPARE(s.window.navigator->depth(), 1);
}

void PrinterSettingsScreensTest::theCableFormWithoutPrinters()
{
    Settings s;
    s.open();
    click(s.option(QStringLiteral("طباعة بالكيبل 80 ملم")));
    QTRY_VERIFY(s.picker());
    DesktopPrinterPicker* picker = s.picker();
    // The fake print service has no names set here, so the list is empty and a message takes its
    // place.
    QTRY_COMPARE(picker->listMessage()->text(), QStringLiteral("لا توجد طابعات معرّفة على هذا الجهاز."));
    QVERIFY(picker->listMessage()->isVisible());
    click(picker->saveButton());
    // Saving with no printer chosen is refused with a hint and the picker stays open. The row
    // check below proves that nothing was written.
    QTRY_COMPARE(s.snack(), QStringLiteral("اختر طابعة أولاً"));
    test::shoot(&s.window.top, QStringLiteral("printer-picker-empty"));
    QVERIFY(s.row(QStringLiteral("windows")).isEmpty());

    // The print service fails: its error stands in place of the list.
    s.fx.printService.failure = QStringLiteral("CUPS is not running");
    // Lists again on the picker that is already open, now with the service failing.
    picker->state()->listPrinters();
    // The merchant reads a general sentence after the prefix. The service's own English text is
    // not part of it.
    QTRY_COMPARE(picker->listMessage()->text(),
                 QStringLiteral("حدث خطأ عند جلب الطابعات: تعذر إتمام العملية، يرجى المحاولة مرة أخرى"));
}

void PrinterSettingsScreensTest::theNetworkFormStoresItsAddress()
{
    Settings s;
    s.open();
    click(s.option(wifi));
    QTRY_VERIFY(s.picker());
    DesktopPrinterPicker* picker = s.picker();
    QCOMPARE(picker->title(), QStringLiteral("إعداد طباعة واي فاي"));
    // The port is filled in beforehand, so a merchant can get by with typing the address alone.
    QCOMPARE(picker->portField()->text(), QStringLiteral("9100"));
    click(picker->saveButton());
    // The address is still empty, so its hint is the one shown; the port is already valid.
    QTRY_COMPARE(s.snack(), QStringLiteral("أدخل IP الطابعة"));

    // The spaces on both sides are deliberate: the stored address further down has none.
    test::typeText(picker->ipField(), QStringLiteral(" 192.168.1.120 "));
    // One value on each side of the valid TCP ports, 1 to 65535.
    for (const QString& port : {QStringLiteral("0"), QStringLiteral("70000")}) {
        picker->portField()->setText(port);
        click(picker->saveButton());
        QTRY_COMPARE(s.snack(), QStringLiteral("أدخل Port صالح"));
        // Both rounds expect the same text. Without hiding the bar, the second round could be
        // satisfied by the message of the first.
        s.window.host->hideSnackBar();
    }
    QVERIFY(s.row(QStringLiteral("windows")).isEmpty());
    // Letters in place of the 9100 typed earlier leave the port that was typed last.
    picker->portField()->setText(QStringLiteral("9100"));
    // With the text selected, the typed letters replace 9100 instead of being added to it.
    picker->portField()->selectAll();
    test::typeText(picker->portField(), QStringLiteral("ab"));
    QCOMPARE(picker->portField()->text(), QStringLiteral("ab"));
    test::shoot(&s.window.top, QStringLiteral("printer-picker-network"));

    click(picker->saveButton());
    QCOMPARE(s.result(), PrinterType::Network);
    const RowMap row = s.row(QStringLiteral("windows"));
    QCOMPARE(row.text(QStringLiteral("method")), QStringLiteral("wifi"));
    QCOMPARE(row.text(QStringLiteral("ip")), QStringLiteral("192.168.1.120"));
    // The field read "ab" at the time of saving, yet 9100 is stored: text that is no number does
    // not replace the last port.
    QCOMPARE(row.value(QStringLiteral("port")).toInt(), 9100);
    // The network form asks for neither a paper nor a printer name, so the row holds "unknown" and
    // a null.
    QCOMPARE(row.text(QStringLiteral("paper")), QStringLiteral("unknown"));
    QVERIFY(row.value(QStringLiteral("device_name")).isNull());
    QCOMPARE(row.embedded(QStringLiteral("extra")).text(QStringLiteral("note")),
             QStringLiteral("raw tcp 9100 default"));
}

void PrinterSettingsScreensTest::onlyASavedNetworkPrinterIsMarked()
{
    Settings s;
    s.open();
    // On this platform the network option opens a sheet over the screen, where Windows opens the
    // picker as a page of its own.
    click(s.screen->platformCard(DevicePlatform::Ios));

    // Closed without saving: nothing was stored, so nothing is marked.
    click(s.option(wifi));
    auto* sheet = s.waitFor<WifiPrinterSetupSheet>();
    QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("إعداد طباعة WiFi"));
    QCOMPARE(sheet->saveButton()->text(), QStringLiteral("حفظ الإعدادات"));
    QCOMPARE(sheet->portField()->text(), QStringLiteral("9100"));
    settle();
    test::shoot(&s.window.top, QStringLiteral("printer-wifi-sheet"));
    ui::closeOverlay(sheet);
    // Waits until the sheet is destroyed, not just hidden, so that the next waitFor() cannot find
    // the old one.
    QTRY_VERIFY(!s.window.top.findChild<WifiPrinterSetupSheet*>());
    QTRY_VERIFY(!s.screen->isRunningOption());
    QCOMPARE(s.marked(), QStringList());

    // The help link goes to the support's chat with the fixed question.
    click(s.option(wifi));
    // Fetched anew, because the first sheet no longer exists.
    sheet = s.waitFor<WifiPrinterSetupSheet>();
    click(sheet->helpButton());
    QCOMPARE(s.fx.links.opened.size(), 1);
    // Compared in encoded form, as the Arabic question has to be percent-encoded in a link. The
    // encoded bytes are plain ASCII, so fromLatin1 loses nothing.
    QCOMPARE(
        s.fx.links.opened.first().toString(QUrl::FullyEncoded),
        QStringLiteral("https://wa.me/9647700000000?text=") +
            QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("احتاج مساعدة بإعداد طابعة WiFi"))));

    test::typeText(sheet->ipField(), QStringLiteral("192.168.1.50"));
    click(sheet->saveButton());
    QTRY_VERIFY(!s.window.top.findChild<WifiPrinterSetupSheet*>());
    // The mark appears only after the save, the opposite of the closed sheet above.
    QTRY_COMPARE(s.marked(), QStringList{wifi});
    QCOMPARE(s.snack(), QStringLiteral("✅ تم حفظ الإعدادات بنجاح"));
    QCOMPARE(s.row(QStringLiteral("ios")).text(QStringLiteral("ip")), QStringLiteral("192.168.1.50"));
    // Still marked after a look at another platform.
    click(s.screen->platformCard(DevicePlatform::Android));
    // The marks belong to the platform: Android has no row and shows none, and going back brings
    // the mark again.
    QCOMPARE(s.marked(), QStringList());
    click(s.screen->platformCard(DevicePlatform::Ios));
    QCOMPARE(s.marked(), QStringList{wifi});

    // Opened again, the sheet shows the stored printer.
    QTRY_VERIFY(!s.screen->isRunningOption());
    click(s.option(wifi));
    sheet = s.waitFor<WifiPrinterSetupSheet>();
    // With a stored printer the title and the save button speak of editing instead of setting up,
    // and the address is filled in.
    QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("تعديل إعدادات WiFi"));
    QCOMPARE(sheet->saveButton()->text(), QStringLiteral("تعديل الإعدادات"));
    QCOMPARE(sheet->ipField()->text(), QStringLiteral("192.168.1.50"));
    settle();
    test::shoot(&s.window.top, QStringLiteral("printer-wifi-sheet-stored"));
}

void PrinterSettingsScreensTest::theSheetsButtonsWaitForATest()
{
    Settings s;
    // The printer does not answer, so the connection test can end only by its time limit.
    s.fx.networkPrinter.silent = true;
    s.open();
    click(s.screen->platformCard(DevicePlatform::Android));
    click(s.option(wifi));
    auto* sheet = s.waitFor<WifiPrinterSetupSheet>();
    // A short limit keeps the test quick. It has to be set before the test button is clicked.
    sheet->state()->setTestTimeout(std::chrono::milliseconds(300));

    test::typeText(sheet->ipField(), QStringLiteral("192.0.2.1"));
    // No number at all, so neither button may go ahead. Testing and saving each have a message of
    // their own for it.
    sheet->portField()->setText(QStringLiteral("abc"));
    click(sheet->testButton());
    QTRY_COMPARE(s.snack(),
                 QStringLiteral("⚠️ تأكد من إدخال IP و Port صحيحين قبل الفحص"));
    click(sheet->saveButton());
    QTRY_COMPARE(s.snack(), QStringLiteral("⚠️ يرجى إدخال Port صحيح"));

    sheet->portField()->setText(QStringLiteral("9100"));
    click(sheet->testButton());
    // Checked straight after the click with no waiting, since the working state lasts only until
    // the 300 ms are over.
    QVERIFY(sheet->testButton()->isWorking());
    QCOMPARE(sheet->testButton()->text(), QStringLiteral("جاري الفحص..."));
    QVERIFY(!sheet->testButton()->isEnabled());
    // Saving is blocked too while the test runs, so the sheet cannot be saved halfway through it.
    QVERIFY(!sheet->saveButton()->isEnabled());
    test::shoot(&s.window.top, QStringLiteral("printer-wifi-sheet-testing"));
    QTRY_COMPARE(s.snack(), QStringLiteral("❌ فشل اختبار الطابعة: انتهت مهلة الاتصال بالطابعة"));
    // A failed test gives both buttons back, so the merchant can try again or save all the same.
    QVERIFY(sheet->testButton()->isEnabled());
    QVERIFY(sheet->saveButton()->isEnabled());
    QCOMPARE(sheet->testButton()->text(), QStringLiteral("فحص الطابعة"));
}

void PrinterSettingsScreensTest::aBluetoothPrinterIsChosenInTwoDialogs()
{
    Settings s;
    // The middle device has no name. It sits between two named ones so that leaving it out shifts
    // the positions.
    s.fx.bluetooth.connected = {{QStringLiteral("A1"), QStringLiteral("P-58")},
                                {QStringLiteral("B2"), QString()},
                                {QStringLiteral("C3"), QStringLiteral("XP-80")}};
    s.open();
    // Shortens the scan for the test, and so has to come before the option is clicked.
    s.screen->state()->setScanDuration(std::chrono::milliseconds(50));
    click(s.screen->platformCard(DevicePlatform::Android));
    click(s.option(QStringLiteral("طباعة بالبلوتوث")));
    QCOMPARE(s.snack(), QStringLiteral("🔍 جاري البحث عن الطابعات القريبة..."));
    auto* printers = s.waitFor<PrinterChoiceDialog>();
    QCOMPARE(printers->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("اختر الطابعة"));
    // The device without a name is not offered.
    QCOMPARE(printers->entryButtons().size(), 2);
    QCOMPARE(printers->entryButtons().at(1)->accessibleName(), QStringLiteral("XP-80"));
    settle();
    test::shoot(&s.window.top, QStringLiteral("printer-bluetooth-list"));
    // Entry 1 of the list offered is XP-80, which is entry 2 of the connected devices. The address
    // C3 in the row at the end proves that the right one was taken.
    click(qobject_cast<QAbstractButton*>(printers->entryButtons().at(1)));

    // The first dialog may still be going out while the second comes in, so the wait is for a
    // dialog other than the one just used.
    QTRY_VERIFY(s.window.top.findChild<PrinterChoiceDialog*>() &&
                s.window.top.findChild<PrinterChoiceDialog*>() != printers);
    PrinterChoiceDialog* papers = nullptr;
    // Both dialogs can exist at this moment, so the paper dialog is picked out by its title.
    for (PrinterChoiceDialog* dialog : s.window.top.findChildren<PrinterChoiceDialog*>()) {
        if (dialog->findChild<QLabel*>(QStringLiteral("title"))->text() == QStringLiteral("اختر نوع الورق"))
            papers = dialog;
    }
    QVERIFY(papers);
    QCOMPARE(papers->entryButtons().at(0)->accessibleName(), QStringLiteral("ورق 58 ملم"));
    click(qobject_cast<QAbstractButton*>(papers->entryButtons().at(0)));

    QTRY_COMPARE(s.marked(), QStringList{QStringLiteral("طباعة بالبلوتوث")});
    // The message names the paper as 58mm, while the row below stores it as roll_58.
    QTRY_COMPARE(s.snack(), QStringLiteral("✅ تم حفظ الطابعة XP-80 (58mm) بنجاح"));
    const RowMap row = s.row(QStringLiteral("android"));
    QCOMPARE(row.text(QStringLiteral("paper")), QStringLiteral("roll_58"));
    QCOMPARE(row.text(QStringLiteral("device_addr")), QStringLiteral("C3"));
    // The choice keeps the screen open.
    QCOMPARE(s.window.navigator->top(), s.screen);
}

// The merchant leaves the printer's choice by Escape and the screen by the mouse's back button,
// as by their own back arrows.
void PrinterSettingsScreensTest::escapeAndTheBackButtonLeaveTheChoiceAndTheScreen()
{
    Settings s;
    s.fx.bluetooth.connected = {{QStringLiteral("A1"), QStringLiteral("P-58")}};
    s.open();
    s.screen->state()->setScanDuration(std::chrono::milliseconds(50));
    click(s.screen->platformCard(DevicePlatform::Android));
    click(s.option(QStringLiteral("طباعة بالبلوتوث")));
    // The pointer turns null when the dialog is destroyed, so it can be checked afterwards without
    // touching a dead object.
    const QPointer<PrinterChoiceDialog> printers(s.waitFor<PrinterChoiceDialog>());
    settle();
    // The key goes to the widget with the focus, as from a real keyboard. The window takes it when
    // nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &s.window.top,
                    Qt::Key_Escape);
    QTRY_VERIFY(!printers);
    // The host must have let go of the overlay as well, or it would still cover the screen for the
    // back button below.
    QTRY_COMPARE(s.window.host->modalCount(), 0);
    // Escape closed the dialog alone; the settings screen under it stayed.
    QCOMPARE(s.window.navigator->top(), s.screen);
    QTest::mouseClick(s.screen, Qt::BackButton);
    // Leaving by the mouse gives the same empty result as the screen's own back arrow.
    QCOMPARE(s.result(), std::nullopt);
    QTRY_COMPARE(s.window.navigator->top(), s.window.home);
}

// Widgets need a QApplication, which QTEST_MAIN creates before it runs the tests.
QTEST_MAIN(PrinterSettingsScreensTest)
#include "PrinterSettingsScreensTest.moc"
