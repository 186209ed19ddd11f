// The filter card over the window's state, as the merchant uses it: the counts the filter sheet
// shows after a load, what a code does to the period, the period confirmed a moment after its
// sheet closes (or dropped with it), the group column and its drop-down, the search columns.
#include "installments/GroupFilterDropdown.h"
#include "installments/InstallmentsFilterCard.h"
#include "installments/InstallmentsFilterSheet.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/SearchColumnMenu.h"
#include "installments/SearchPeriodSheet.h"
#include "support/FakeContext.h"
#include "support/TestWindow.h"
#include "ui/DropDown.h"
#include "ui/OverlayLayer.h"
#include "ui/TextLabel.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velto;
using namespace velto::installments;

namespace {

// One name for seeding the table and for counting its queries in loads(), so both speak of the
// same table.
const QString kInstallments = QStringLiteral("installments");

// Builds one contract row whose id, customer and creation time all come from i: 3 gives "i3", "c3"
// and 2025-07-03T09:00:00. The day is written as "0" followed by i, so i has to stay between 1 and
// 9 for the time to be a real date. An invalid QVariant for remaining stands for a contract
// without an amount, which is a different case from 0.
RowMap contract(const QString& uid, int i, const QVariant& remaining, const QString& due,
                const QString& type = {})
{
    return RowMap{{"id", QStringLiteral("i%1").arg(i)},
                  {"user_id", uid},
                  {"customer_id", QStringLiteral("c%1").arg(i)},
                  {"remaining_amount", remaining},
                  {"start_date", QStringLiteral("2025-07-01")},
                  {"due_date", due},
                  {"installment_type", type},
                  {"created_at", QStringLiteral("2025-07-0%1T09:00:00").arg(i)}};
}

// A page holding the card alone at the top, as the views place it.
struct Fixture
{
    // Declared first because the initialiser of uid calls it, and members are initialised in
    // declaration order. For the same reason it is destroyed after the window.
    test::FakeContext fx;
    QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
    test::TestWindow window;
    InstallmentsWindowState* state = nullptr;
    InstallmentsFilterCard* card = nullptr;

    // Seeds the tables, builds state and card on one page, and waits for the first load, so a test
    // begins with a settled state. The rows go in before start(), since that first load reads
    // them.
    explicit Fixture(InstallmentsViewKind kind = InstallmentsViewKind::Detailed)
    {
        // Two open contracts (one due before today, one later) and two finished ones.
        fx.backend.tables[kInstallments]
            << contract(uid, 1, 150000, QStringLiteral("2025-07-10"), QStringLiteral("monthly"))
            << contract(uid, 2, 90000, QStringLiteral("2025-08-01"), QStringLiteral("daily"))
            << contract(uid, 3, 0, QStringLiteral("2025-06-01"))
            << contract(uid, 4, QVariant(), QStringLiteral("2025-06-02"));
        // The older group is inserted first, so a list with the newest first has to differ from
        // insertion order. groupColumnOffersTheMerchantsGroups relies on that.
        fx.backend.tables[QStringLiteral("groups")]
            << RowMap{{"id", QStringLiteral("g1")},
                      {"user_id", uid},
                      {"group_name", QStringLiteral("الكرادة")},
                      {"created_at", QStringLiteral("2025-01-01T08:00:00")}}
            << RowMap{{"id", QStringLiteral("g2")},
                      {"user_id", uid},
                      {"group_name", QStringLiteral("سوق الشورجة")},
                      {"created_at", QStringLiteral("2025-03-01T08:00:00")}};
        auto* page = new ui::Page;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(16, 16, 16, 16);
        state = new InstallmentsWindowState(fx.context, kind, page);
        card = new InstallmentsFilterCard(fx.context, state, page);
        layout->addWidget(card);
        layout->addStretch();
        // The page goes into the window before the load starts; the tests ask isVisible(), which
        // holds only for widgets whose parents are shown too.
        window.navigator->push(page);
        state->start();
        QTRY_VERIFY(!state->isLoading());
    }

    // Number of selects on the installments table so far, the first load included. Tests therefore
    // take the value before an action and compare the difference, not the absolute number.
    int loads() const { return int(fx.backend.queriesOn(kInstallments, QueryKind::Select).size()); }

    // Content of the topmost overlay as a T. Null both when no overlay is open and when the top
    // one holds another type, so callers check the pointer before using it.
    template <typename T> T* top() const
    {
        ui::OverlayLayer* layer = window.host->topLayer();
        return layer ? qobject_cast<T*>(layer->content()) : nullptr;
    }

    // Clicks the card's button and reads the top overlay at once, so the sheet has to be up by the
    // time the click returns. It gives back null on failure instead of using QVERIFY, whose bare
    // return does not compile in a function with a result; the callers verify the pointer.
    InstallmentsFilterSheet* openFilterSheet()
    {
        QTest::mouseClick(card->filterButton(), Qt::LeftButton);
        auto* sheet = top<InstallmentsFilterSheet>();
        if (sheet)
            QTest::qWait(400); // the sheet and its entries are in place
        return sheet;
    }

    // Goes the merchant's whole way to a code: open, click the entry, wait for the sheet to leave,
    // then wait for the load. Once it returns, the state can be read and another sheet opened.
    void chooseCode(int code)
    {
        InstallmentsFilterSheet* sheet = openFilterSheet();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->entry(code), Qt::LeftButton);
        QTRY_COMPARE(window.host->modalCount(), 0);
        QTRY_VERIFY(!state->isLoading());
    }
};

} // namespace

// Each test function builds its own Fixture, so no period, code or search text carries over from
// one test, or one data row, to the next.
class FilterCardTest : public QObject
{
    Q_OBJECT
private slots:
    // The counts are over what the last load kept: under code 2 that is the finished contracts
    // alone, so the open counts fall to 0.
    void filterSheetCountsFollowTheLastLoad()
    {
        Fixture f;
        InstallmentsFilterSheet* sheet = f.openFilterSheet();
        QVERIFY(sheet);
        // Contracts 1 and 2 are open, which gives 2. Of these only contract 1, due 10 July, is
        // late; contract 2 is due 1 August.
        QCOMPARE(sheet->textOf(0), QStringLiteral("عرض الجميع (2)"));
        QCOMPARE(sheet->textOf(1), QStringLiteral("المستحقين و المتأحرين (1)"));
        // A contract without a remaining amount is listed as finished but not counted as one.
        QCOMPARE(sheet->textOf(2), QStringLiteral("الفواتير المنتهية (1)"));
        QVERIFY(sheet->isMarked(0));
        QTest::mouseClick(sheet->entry(2), Qt::LeftButton);
        QTRY_COMPARE(f.window.host->modalCount(), 0);
        QTRY_VERIFY(!f.state->isLoading());

        // The first sheet is closed by now, so its pointer is replaced by that of a newly opened
        // one, whose texts reflect the load made under code 2.
        sheet = f.openFilterSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->textOf(0), QStringLiteral("عرض الجميع (0)"));
        QCOMPARE(sheet->textOf(1), QStringLiteral("المستحقين و المتأحرين (0)"));
        QCOMPARE(sheet->textOf(2), QStringLiteral("الفواتير المنتهية (1)"));
        QVERIFY(sheet->isMarked(2));
        // Contracts 3 (amount 0) and 4 (no amount) are both listed, while the entry above counts
        // 1.
        QCOMPARE(f.state->installmentRows().size(), 2);
        test::shoot(&f.window.top, QStringLiteral("installments-filter-sheet-code2"));
    }

    // The period takes part in a load only under codes 0 and 1; every choice loads, the code in
    // force included.
    void choosingACodeDecidesWhetherThePeriodApplies_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("rangeActive");
        QTest::newRow("0 all") << 0 << true;
        QTest::newRow("1 due and late") << 1 << true;
        QTest::newRow("2 finished") << 2 << false;
        QTest::newRow("3 due today") << 3 << false;
        QTest::newRow("5 name descending") << 5 << false;
        QTest::newRow("10 weekly") << 10 << false;
    }

    void choosingACodeDecidesWhetherThePeriodApplies()
    {
        QFETCH(int, code);
        QFETCH(bool, rangeActive);
        Fixture f;
        // Start from the opposite, so the choice itself is what sets the flag.
        f.chooseCode(rangeActive ? 3 : 0);
        QCOMPARE(f.state->dateRangeActive(), !rangeActive);
        // Taken after the preparing choice, so that choice's load is not part of the difference
        // checked below.
        const int before = f.loads();
        f.chooseCode(code);
        QCOMPARE(f.state->selectedFilter(), code);
        QCOMPARE(f.state->dateRangeActive(), rangeActive);
        QCOMPARE(f.loads(), before + 1);
    }

    void confirmedPeriodTakesPartAMomentAfterTheSheetCloses()
    {
        Fixture f;
        QVERIFY(!f.card->periodText()->isVisible());
        QCOMPARE(f.card->periodButton()->toolTip(), QStringLiteral("بحث بالتاريخ"));
        QTest::mouseClick(f.card->periodButton(), Qt::LeftButton);
        auto* sheet = f.top<SearchPeriodSheet>();
        QVERIFY(sheet);
        // With no period confirmed yet the sheet proposes 15 July to 14 August, thirty days later.
        QCOMPARE(sheet->from(), QDate(2025, 7, 15));
        QCOMPARE(sheet->to(), QDate(2025, 8, 14));
        const int before = f.loads();
        QTRY_VERIFY(sheet->confirmButton()->isVisible());
        QElapsedTimer sinceConfirm;
        // Started before the click, so the measured time covers the whole closing of the sheet and
        // cannot come out too short.
        sinceConfirm.start();
        QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
        // Not yet: the sheet goes down first, and the period follows it.
        QVERIFY(!f.state->rangeFrom());
        QTRY_VERIFY_WITH_TIMEOUT(f.state->rangeFrom().has_value(), 1500);
        // The lower bound is what proves the delay: a period set during the click, or right after
        // it, would fail here. The timeout above is the upper bound.
        QVERIFY2(sinceConfirm.elapsed() >= 300, qPrintable(QString::number(sinceConfirm.elapsed())));
        QCOMPARE(f.window.host->modalCount(), 0);
        QCOMPARE(*f.state->rangeFrom(), QDate(2025, 7, 15));
        QCOMPARE(*f.state->rangeTo(), QDate(2025, 8, 14));
        QVERIFY(f.state->dateRangeActive());
        // The confirmed period brings exactly one load, which may start a little after the range
        // is set, hence the retry.
        QTRY_COMPARE(f.loads(), before + 1);
        QTRY_VERIFY(f.card->periodText()->isVisible());
        // Each date is isolated as left-to-right text, so year, month and day keep their order
        // inside the Arabic sentence. The card writes slashes, where the tiles of the period sheet
        // write dashes.
        QCOMPARE(f.card->periodText()->text(),
                 QStringLiteral("من ") + ui::leftToRightIsolate(QStringLiteral("2025/07/15")) +
                     QStringLiteral(" إلى ") + ui::leftToRightIsolate(QStringLiteral("2025/08/14")));

        // The period stays written under a code it does not apply to, and the next sheet starts
        // from it.
        f.chooseCode(3);
        QVERIFY(f.card->periodText()->isVisible());
        QTest::mouseClick(f.card->periodButton(), Qt::LeftButton);
        sheet = f.top<SearchPeriodSheet>();
        QVERIFY(sheet);
        QCOMPARE(sheet->from(), QDate(2025, 7, 15));
        QTest::qWait(300);
        // Closed without confirming, so nothing new is sent to the state.
        ui::closeOverlay(sheet);
        QTRY_COMPARE(f.window.host->modalCount(), 0);
        test::shoot(&f.window.top, QStringLiteral("installments-filter-card-period"));
    }

    void periodSheetClosedOtherwiseChangesNothing()
    {
        Fixture f;
        QTest::mouseClick(f.card->periodButton(), Qt::LeftButton);
        auto* sheet = f.top<SearchPeriodSheet>();
        QVERIFY(sheet);
        const int before = f.loads();
        QTest::qWait(300);
        // A click near the corner of the layer lands outside the sheet and dismisses it.
        QTest::mouseClick(f.window.host->topLayer(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(f.window.host->modalCount(), 0);
        // Longer than the 300 ms a confirmed period is held back, so a period wrongly sent on
        // would have arrived before the checks.
        QTest::qWait(500);
        QVERIFY(!f.state->rangeFrom());
        // The flag starts out false although code 0 is the one marked after the first load; it
        // takes a choice of code or a confirmed period to raise it.
        QVERIFY(!f.state->dateRangeActive());
        QCOMPARE(f.loads(), before);
        QVERIFY(!f.card->periodText()->isVisible());
    }

    void searchColumnMenuOffersFiveColumns_data()
    {
        // The entry is the position in the menu, so these rows follow the order of the texts
        // listed in the test itself.
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("hint");
        QTest::newRow("name") << 0 << "cust_name" << QStringLiteral("بحث باسم العميل");
        QTest::newRow("item") << 1 << "item_type" << QStringLiteral("بحث باسم الصنف");
        QTest::newRow("group") << 2 << "group_id" << QStringLiteral("بحث باسم المجموعة");
        QTest::newRow("sponsor") << 3 << "sponsor_name" << QStringLiteral("بحث باسم الكفيل");
        QTest::newRow("notes") << 4 << "notes" << QStringLiteral("بحث بالملاحظات");
    }

    void searchColumnMenuOffersFiveColumns()
    {
        QFETCH(int, entry);
        QFETCH(QString, key);
        QFETCH(QString, hint);
        Fixture f;
        const QStringList texts{QStringLiteral("بحث بالاسم"), QStringLiteral("بحث بالصنف"),
                                QStringLiteral("بحث بالمجموعة"), QStringLiteral("بحث بالكفيل"),
                                QStringLiteral("بحث بالملاحظات")};
        QCOMPARE(f.card->columnMenu()->texts(), texts);
        QCOMPARE(f.card->searchField()->placeholderText(), QStringLiteral("بحث باسم العميل"));
        test::typeText(f.card->searchField(), QStringLiteral("عل"));
        // Counted after typing, so a search started by the text itself is not taken for one
        // started by the column.
        const int before = f.loads();
        // The outer columnMenu() is the card's SearchColumnMenu, the inner one its QMenu.
        // Triggering the action makes the choice without opening the popup, which would wait for
        // input.
        f.card->columnMenu()->columnMenu()->actions().at(entry)->trigger();
        QCOMPARE(f.state->searchKey(), key);
        QCOMPARE(f.card->searchField()->placeholderText(), hint);
        // A column choice keeps the text and loads nothing.
        QCOMPARE(f.state->searchText(), QStringLiteral("عل"));
        // Gives a load queued by the choice time to show up; comparing at once could pass too
        // early.
        QTest::qWait(50);
        QCOMPARE(f.loads(), before);
    }

    void groupColumnOffersTheMerchantsGroups()
    {
        Fixture f;
        QVERIFY(!f.card->groupChoice()->isVisible());
        // Some text is left in the field on purpose, so that the group choice below has something
        // to clear.
        test::typeText(f.card->searchField(), QStringLiteral("x"));
        f.card->columnMenu()->choose(QStringLiteral("group_id"));
        QVERIFY(f.card->searchField()->isReadOnly());
        QTRY_VERIFY(f.card->groupChoice()->isVisible());
        ui::DropDown* field = f.card->groupChoice()->field();
        QTRY_VERIFY(field->isVisible());
        // Two groups from the table plus the entry for no group, which comes first.
        QCOMPARE(field->count(), 3);
        QCOMPARE(field->itemText(0), QStringLiteral("لا توجد مجموعة"));
        QCOMPARE(field->itemText(1), QStringLiteral("سوق الشورجة")); // newest first
        QCOMPARE(field->itemData(2).toString(), QStringLiteral("g1"));
        QCOMPARE(field->currentIndex(), -1);
        QTest::qWait(600); // the field has grown into place
        test::shoot(&f.window.top, QStringLiteral("installments-filter-card-group"));

        const int before = f.loads();
        // Emits the signal a merchant's choice would give. It does not move the drop-down's index,
        // so the text checked at the end shows that the choice was also written back to the field.
        Q_EMIT field->activated(0);
        // "No group" is a choice of its own, with the value "none"; an empty optional would mean
        // that nothing was chosen.
        QCOMPARE(f.state->selectedGroupId(), std::optional<QString>(QStringLiteral("none")));
        QCOMPARE(f.state->searchText(), QString());
        QCOMPARE(f.card->searchField()->text(), QString());
        QTRY_VERIFY(!f.state->isLoading());
        QCOMPARE(f.loads(), before + 1);
        QCOMPARE(field->currentText(), QStringLiteral("لا توجد مجموعة"));

        // Back to the name column: the drop-down goes and the field takes text again.
        f.card->columnMenu()->choose(QStringLiteral("cust_name"));
        QVERIFY(!f.card->groupChoice()->isVisible());
        QVERIFY(!f.card->searchField()->isReadOnly());
    }

    // The simple view gets no period button at all: the pointer is null, not just hidden, so code
    // shared by both views has to check it.
    void simpleViewCardHasNoPeriodAndThreeCodes()
    {
        Fixture f(InstallmentsViewKind::Simple);
        QVERIFY(!f.card->periodButton());
        QCOMPARE(f.card->filterButton()->toolTip(), QStringLiteral("تصفية الأقساط"));
        InstallmentsFilterSheet* sheet = f.openFilterSheet();
        QVERIFY(sheet);
        // Code 2 is missing here, so the finished contracts have no entry, while the count for
        // code 0 is the same 2 as in the detailed view.
        QCOMPARE(sheet->codes(), (QList<int>{0, 1, 3}));
        QCOMPARE(sheet->textOf(0), QStringLiteral("عرض الجميع (2)"));
        test::shoot(&f.window.top, QStringLiteral("installments-simple-filter-sheet"));
        ui::closeOverlay(sheet);
        QTRY_COMPARE(f.window.host->modalCount(), 0);
        test::shoot(&f.window.top, QStringLiteral("installments-simple-filter-card"));
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FilterCardTest)
#include "FilterCardTest.moc"
