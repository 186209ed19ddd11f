// The settings tab on screen over the embedded store: the tiles and their opening pause, the
// general settings sheet, a template editor's chips, the bins and the groups manager, with
// pictures of each at 1600 and 900 pixels.
#include "backend/BackendClient.h"
#include "common/PreferenceKeys.h"
#include "settings/EditGroupDialog.h"
#include "settings/GeneralSettingsDialog.h"
#include "settings/GeneralSettingsState.h"
#include "settings/GroupCard.h"
#include "settings/GroupsManager.h"
#include "settings/GroupsManagerState.h"
#include "settings/OnOffToggle.h"
#include "settings/SettingCard.h"
#include "settings/SettingsScreen.h"
#include "settings/SettingsState.h"
#include "settings/SettingsTileCard.h"
#include "settings/TrashBinSheet.h"
#include "settings/TrashCard.h"
#include "settings/WhatsAppTemplateEditor.h"
#include "settings/export/DataExportDialog.h"
#include "support/HeldReplies.h"
#include "support/MerchantStore.h"
#include "support/TestWindow.h"
#include "ui/ElidedLabel.h"
#include "ui/OverlayLayer.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace velto;
using namespace velto::settings;

namespace {

// Drives the settings tab and the sheets it opens with simulated clicks, drags and typing, then
// checks what the widgets show and what the store holds. The fixture puts a settings screen over a
// new merchant store in a test window; a test clicks a tile, waits for topSheet() to turn
// non-null, works the sheet, and waits for the modal count to fall to zero before opening another.
// Sheets open and close asynchronously, so those steps are polled with the QTRY macros. The window
// is declared after the store and is therefore destroyed first, while the context given to the
// screen still exists.
struct Fixture
{
    test::MerchantStore s;
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    SettingsScreen* screen = nullptr;

    Fixture()
    {
        // Set before the screen is built, because the context is handed over in the constructor
        // call on the next line.
        s.fx.context.biometrics = &s.fx.biometrics;
        screen = new SettingsScreen(s.fx.context);
        window.navigator->push(screen);
        QTest::qWait(30);
    }
    // Searches below the topmost layer only, so a sheet covered by another one is not found. The
    // answer is null both when no layer is open and when the top one holds no T, which lets a test
    // poll it while a sheet is on its way.
    template <typename T> T* topSheet() const
    {
        return window.host->topLayer() ? window.host->topLayer()->findChild<T*>() : nullptr;
    }
    QString snackText() const
    {
        ui::SnackBar* bar = window.host->currentSnackBar();
        return bar ? bar->text() : QString();
    }
};

} // namespace

// QTest runs the private slots, and a slot ending in _data supplies the rows for its namesake. No
// state is kept in the class: a test that needs a store or a window makes its own, so one test's
// rows and preferences do not reach the next.
class SettingsViewsTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so the widgets are created with the application's theme
    // already in place.
    void initTestCase() { ui::Theme::apply(*qApp); }

    // A group's name starts at the list's right edge whatever its script, keeps its own order,
    // and a name longer than the card ends in an ellipsis rather than mid-word.
    void groupNameInTheRightToLeftList()
    {
        QWidget host;
        // Children inherit the layout direction from their parent, so setting it on the host is
        // enough to put the card in right-to-left mode.
        host.setLayoutDirection(Qt::RightToLeft);
        host.resize(900, 80);
        auto* card = new GroupCard(&host);
        card->setGeometry(0, 0, 900, 60);
        card->setRow(RowMap{{"id", "g1"}, {"group_name", QStringLiteral("VIP 😀")}});
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto* name = card->findChild<ui::ElidedLabel*>(QStringLiteral("groupName"));
        QVERIFY(name);
        QCOMPARE(card->name(), QStringLiteral("VIP 😀"));
        // The grabbed picture is in device pixels and can be larger than the widget on a scaled
        // screen. The quarters below are therefore measured from the picture's own width.
        const QImage drawn = name->grab().toImage();
        const auto inkIn = [&drawn](int from, int to) {
            // The middle of the top row serves as the background sample. This holds because the
            // short name stays near one edge and leaves that pixel bare.
            const QColor background = drawn.pixelColor(drawn.width() / 2, 0);
            for (int x = from; x < to; ++x)
                for (int y = 0; y < drawn.height(); ++y)
                    if (drawn.pixelColor(x, y) != background)
                        return true;
            return false;
        };
        // In a picture 800 pixels wide, columns 600 to 799 must hold ink and columns 0 to 199 must
        // hold none. A name laid out from the left because of its Latin letters would fail both
        // checks.
        QVERIFY(inkIn(drawn.width() - drawn.width() / 4, drawn.width()));
        QVERIFY(!inkIn(0, drawn.width() / 4));

        // Three hundred letters cannot fit in a 900 pixel card. Only the drawing is shortened:
        // name() must still return all 300.
        card->setRow(RowMap{{"id", "g2"}, {"group_name", QString(300, QChar(0x0645))}});
        // repaint() draws at once, where update() would wait for the event loop, so isElided() is
        // asked after the new text has been painted.
        name->repaint();
        QVERIFY(name->isElided());
        QCOMPARE(card->name(), QString(300, QChar(0x0645)));
    }

    void tilesInOrder()
    {
        Fixture f;
        const QStringList titles = {
            QStringLiteral("المندوبين"),
            QStringLiteral("المجموعات"),
            QStringLiteral("إعدادات الطباعة"),
            QStringLiteral("سحب البيانات"),
            QStringLiteral("رسالة واتساب للمستحقين"),
            QStringLiteral("رسالة واتساب للتسديدات"),
            QStringLiteral("سلة مهملات المبالغ المتبقية"),
            QStringLiteral("سلة مهملات المبالغ المسددة"),
        };
        // The sizes are compared first because a failed QCOMPARE leaves the test, which keeps
        // at(i) in the loop from running past a shorter list.
        QCOMPARE(f.screen->tiles().size(), titles.size());
        for (int i = 0; i < titles.size(); ++i)
            QCOMPARE(f.screen->tiles().at(i)->findChild<QLabel*>(QStringLiteral("tileTitle"))->text(),
                     titles.at(i));
        QCOMPARE(f.screen->findChild<QLabel*>(QStringLiteral("title"))->text(),
                 QStringLiteral("نوافذ إضافية"));
        QCOMPARE(f.screen->generalSettingsButton()->text(), QStringLiteral("الإعدادات العامة"));
        test::shoot(&f.window.top, QStringLiteral("settings-tab"));
    }

    // A tapped tile holds its progress card for the pause before its window opens, and cannot be
    // tapped again meanwhile; the export tile opens its sheet.
    void tileOpensAfterItsPause()
    {
        Fixture f;
        SettingsTileCard* groups = f.screen->tile(SettingsTile::Groups);
        // Started before the click, so the measured time covers the whole pause. The check below
        // is a lower bound only; a slow machine may take longer without failing.
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(groups, Qt::LeftButton);
        // Read straight after the click with no event loop in between, so the tile has to enter
        // its opening state and disable itself inside the click handler.
        QVERIFY(groups->isOpening());
        QVERIFY(!groups->isEnabled());
        QTRY_VERIFY(f.topSheet<GroupsManager>() != nullptr);
        QVERIFY(clock.elapsed() >= SettingsState::tileOpeningDelayMs);
        // Checked while the manager is still open: the groups tile gets its normal look back
        // without waiting for the window to close.
        QTRY_VERIFY(!groups->isOpening());
        f.window.host->closeTop();
        // Waits for the layer to be gone, so that the next topSheet() search cannot look into the
        // closing manager.
        QTRY_COMPARE(f.window.host->modalCount(), 0);

        QTest::mouseClick(f.screen->tile(SettingsTile::DataExport), Qt::LeftButton);
        QTRY_VERIFY(f.topSheet<DataExportDialog>() != nullptr);
        // Its window open, the tile is back from its progress card.
        QTRY_VERIFY(!f.screen->tile(SettingsTile::DataExport)->isOpening());
        f.window.host->closeTop();
        QTRY_COMPARE(f.window.host->modalCount(), 0);
    }

    // The delegates manager and the print settings dialog hold their tile's progress card until
    // they close; the export sheet gives its tile back as soon as it shows.
    void tileHeldUntilItsWindowCloses_data()
    {
        // The enum travels as an int, which QFETCH can read as it stands, and is cast back when
        // the tile is looked up.
        QTest::addColumn<int>("tile");
        QTest::addColumn<bool>("heldWhileOpen");
        QTest::newRow("delegates") << int(SettingsTile::Delegates) << true;
        QTest::newRow("print settings") << int(SettingsTile::PrintSettings) << true;
        QTest::newRow("data export") << int(SettingsTile::DataExport) << false;
    }
    void tileHeldUntilItsWindowCloses()
    {
        QFETCH(int, tile);
        QFETCH(bool, heldWhileOpen);
        Fixture f;
        SettingsTileCard* card = f.screen->tile(SettingsTile(tile));
        QTest::mouseClick(card, Qt::LeftButton);
        QTRY_COMPARE(f.window.host->modalCount(), 1);
        // The pause matters for both kinds of row. The export tile needs time to be released after
        // its sheet appears, and a held tile must still be held once the window has settled, not
        // just in passing.
        QTest::qWait(400); // the window's opening transition and its first read
        QCOMPARE(card->isOpening(), heldWhileOpen);
        f.window.host->closeTop();
        QTRY_COMPARE(f.window.host->modalCount(), 0);
        // Whatever the row expects while the window is open, the tile must be usable again after
        // it closes.
        QTRY_VERIFY(!card->isOpening());
        QVERIFY(card->isEnabled());
    }

    // A second press on "الإعدادات العامة" while the row is read, or while the sheet is open, does
    // nothing: one sheet opens. Once it is closed the button opens it again.
    void generalSettingsOpensOnce()
    {
        // Built by hand instead of with the fixture, because the screen's requests have to pass
        // through a wrapper that can withhold replies. Each object refers to ones declared above
        // it, so this order also keeps them alive until their users are destroyed.
        test::MerchantStore s;
        test::HeldReplies held(s.store.client());
        test::FakeContext fx(held, s.store.prefs, s.store.clock);
        test::TestWindow window{test::TestWindowOptions{.homePage = true}};
        auto* screen = new SettingsScreen(fx.context);
        window.navigator->push(screen);
        QTest::qWait(30);
        // Placed after the screen has settled, and limited to selects on this one table, so the
        // read that is caught is the one started by the button.
        held.hold(QStringLiteral("user_settings"), QueryKind::Select);
        QTest::mouseClick(screen->generalSettingsButton(), Qt::LeftButton);
        // One waiting reply shows that the first press has reached its read and is stuck there,
        // which is the moment the second press must hit.
        QTRY_COMPARE(held.waiting(), 1);
        QTest::mouseClick(screen->generalSettingsButton(), Qt::LeftButton);
        QTest::qWait(50);
        // A second opening would have sent its own read and raised the count to 2. The wait before
        // this line gives such a read time to appear.
        QCOMPARE(held.waiting(), 1);
        held.release();
        QTRY_COMPARE(window.host->modalCount(), 1);
        QTest::qWait(300);
        // The simulated click is delivered to the button itself even though a sheet lies over it.
        // It therefore tests the screen's own guard, not the covering layer.
        QTest::mouseClick(screen->generalSettingsButton(), Qt::LeftButton);
        QTest::qWait(300);
        QCOMPARE(window.host->modalCount(), 1);
        // Counted over the whole window as well as by modal count, so a second dialog created
        // outside the layers would also be noticed.
        QCOMPARE(window.top.findChildren<GeneralSettingsDialog*>().size(), 1);

        window.host->closeTop();
        QTRY_COMPARE(window.host->modalCount(), 0);
        // The dialog may outlive its layer for a moment. Waiting until none is left means the next
        // modal counted is a new sheet.
        QTRY_VERIFY(window.top.findChildren<GeneralSettingsDialog*>().isEmpty());
        QTest::mouseClick(screen->generalSettingsButton(), Qt::LeftButton);
        QTRY_COMPARE(window.host->modalCount(), 1);
    }

    // The general settings sheet: the fixed cards, then the seven switches; the text-size switch
    // asks for the application's rebuild.
    void generalSettingsSheet()
    {
        Fixture f;
        // Attached before any click, so the size of 1 checked at the end covers every restart
        // request since the screen was ready, including one wrongly sent by the due-days switch.
        QSignalSpy restart(f.screen, &SettingsScreen::restartRequested);
        QTest::mouseClick(f.screen->generalSettingsButton(), Qt::LeftButton);
        QTRY_VERIFY(f.topSheet<GeneralSettingsDialog>() != nullptr);
        GeneralSettingsDialog* sheet = f.topSheet<GeneralSettingsDialog>();
        QTest::qWait(300);
        QCOMPARE(sheet->switchCards().size(), 7);
        // Index 5 is the sixth switch, and the leading space belongs to the expected title.
        QCOMPARE(sheet->switchCards().at(5)->titleLabel()->text(),
                 QStringLiteral(" إخفاء عدد الأقساط في الصفحة الرئيسية"));
        // The days box depends on its switch: hidden while the setting is off, and shown within
        // the same click that turns it on, with no waiting in between.
        QVERIFY(!sheet->daysBox()->isVisible());
        QTest::mouseClick(sheet->keepDueDaysCard()->toggle(), Qt::LeftButton);
        QVERIFY(sheet->daysBox()->isVisible());
        QCOMPARE(sheet->biometricCard()->titleLabel()->text(), SettingsState::fingerprintLabel());
        QTest::qWait(250);
        test::shoot(&f.window.top, QStringLiteral("settings-general"));

        QTest::mouseClick(sheet->fontSizeCard()->toggle(), Qt::LeftButton);
        QCOMPARE(restart.size(), 1);
        // The fallback passed here is true, so reading false proves that the click stored a value;
        // a missing key would have answered true.
        QCOMPARE(f.s.fx.prefs.flag(prefkey::useAppFontSize, true), false);
    }

    // A chip over a selected range replaces it and leaves the caret after the placeholder; the
    // saved text is what the next message reads.
    void chipReplacesSelection()
    {
        Fixture f;
        QTest::mouseClick(f.screen->tile(SettingsTile::DueReminderMessage), Qt::LeftButton);
        QTRY_VERIFY(f.topSheet<WhatsAppTemplateEditor>() != nullptr);
        WhatsAppTemplateEditor* editor = f.topSheet<WhatsAppTemplateEditor>();
        QCOMPARE(editor->chips().size(), 6);
        QPlainTextEdit* text = editor->textField();
        text->setFocus();
        text->setPlainText(QStringLiteral("عزيزي XXXX، قسطك مستحق"));
        QTextCursor select = text->textCursor();
        // The first word has five letters and a space follows, so XXXX occupies positions 6 to 9.
        // The anchor goes to 6 and the caret to 10, the position just past the last X.
        select.setPosition(6);
        select.setPosition(10, QTextCursor::KeepAnchor);
        // textCursor() returns a copy, so the selection does not exist in the field until the
        // cursor is set back.
        text->setTextCursor(select);
        QTest::mouseClick(editor->chips().first(), Qt::LeftButton);
        QCOMPARE(text->toPlainText(), QStringLiteral("عزيزي @اسم العميل، قسطك مستحق"));
        // The placeholder is 11 characters long, so the caret must stand at 6 + 11 = 17, just
        // before the comma. Typing would then continue after the placeholder.
        QCOMPARE(text->textCursor().position(), 6 + int(QStringLiteral("@اسم العميل").size()));
        QVERIFY(!text->textCursor().hasSelection());
        QTest::qWait(250);
        test::shoot(&f.window.top, QStringLiteral("settings-due-template"));

        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // The editor closes by itself after saving. The table is read only after that, directly
        // through the store's client, so the check does not rely on the editor's own copy of the
        // text.
        QTRY_COMPARE(f.window.host->modalCount(), 0);
        const RowList rows = test::must(test::run(f.s.store.client()
                                                      .from(QStringLiteral("WhatsappMesseges"))
                                                      .select(QStringLiteral("messege"))
                                                      .execute()),
                                        "read the template");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text(QStringLiteral("messege")),
                 QStringLiteral("عزيزي @اسم العميل، قسطك مستحق"));
    }

    void bins()
    {
        Fixture f;
        QTest::mouseClick(f.screen->tile(SettingsTile::DeletedPayments), Qt::LeftButton);
        QTRY_VERIFY(f.topSheet<TrashBinSheet>() != nullptr);
        // This first opening has to come before the rows are seeded, since it needs an empty
        // table. The label is checked for null before its text is read.
        QVERIFY(f.topSheet<TrashBinSheet>()->emptyLabel());
        QCOMPARE(f.topSheet<TrashBinSheet>()->emptyLabel()->text(), QStringLiteral("لا توجد سجلات محذوفة"));
        f.window.host->closeTop();
        QTRY_COMPARE(f.window.host->modalCount(), 0);

        // The rows vary on purpose: every third one has no customer name and every even one no
        // type. Deletion days run from 01 to 28 and then start again, so i = 28 and 29 fall on the
        // 1st and 2nd, and only i = 27 falls on the 28th.
        for (int i = 0; i < 30; ++i)
            f.s.store.seed(
                QStringLiteral("payments_delete"),
                RowMap{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                       {"user_id", f.s.merchant.id},
                       {"customer_name", i % 3 ? QVariant(QStringLiteral("سارة محمود")) : QVariant()},
                       {"item_type", QStringLiteral("ثلاجة")},
                       {"amount_paid", 1234.5 + i},
                       {"payment_date", QStringLiteral("2025-07-01")},
                       {"date_delete",
                        QStringLiteral("2025-07-%1T09:00:00").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))},
                       {"type", i % 2 ? QVariant(QStringLiteral("حذف الدفعة")) : QVariant()}});
        QTest::mouseClick(f.screen->tile(SettingsTile::DeletedPayments), Qt::LeftButton);
        QTRY_VERIFY(f.topSheet<TrashBinSheet>() != nullptr);
        TrashBinSheet* sheet = f.topSheet<TrashBinSheet>();
        // The list exists before its cards do, so row 0 is polled until it has a widget.
        QTRY_VERIFY(sheet->list() && sheet->list()->widgetFor(0));
        QCOMPARE(sheet->list()->rowCount(), 30);
        // Only the rows in view have cards.
        QVERIFY(sheet->list()->widgetCount() < 30);
        // With the newest deletion first, row 0 is i = 27, the only row of 28 July. It has no
        // customer name, yet its card must still give six lines. The cast is unchecked and holds
        // only while this list builds TrashCard widgets.
        const QStringList first = static_cast<TrashCard*>(sheet->list()->widgetFor(0))->lines();
        QCOMPARE(first.size(), 6);
        QCOMPARE(first.at(4), QStringLiteral("تاريخ الحذف: 2025-07-28"));
        QTest::qWait(300);
        test::shoot(&f.window.top, QStringLiteral("settings-payments-bin"));
    }

    // Add from the field, rename through the dialog, delete by dragging the card to the left.
    void groupsManager()
    {
        Fixture f;
        QTest::mouseClick(f.screen->tile(SettingsTile::Groups), Qt::LeftButton);
        QTRY_VERIFY(f.topSheet<GroupsManager>() != nullptr);
        GroupsManager* sheet = f.topSheet<GroupsManager>();
        // The body is examined only after loading has finished, because an empty list before that
        // says nothing about the stored groups.
        QTRY_VERIFY(sheet->state()->hasLoaded());
        QCOMPARE(sheet->currentBody()->objectName(), QStringLiteral("noGroups"));

        test::typeText(sheet->nameField(), QStringLiteral("السوق"));
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(sheet->state()->groups().size(), 1);
        // Saving clears the field, which lets the next name be typed without removing the old one.
        QCOMPARE(sheet->nameField()->text(), QString());
        test::typeText(sheet->nameField(), QStringLiteral("الجملة"));
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(sheet->state()->groups().size(), 2);
        // Typed and not saved: still there at the next opening from this tab.
        test::typeText(sheet->nameField(), QStringLiteral("مسودة"));
        QTRY_VERIFY(sheet->cardAt(0) != nullptr);
        QTest::qWait(250);
        test::shoot(&f.window.top, QStringLiteral("settings-groups"));
        f.window.host->closeTop();
        QTRY_COMPARE(f.window.host->modalCount(), 0);
        QTest::mouseClick(f.screen->tile(SettingsTile::Groups), Qt::LeftButton);
        QTRY_VERIFY(f.topSheet<GroupsManager>() != nullptr);
        // The earlier pointer belonged to the closed sheet and must be fetched again. The draft
        // therefore has to be kept somewhere that outlives the sheet.
        sheet = f.topSheet<GroupsManager>();
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("مسودة"));
        QTRY_VERIFY(sheet->cardAt(1) != nullptr);

        // Dragged to the right: the rename dialog.
        GroupCard* card = sheet->cardAt(0);
        // In the card's own coordinates. The same point is used again for the second card further
        // down.
        const QPoint mid = card->rect().center();
        QTest::mousePress(card, Qt::LeftButton, {}, mid);
        // Twenty pixels beyond the card's own action distance, so the drag counts as complete
        // whatever that distance is. The release happens at the same point as the move.
        QTest::mouseMove(card, mid + QPoint(card->actionDistance() + 20, 0));
        QTest::mouseRelease(card, Qt::LeftButton, {}, mid + QPoint(card->actionDistance() + 20, 0));
        QTRY_VERIFY(f.topSheet<EditGroupDialog>() != nullptr);
        EditGroupDialog* dialog = f.topSheet<EditGroupDialog>();
        // The first card is the group added second, so the list shows the newest first.
        QCOMPARE(dialog->nameField()->text(), QStringLiteral("الجملة"));
        dialog->nameField()->clear();
        test::typeText(dialog->nameField(), QStringLiteral("التجزئة"));
        test::shoot(&f.window.top, QStringLiteral("settings-group-rename"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // Two layers were open, the manager and the dialog above it. A count of 1 means that only
        // the dialog has closed.
        QTRY_COMPARE(f.window.host->modalCount(), 1);
        QTRY_COMPARE(sheet->state()->groups().first().text(QStringLiteral("group_name")),
                     QStringLiteral("التجزئة"));

        // Dragged to the left: deleted.
        card = sheet->cardAt(1);
        QTest::mousePress(card, Qt::LeftButton, {}, mid);
        QTest::mouseMove(card, mid - QPoint(card->actionDistance() + 20, 0));
        QTest::mouseRelease(card, Qt::LeftButton, {}, mid - QPoint(card->actionDistance() + 20, 0));
        QTRY_COMPARE(sheet->state()->groups().size(), 1);
    }
};

// Creates a full QApplication, which widgets require. The .moc file is included after it because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(SettingsViewsTest)
#include "SettingsViewsTest.moc"
