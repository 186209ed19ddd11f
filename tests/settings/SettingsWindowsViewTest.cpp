// The print settings dialog and its chain, the receipt data editor, the export sheet and the
// delegates manager on screen over the store, with their pictures when VELTO_SHOTS asks for them.
#include "common/PreferenceKeys.h"
#include "receipts/settings/PrinterSettingsScreen.h"
#include "settings/delegates/DelegateCard.h"
#include "settings/delegates/DelegatesManager.h"
#include "settings/delegates/DelegatesState.h"
#include "settings/export/DataExportDialog.h"
#include "settings/export/DataExportState.h"
#include "settings/print/PrintSettingsSheet.h"
#include "settings/print/ReceiptInfoEditor.h"
#include "settings/print/ReceiptInfoState.h"
#include "settings/print/ReportImageCard.h"
#include "support/MerchantStore.h"
#include "support/TestWindow.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace velto;
using namespace velto::settings;

namespace {

// Opens each settings window through the same function the application calls, keeps the task that
// function returns, and works the widgets while the task is pending. QCoro tasks start at once, so
// the window can be searched for right after the call. Running the task to its end then shows that
// the opening finishes when its window closes, and does not hang. Picked pictures, export folders
// and sharing come from fakes in the context, which have to be set before the step that uses them.
const QColor accent = ui::Theme::blue;

// The store is a base class, so it is built before the window and destroyed after it. Tests reach
// the store, the merchant and the fakes directly through this one object.
struct Screen : test::MerchantStore
{
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};

    template <typename T> T* open() const
    {
        T* found = nullptr;
        // On failure QTRY_VERIFY executes a bare return, which a function returning a pointer
        // cannot contain, so it runs inside a void lambda. If the wait times out, the failure is
        // recorded and open() still returns null to its caller.
        [&] { QTRY_VERIFY((found = window.top.findChild<T*>())); }();
        return found;
    }
    // Gives an empty string while no bar is showing, so a test can poll it until the expected
    // message arrives.
    QString snack() const
    {
        ui::SnackBar* bar = window.host->currentSnackBar();
        return bar ? bar->findChild<QLabel*>(QStringLiteral("snackText"))->text() : QString();
    }
};

// Sends temporary files to a folder of its own. QTemporaryDir deletes the folder and its contents
// when this object is destroyed, so exports leave nothing behind.
class ExportFolderFiles : public test::FakeFiles
{
public:
    QString temporaryDirectory() const override { return folder.path(); }
    QTemporaryDir folder;
};

// Builds a real PNG in memory, so the code that receives the picked picture has something it can
// decode without a file on disk.
QByteArray squarePng()
{
    QImage image(QSize(200, 200), QImage::Format_RGB32);
    image.fill(ui::Theme::primary);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class SettingsWindowsViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::Theme::apply(*qApp); }

    // Leaving the printer settings without a choice comes back to the dialog; the receipt row
    // closes it before the editor opens, and closing the editor leaves nothing open.
    void printSettingsChain()
    {
        Screen s;
        // One task covers the whole chain: the dialog, the printer screen, the dialog again and
        // then the editor. It is run to its end only after the last window closes.
        QCoro::Task<> chain = openPrintSettings(s.window.home, s.fx.context, accent);
        PrintSettingsSheet* sheet = s.open<PrintSettingsSheet>();
        QTest::qWait(400); // the opening transitions
        test::shoot(&s.window.top, QStringLiteral("print-settings-sheet"));
        // A QPointer turns null when its widget is destroyed. That is how the test tells a newly
        // built dialog from the first one shown again.
        const QPointer<PrintSettingsSheet> first(sheet);
        sheet->printerRow()->click();
        receipts::PrinterSettingsScreen* printers = nullptr;
        // The cast gives null for any other page, so this waits until the printer screen itself is
        // on top of the navigator.
        QTRY_VERIFY((printers = qobject_cast<receipts::PrinterSettingsScreen*>(s.window.navigator->top())));
        QCOMPARE(printers->requestedType(), receipts::PrinterType::Bluetooth);
        s.window.navigator->pop();
        // Must come before the next search by type, which could otherwise find the old dialog
        // still waiting to be deleted.
        QTRY_VERIFY(!first);
        QTRY_VERIFY((sheet = s.window.top.findChild<PrintSettingsSheet*>()) && sheet->isVisible());
        QCOMPARE(s.window.navigator->top(), s.window.home);

        sheet->receiptRow()->click();
        ReceiptInfoEditor* editor = s.open<ReceiptInfoEditor>();
        // The editor is already found at this point, so the dialog must disappear while the editor
        // stays open.
        QTRY_VERIFY(!s.window.top.findChild<PrintSettingsSheet*>());
        editor->backButton()->click();
        // The task is moved because it cannot be copied. It can finish only if closing the editor
        // also ends the dialog's loop.
        test::run(std::move(chain));
        QTRY_COMPARE(s.window.host->modalCount(), 0);
    }

    // Escape leaves the print settings dialog, and the mouse's back button the receipt data editor,
    // as their own close and back buttons do.
    void printSettingsAndTheReceiptEditorLeaveByEscape()
    {
        Screen s;
        QCoro::Task<> first = openPrintSettings(s.window.home, s.fx.context, accent);
        const QPointer<PrintSettingsSheet> sheet(s.open<PrintSettingsSheet>());
        // Sent to a row inside the dialog and not to the dialog itself, so leaving has to work
        // when the key arrives at a child widget.
        QTest::keyClick(sheet->receiptRow(), Qt::Key_Escape);
        test::run(std::move(first));
        // The second chain starts only once nothing is open, so its search by type cannot return
        // the dialog just left.
        QTRY_COMPARE(s.window.host->modalCount(), 0);

        QCoro::Task<> second = openPrintSettings(s.window.home, s.fx.context, accent);
        s.open<PrintSettingsSheet>()->receiptRow()->click();
        ReceiptInfoEditor* editor = s.open<ReceiptInfoEditor>();
        // Pressed over a text field, which shows that the back button works even where a child
        // widget receives the mouse first.
        QTest::mouseClick(editor->storeNameField(), Qt::BackButton);
        test::run(std::move(second));
        QTRY_COMPARE(s.window.host->modalCount(), 0);
        QCOMPARE(s.window.navigator->top(), s.window.home);
    }

    void receiptEditorSavesAndCloses()
    {
        Screen s;
        // The fake picker hands this out at the next pick, so it must be ready before the button
        // is clicked.
        s.fx.picker.next = squarePng();
        QCoro::Task<> opening = loadPrintSettings(s.window.home, s.fx.context, accent);
        ReceiptInfoEditor* editor = s.open<ReceiptInfoEditor>();
        // Confirms that the slot starts empty; without this the later wait for a picture could
        // pass without any pick.
        QVERIFY(!editor->imageCard(ReportImageSlot::Receipt)->hasPicture());
        editor->imageCard(ReportImageSlot::Receipt)->pickButton()->click();
        QTRY_VERIFY(editor->imageCard(ReportImageSlot::Receipt)->hasPicture());
        test::typeText(editor->storeNameField(), QStringLiteral("متجر المستقبل"));
        test::typeText(editor->phone1Field(), QStringLiteral("07701234567"));
        editor->notesField()->setPlainText(QStringLiteral("يُفضّل الحضور ضمن أوقات الدوام"));
        QTest::qWait(100);
        // The rule works on the width of the images box, not of the window. It is tested at the
        // opening width and again after the window shrinks to 600 pixels.
        QVERIFY(ReceiptInfoEditor::imagesSideBySide(editor->imagesBox()->width()));
        QTest::qWait(400); // the opening transitions
        test::shoot(&s.window.top, QStringLiteral("receipt-info-editor"));
        s.window.top.resize(600, 1000);
        QTest::qWait(150);
        QVERIFY(!ReceiptInfoEditor::imagesSideBySide(editor->imagesBox()->width()));
        // The line above only checks the rule. This one checks that the live layout has followed
        // it and stacked the images.
        QCOMPARE(static_cast<QBoxLayout*>(editor->imagesBox()->layout())->direction(),
                 QBoxLayout::TopToBottom);
        s.window.top.resize(1600, 1000);

        editor->saveButton()->click();
        // The test never closes the editor itself, so the task ends only if saving does.
        test::run(std::move(opening));
        QTRY_COMPARE(s.snack(), QStringLiteral("تم حفظ إعدادات الطباعة"));
        QCOMPARE(s.store.prefs.text(prefkey::storeName), QStringLiteral("متجر المستقبل"));
    }

    void exportSheet()
    {
        Screen s;
        ExportFolderFiles files;
        // Replaced before the sheet opens, so the export works with the temporary folder from the
        // start.
        s.fx.context.files = &files;
        test::addCustomer(s.store.client(), s.merchant.id, QStringLiteral("علي"));
        QCoro::Task<> opening = openDataExport(s.window.home, s.fx.context, accent);
        DataExportDialog* sheet = s.open<DataExportDialog>();
        // The sheet starts with Excel chosen and all three tables ticked. The file count at the
        // end depends on these defaults.
        QVERIFY(sheet->formatButton(ExportFormat::Excel)->isChecked());
        for (ExportTable table : {ExportTable::Customers, ExportTable::Installments, ExportTable::Payments})
            QVERIFY(sheet->tableBox(table)->isChecked());
        QVERIFY(!sheet->progressLabel()->isVisible());
        QTest::qWait(400); // the opening transitions
        test::shoot(&s.window.top, QStringLiteral("data-export"));
        sheet->formatButton(ExportFormat::Csv)->click();
        QCOMPARE(sheet->state()->format(), ExportFormat::Csv);
        sheet->tableBox(ExportTable::Installments)->click();
        QVERIFY(!sheet->state()->isChosen(ExportTable::Installments));
        // The share sheet stays open past the picture, so it shows the running export.
        s.fx.share.answerAfterMs = 1000;
        sheet->exportButton()->click();
        QTRY_VERIFY(sheet->progressLabel()->isVisible());
        QTRY_VERIFY(sheet->progressDetailLabel()->isVisible());
        // While an export runs, neither a second export nor a change of format may be started.
        QVERIFY(!sheet->exportButton()->isEnabled());
        QVERIFY(!sheet->formatButton(ExportFormat::Excel)->isEnabled());
        QTest::qWait(400); // the opening transitions
        test::shoot(&s.window.top, QStringLiteral("data-export-running"));
        QTRY_COMPARE(s.snack(), QStringLiteral("تم إنشاء ملفات التصدير بنجاح"));
        // Nothing here closes the sheet: a successful export does so itself.
        QTRY_VERIFY(!s.window.top.findChild<DataExportDialog*>());
        // Three tables were ticked and installments was switched off, which leaves customers and
        // payments, with one CSV file for each.
        QCOMPARE(s.fx.share.shares.first().files.size(), 2);
        test::run(std::move(opening));
    }

    void exportNeedsAMerchant()
    {
        // Built separately because Screen takes no identity and this case needs a signed-out
        // store.
        test::MerchantStore shop(test::MerchantStore::Identity::SignedOut);
        test::TestWindow window{test::TestWindowOptions{.homePage = true}};
        // The task is run to its end with no clicks, so it has to give up before showing a sheet;
        // an open sheet would keep it waiting.
        test::run(openDataExport(window.home, shop.fx.context, accent));
        QVERIFY(!window.top.findChild<DataExportDialog*>());
        QTRY_VERIFY(window.host->currentSnackBar());
    }

    void delegatesManager()
    {
        Screen s;
        QCoro::Task<> opening = openDelegatesManager(s.window.home, s.fx.context, accent);
        DelegatesManager* manager = s.open<DelegatesManager>();
        QTRY_VERIFY(manager->emptyLabel()->isVisible());
        QTest::keyClicks(manager->usernameField(), QStringLiteral("collector"));
        QTest::keyClicks(manager->passwordField(), QStringLiteral("pass1234"));
        manager->addButton()->click();
        QTRY_COMPARE(manager->cards().size(), 1);
        QVERIFY(manager->usernameField()->text().isEmpty());
        QTest::keyClicks(manager->usernameField(), QStringLiteral("rami2025"));
        QTest::keyClicks(manager->passwordField(), QStringLiteral("pass5678"));
        // click() does nothing on a disabled button, so the second add waits until the first has
        // released it.
        QTRY_VERIFY(manager->addButton()->isEnabled());
        manager->addButton()->click();
        QTRY_COMPARE(manager->cards().size(), 2);
        QCOMPARE(manager->cards().first()->username(), QStringLiteral("rami2025")); // newest first
        // A name without an @ gets one in front; a name that already contains one, such as an
        // e-mail address, is shown unchanged.
        QCOMPARE(DelegateCard::shownName(QStringLiteral("rami2025")), QStringLiteral("@rami2025"));
        QCOMPARE(DelegateCard::shownName(QStringLiteral("a@b.c")), QStringLiteral("a@b.c"));

        // The last card is the older delegate, collector, since new ones go to the front.
        manager->cards().last()->activeSwitch()->click();
        QTRY_COMPARE(manager->cards().last()->statusLabel()->text(), QStringLiteral("غير فعال"));
        QVERIFY(!manager->cards().last()->activeSwitch()->isChecked());
        QTRY_COMPARE(s.snack(), QStringLiteral("⛔ تم تعطيل المندوب"));
        QTest::qWait(400); // the opening transitions
        test::shoot(&s.window.top, QStringLiteral("delegates-manager"));

        // The edit swipe opens the edit dialog holding the name; the delete swipe removes.
        DelegateCard* card = manager->cards().first();
        // A negative distance edits and a positive one deletes. Half the card's width is used so
        // that the swipe counts as complete: a card 400 pixels wide is moved by -200.
        card->swipe(-card->width() / 2);
        QTRY_VERIFY(s.window.top.findChild<QWidget*>(QStringLiteral("EditDelegateDialog")));
        // The field is looked up inside the dialog, so a field of the same name in the manager
        // below cannot be picked up.
        auto* name = s.window.top.findChild<QWidget*>(QStringLiteral("EditDelegateDialog"))
                         ->findChild<QLineEdit*>(QStringLiteral("username"));
        QCOMPARE(name->text(), QStringLiteral("rami2025"));
        QTest::qWait(400); // the opening transitions
        test::shoot(&s.window.top, QStringLiteral("delegates-edit"));
        // This name belongs to the other delegate, so the save must be refused. The dialog stays
        // open afterwards and has to be cancelled.
        name->setText(QStringLiteral("collector"));
        s.window.top.findChild<QPushButton*>(QStringLiteral("save"))->click();
        QTRY_COMPARE(s.snack(), QStringLiteral("⚠️ اسم المستخدم مستخدم مسبقًا"));
        s.window.top.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
        QTRY_VERIFY(!s.window.top.findChild<QWidget*>(QStringLiteral("EditDelegateDialog")));

        // Fetched again after the edit dialog, in case the cards were rebuilt in the meantime.
        card = manager->cards().first();
        card->swipe(card->width() / 2);
        QTRY_COMPARE(manager->cards().size(), 1);
        // The manager does not close by itself, so it is closed here before the task is run to its
        // end.
        s.window.host->closeTop();
        test::run(std::move(opening));
    }
};

QTEST_MAIN(SettingsWindowsViewTest)
#include "SettingsWindowsViewTest.moc"
