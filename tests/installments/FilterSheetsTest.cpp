// The sheets and pieces of the installments filter card on their own, given plain values: the
// filter sheet's entries and the choice it reports, the period sheet's drafts and its pickers, the
// group drop-down and the search column menu.
#include "installments/GroupFilterDropdown.h"
#include "installments/InstallmentsFilterSheet.h"
#include "installments/SearchColumnMenu.h"
#include "installments/SearchPeriodSheet.h"
#include "support/TestWindow.h"
#include "ui/BusyIndicator.h"
#include "ui/DatePicker.h"
#include "ui/DropDown.h"
#include "ui/OverlayLayer.h"
#include "ui/TaskWatch.h"
#include "ui/TextLabel.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::installments;
using ui::test::completes;
using ui::test::watch;

namespace {

// Handed to the period sheet as its current day, so the expected dates do not depend on the day
// the test runs.
const QDate kToday{2025, 7, 15};
// The order is that of the entries on screen, not of the numbers: the codes 8, 9 and 10 stand
// between 2 and 3. The expected texts are matched by position, so both lists must change together.
const QList<int> kDetailedCodes{0, 1, 2, 8, 9, 10, 3, 4, 5, 6, 7};
const QList<int> kSimpleCodes{0, 1, 3};

// Content of the topmost overlay as a T, or null if there is none or it is of another type. With a
// picker above the period sheet it sees the picker, which is how the tests tell which of the two
// is in front.
template <typename T> T* topContent(const test::TestWindow& window)
{
    ui::OverlayLayer* layer = window.host->topLayer();
    return layer ? qobject_cast<T*>(layer->content()) : nullptr;
}

// One row of the entry test: the text at a position belongs to the code at the same position.
struct SheetCase
{
    QList<int> codes;
    QStringList texts;
};

} // namespace

// Lets SheetCase travel through QVariant, which addColumn and QFETCH need. The macro specialises a
// Qt template and so stands outside the unnamed namespace.
Q_DECLARE_METATYPE(SheetCase)

class FilterSheetsTest : public QObject
{
    Q_OBJECT
private slots:
    void filterSheetListsItsEntriesInOrder_data()
    {
        QTest::addColumn<SheetCase>("sheet");
        QTest::newRow("detailed view") << SheetCase{
            kDetailedCodes,
            {QStringLiteral("عرض الجميع (7)"), QStringLiteral("المستحقين و المتأحرين (3)"),
             QStringLiteral("الفواتير المنتهية (4)"), QStringLiteral("عرض الأقساط الشهرية فقط"),
             QStringLiteral("عرض الأقساط اليومية فقط"), QStringLiteral("عرض الأقساط الأسبوعية فقط"),
             QStringLiteral("المستحقين اليوم"), QStringLiteral("ترتيب الاسم تصاعدي من أ الى ي"),
             QStringLiteral("ترتيب الاسم تنازلي من ي الى أ"),
             QStringLiteral("ترتيب حسب تاريخ الاستحقاق من (الأقدم الى الأحدث)"),
             QStringLiteral("ترتيب حسب تاريخ الاستحقاق من (الأحدث الى الأقدم)")}};
        QTest::newRow("simple view") << SheetCase{kSimpleCodes,
                                                  {QStringLiteral("عرض الجميع (7)"),
                                                   QStringLiteral("المستحقين و المتأحرين (3)"),
                                                   QStringLiteral("المستحقين اليوم")}};
    }

    void filterSheetListsItsEntriesInOrder()
    {
        QFETCH(SheetCase, sheet);
        // The three counts go to codes 0, 1 and 2: 7 in all, 3 due or late, 4 finished. The simple
        // view has no entry for code 2, so its 4 appears nowhere. The last argument is the code in
        // force, the one expected to be marked.
        InstallmentsFilterSheet content(sheet.codes, {7, 3, 4}, 1);
        QStringList shown;
        for (int code : content.codes())
            shown << content.textOf(code);
        QCOMPARE(shown, sheet.texts);
        QVERIFY(content.isMarked(1));
        QVERIFY(!content.isMarked(0));
    }

    // The entry in force is chosen again as any other: the merchant asks for a fresh load.
    void choosingAnEntryReportsItOnceAndCloses_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("chosen");
        QTest::newRow("another code") << 0 << 9;
        QTest::newRow("the code in force") << 2 << 2;
    }

    void choosingAnEntryReportsItOnceAndCloses()
    {
        QFETCH(int, current);
        QFETCH(int, chosen);
        test::TestWindow window;
        auto* sheet = new InstallmentsFilterSheet(kDetailedCodes, {}, current);
        // Connected before the sheet is shown, so no report can be missed.
        QSignalSpy reported(sheet, &InstallmentsFilterSheet::codeChosen);
        auto result = watch(ui::showBottomSheet(&window.top, sheet, InstallmentsFilterSheet::sheetOptions()));
        QTRY_VERIFY(sheet->entry(chosen)->isVisible());
        QTest::qWait(400); // the entries have slid into place
        test::shoot(&window.top, QStringLiteral("installments-filter-sheet"));
        QTest::mouseClick(sheet->entry(chosen), Qt::LeftButton);
        // The second click reaches a sheet that is already closing. It must not report again, or
        // one choice would lead to two loads.
        QTest::mouseClick(sheet->entry(chosen), Qt::LeftButton);
        QVERIFY(completes(result));
        QCOMPARE(reported.count(), 1);
        QCOMPARE(reported.first().first().toInt(), chosen);
        // The code arrives by two ways, the signal and the result of the sheet, and both have to
        // agree.
        QCOMPARE(result->value.toInt(), chosen);
    }

    void periodSheetShowsItsDraftsAndPicksInEnglishWithinAYear()
    {
        test::TestWindow window;
        // The arguments are the two drafts and then the current day, from which the picker's last
        // day is worked out.
        auto result = watch(SearchPeriodSheet::ask(&window.top, kToday, kToday.addDays(30), kToday));
        auto* sheet = topContent<SearchPeriodSheet>(window);
        QVERIFY(sheet);
        QCOMPARE(sheet->fromTile()->text(),
                 QStringLiteral("من: ") + ui::leftToRightIsolate(QStringLiteral("2025-07-15")));
        QCOMPARE(sheet->toTile()->text(),
                 QStringLiteral("إلى: ") + ui::leftToRightIsolate(QStringLiteral("2025-08-14")));
        QTRY_VERIFY(sheet->fromTile()->isVisible());
        QTest::qWait(300);
        test::shoot(&window.top, QStringLiteral("installments-period-sheet"));

        // A picked day replaces its draft; a cancelled picker keeps it.
        QTest::mouseClick(sheet->toTile(), Qt::LeftButton);
        auto* picker = topContent<ui::DatePickerDialog>(window);
        QVERIFY(picker);
        // The first day is fixed, while the last one moves with the given day: 15 July 2025 plus
        // 365 days is 15 July 2026.
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), kToday.addDays(365));
        QCOMPARE(picker->calendar()->locale().language(), QLocale::English);
        // The picker opens on the draft of the tile that was clicked, here the end of the period.
        QCOMPARE(picker->selectedDate(), kToday.addDays(30));
        // Deliberately earlier than the start of 15 July, to set up the reversed period confirmed
        // at the end.
        picker->calendar()->setSelectedDate(QDate(2025, 7, 1));
        QTRY_VERIFY(picker->confirmButton()->isVisible());
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(sheet->toTile()->text(),
                     QStringLiteral("إلى: ") + ui::leftToRightIsolate(QStringLiteral("2025-07-01")));

        QTest::mouseClick(sheet->fromTile(), Qt::LeftButton);
        // Waited for, because the first picker may still be on its way out when the tile is
        // clicked.
        QTRY_VERIFY(topContent<ui::DatePickerDialog>(window));
        picker = topContent<ui::DatePickerDialog>(window);
        // A day unlike the draft, so that a cancelled picker which wrote it anyway would show in
        // the result below.
        picker->calendar()->setSelectedDate(QDate(2025, 1, 1));
        QTRY_VERIFY(picker->cancelButton()->isVisible());
        QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
        // The same sheet object has to be on top again before its confirm button is clicked; until
        // then the picker is in front of it.
        QTRY_COMPARE(topContent<SearchPeriodSheet>(window), sheet);

        // The days are not compared: a period ending before it starts is the merchant's to confirm.
        QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
        QVERIFY(completes(result));
        QVERIFY(result->value.has_value());
        // Still the original start: 1 January was selected in the picker but never confirmed
        // there.
        QCOMPARE(result->value->from, kToday);
        QCOMPARE(result->value->to, QDate(2025, 7, 1));
    }

    void periodSheetClosedOtherwiseGivesNothing()
    {
        test::TestWindow window;
        auto result = watch(SearchPeriodSheet::ask(&window.top, kToday, kToday.addDays(30), kToday));
        auto* sheet = topContent<SearchPeriodSheet>(window);
        QVERIFY(sheet);
        QTest::mouseClick(sheet->toTile(), Qt::LeftButton);
        auto* picker = topContent<ui::DatePickerDialog>(window);
        // Changes a draft first, so the test shows that even an edited period is dropped when the
        // sheet is dismissed.
        picker->calendar()->setSelectedDate(QDate(2025, 9, 1));
        QTRY_VERIFY(picker->confirmButton()->isVisible());
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(sheet->toTile()->text(),
                     QStringLiteral("إلى: ") + ui::leftToRightIsolate(QStringLiteral("2025-09-01")));
        QTest::mouseClick(window.host->topLayer(), Qt::LeftButton, {}, QPoint(5, 5));
        // Dismissing still completes the result, with an empty value. A caller waiting on it is
        // released and has to check for a value before reading the dates.
        QVERIFY(completes(result));
        QVERIFY(!result->value.has_value());
    }

    void groupDropdownWaitsThenOffersNoGroupFirst()
    {
        test::TestWindow window;
        auto* dropdown = new GroupFilterDropdown(&window.top);
        dropdown->setGeometry(20, 20, 400, 60);
        dropdown->show();
        QSignalSpy chosen(dropdown, &GroupFilterDropdown::groupChosen);
        QVERIFY(!dropdown->hasGroups());
        // Before setGroups is called there is nothing to offer, so the spinner takes the place of
        // the field.
        QTRY_VERIFY(dropdown->spinner()->isSpinning());
        QVERIFY(!dropdown->field()->isVisible());

        // The names are shown in the order given; the drop-down does not sort them. It puts its
        // own entry for no group in front, which makes three and moves g1 to index 2.
        dropdown->setGroups({{QStringLiteral("g2"), QStringLiteral("سوق الشورجة")},
                             {QStringLiteral("g1"), QStringLiteral("الكرادة")}});
        ui::DropDown* field = dropdown->field();
        QTRY_VERIFY(field->isVisible());
        QCOMPARE(field->count(), 3);
        QCOMPARE(field->itemText(0), QStringLiteral("لا توجد مجموعة"));
        QCOMPARE(field->itemData(0).toString(), QStringLiteral("none"));
        QCOMPARE(field->itemText(1), QStringLiteral("سوق الشورجة"));
        QCOMPARE(field->itemData(2).toString(), QStringLiteral("g1"));
        // Nothing is chosen until the merchant chooses: the field shows its hint.
        QCOMPARE(dropdown->selected(), std::nullopt);
        QCOMPARE(field->placeholderText(), QStringLiteral("اختر المجموعة"));

        // Where the screen asks for it, the place stays empty while the groups load: no spinner.
        auto* quiet = new GroupFilterDropdown(&window.top);
        // Set before the widget is shown, so the spinner has no moment in which to appear.
        quiet->setWaitingLook(GroupFilterDropdown::WaitingLook::Empty);
        quiet->setGeometry(20, 100, 400, 60);
        quiet->show();
        QTest::qWait(20);
        QVERIFY(!quiet->spinner()->isVisible());
        QVERIFY(!quiet->field()->isVisible());

        // Showing the state's choice is not a choice of the merchant's.
        dropdown->setSelected(QStringLiteral("g1"));
        QCOMPARE(field->currentText(), QStringLiteral("الكرادة"));
        QCOMPARE(chosen.count(), 0);
        // The signal a user's choice would give; index 0 is translated to its value "none" before
        // it is reported.
        Q_EMIT field->activated(0);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toString(), QStringLiteral("none"));
    }

    void columnMenuReportsTheChosenKey()
    {
        test::TestWindow window;
        // Each pair is a key and its text: the menu shows the text and reports the key.
        auto* menu = new SearchColumnMenu({{QStringLiteral("cust_name"), QStringLiteral("بحث بالاسم")},
                                           {QStringLiteral("notes"), QStringLiteral("بحث بالملاحظات")}},
                                          &window.top);
        QSignalSpy chosen(menu, &SearchColumnMenu::columnChosen);
        QCOMPARE(menu->texts(),
                 (QStringList{QStringLiteral("بحث بالاسم"), QStringLiteral("بحث بالملاحظات")}));
        // Triggered directly, without opening the popup. Position 1 is the second pair, so "notes"
        // has to be reported.
        menu->columnMenu()->actions().at(1)->trigger();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toString(), QStringLiteral("notes"));
    }
};

// The main() made here creates the application object before any widget; the moc file has to
// follow for the class defined in this file.
QTEST_MAIN(FilterSheetsTest)
#include "FilterSheetsTest.moc"
