// The two daily list sheets and the due message's dialogs on screen, over the embedded store or the
// scripted backend: cards, ticks, select-all and the print button, the summary and its total, the
// day chooser, the empty and failed lists with their retry, the report preview over the sheet, and
// the due message's confirmation, no-phone dialog, failure snack and call.
#include "DailyListsStore.h"
#include "common/views/ListPieces.h"
#include "home/lists/DailyPaymentCard.h"
#include "home/lists/DailyPaymentsSheet.h"
#include "home/lists/DailyPaymentsState.h"
#include "home/lists/DueMessage.h"
#include "home/lists/DueMessageConfirmDialog.h"
#include "home/lists/NoPhoneDialog.h"
#include "home/lists/TodaysInvoicesCard.h"
#include "home/lists/TodaysInvoicesSheet.h"
#include "home/lists/TodaysInvoicesState.h"
#include "receipts/documents/ReportPreviewScreen.h"
#include "receipts/lists/ListSheetChrome.h"
#include "support/DiagCapture.h"
#include "support/FakeContext.h"
#include "support/TestWindow.h"
#include "ui/DatePicker.h"
#include "ui/SheetLayer.h"
#include "ui/SnackBar.h"
#include "ui/VirtualColumn.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

using namespace velto;
using namespace velto::home;

namespace {

// The store's lists under a window with the home page; the customer is "سارة محمود".
struct Store : test::DailyListsStore
{
    // As a member of the derived struct the window is destroyed before the base store, so a sheet
    // still open goes away while the context it was given still exists.
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};

    Store() : DailyListsStore(QStringLiteral("سارة محمود")) {}
    // Walks all descendants of the top window and returns the first match that is not inside a
    // closed overlay. A widget still in the tree after its overlay closed therefore counts as
    // gone, which lets the tests wait on `!find<T>()` after a close.
    template <typename T> T* find() const
    {
        for (T* w : window.top.findChildren<T*>())
            if (!ui::isInClosedOverlay(w))
                return w;
        return nullptr;
    }
};

// Gives an empty text when no snack bar is up, so a polling comparison can start before the bar
// appears.
QString snackText(const test::TestWindow& window)
{
    ui::SnackBar* bar = window.host->currentSnackBar();
    return bar ? bar->text() : QString();
}

// Clicks 6 pixels in from the right edge and 6 down from the top, for example at (294, 6) on a
// widget 300 wide. Without a position QTest would click the centre, where a child such as a label
// or a box may lie.
void tap(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() - 6, 6));
}

} // namespace

// Qt Test runs each private slot as a test of its own. Each one builds its own context and window,
// so ticks, scripted failures and opened links don't carry over to the next.
class DailyListsScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void todaysInvoicesSheet();
    void todaysInvoicesFailedLoadOffersRetry();
    void dailyPaymentsSheet();
    void dailyPaymentsEmptyDay();
    void aLongDayKeepsAScreenfulOfCards();
    void aLongDayIsShapedOverSeveralTurns();
    void dueMessageActionConfirmsThenOpensTheChat();
    void dueMessageWithoutPhoneOrWithAFailedRead();
    void callCustomer();
};

// Follows one sheet from opening through ticking, printing and clearing. The ticks build up from
// step to step, so the expected counts 0, 1, 2, 3 and 0 again depend on the order of the taps.
void DailyListsScreensTest::todaysInvoicesSheet()
{
    Store s;
    const QString longItem = QStringLiteral("ثلاجة سامسونج ١٨ قدم بابين مع ضمان سنتين وتوصيل مجاني للمنزل");
    s.contract(longItem, QStringLiteral("2025-07-15"), 1250000);
    s.contract(QStringLiteral("غسالة"), QStringLiteral("2025-07-15"), 0);
    // A null remaining amount, unlike the 0 above it: the two must lead to different cards, one
    // without the line and one that shows 0.
    s.contract(QStringLiteral("تلفاز"), QStringLiteral("2025-07-15"), QVariant());
    showTodaysInvoicesSheet(s.window.home, s.fx.context);
    QTRY_VERIFY(s.find<TodaysInvoicesSheet>());
    TodaysInvoicesSheet* sheet = s.find<TodaysInvoicesSheet>();
    QTRY_COMPARE(sheet->cards().size(), 3);
    QTest::qWait(600);

    // The sheet's place on the window.
    auto* layer = qobject_cast<ui::SheetLayer*>(sheet->parentWidget());
    // The cast looks only at the direct parent, so the sheet has to sit immediately inside its
    // layer for the options below to be readable.
    QVERIFY(layer);
    QCOMPARE(layer->options().initial, 0.85);
    QCOMPARE(layer->options().min, 0.5);
    QCOMPARE(layer->options().max, 0.95);
    QVERIFY(layer->options().snapSizes.isEmpty());

    // A paid-off contract shows 0 left; one without a remaining amount shows no such line.
    int remainingLines = 0;
    // findChild gives null for a card without the line, so the sum counts only the cards that have
    // one: 1 for 1,250,000, 1 for 0 and 0 for the null amount make 2.
    for (TodaysInvoicesCard* card : sheet->cards())
        remainingLines += card->findChild<QWidget*>(QStringLiteral("remainingLine")) ? 1 : 0;
    QCOMPARE(remainingLines, 2);
    QCOMPARE(sheet->cards().first()->findChild<QLabel*>(QStringLiteral("dayBadge"))->text(),
             QStringLiteral("قسط اليوم"));
    // With nothing ticked the button is disabled but still shows its count.
    QVERIFY(!sheet->printButton()->isEnabled());
    QCOMPARE(sheet->printButton()->text(), QStringLiteral("طباعة (0)"));

    // A tap on the card's own surface ticks it; the second card is used so that the first is still
    // unticked for the check box below.
    tap(sheet->cards().at(1));
    QTRY_VERIFY(sheet->cards().at(1)->isSelected());
    QCOMPARE(sheet->printButton()->text(), QStringLiteral("طباعة (1)"));
    QVERIFY(sheet->printButton()->isEnabled());
    // The box ticks its card once, without the card's own tap.
    QTest::mouseClick(sheet->cards().at(0)->findChild<views::SelectionCheckbox*>(), Qt::LeftButton);
    // If the click on the box also reached the card, the row would be toggled twice and end
    // unticked, and the count would stay at 1 instead of reaching 2.
    QTRY_VERIFY(sheet->cards().at(0)->isSelected());
    QCOMPARE(sheet->printButton()->text(), QStringLiteral("طباعة (2)"));
    QVERIFY(!sheet->selectAll()->isTicked());
    // Two of the three rows are ticked here, so select-all adds the missing one rather than
    // clearing the two. It clears only once there are as many ticks as rows, as the last step of
    // this test shows.
    tap(sheet->selectAll());
    QTRY_VERIFY(sheet->selectAll()->isTicked());
    QCOMPARE(sheet->printButton()->text(), QStringLiteral("طباعة (3)"));
    QTest::qWait(350);
    test::shoot(&s.window.top, QStringLiteral("todays-invoices"));

    // The preview stands over the sheet; the button is free again meanwhile.
    QTest::mouseClick(sheet->printButton(), Qt::LeftButton);
    QTRY_VERIFY(s.find<receipts::ReportPreviewScreen>());
    auto* preview = s.find<receipts::ReportPreviewScreen>();
    QCOMPARE(preview->fileName(), QStringLiteral("فواتير_اليوم.pdf"));
    QVERIFY(!sheet->state().isPrintRunning());
    // Pages may arrive after the preview itself is on screen, so their count is polled rather than
    // read once.
    QTRY_VERIFY(preview->pageCount() >= 1);
    QTest::qWait(300);
    test::shoot(&s.window.top, QStringLiteral("todays-invoices-preview"));
    QVERIFY(preview->finish());
    QTRY_VERIFY(!s.find<receipts::ReportPreviewScreen>());
    // Closing the preview must leave the sheet and its ticks in place: the button could not be
    // enabled on the next line if the three ticks had been lost.
    QVERIFY(s.find<TodaysInvoicesSheet>());
    QVERIFY(sheet->printButton()->isEnabled());

    // All three rows are ticked now, so the same control that filled the selection empties it.
    tap(sheet->selectAll());
    QTRY_VERIFY(!sheet->selectAll()->isTicked());
    QCOMPARE(sheet->printButton()->text(), QStringLiteral("طباعة (0)"));
}

// Runs over the scripted backend because a single failing request is needed. The first load fails
// and shows the retry button, and the click on it loads again in the same sheet.
void DailyListsScreensTest::todaysInvoicesFailedLoadOffersRetry()
{
    test::FakeContext fx;
    // The merchant's id is read from this preference and has to match the row's user_id below.
    // With nobody signed in the list asks nothing and stays on its placeholders, so no failure
    // would show.
    QVERIFY(fx.prefs.setText(QStringLiteral("UserID"), QStringLiteral("m1")).ok());
    fx.backend.tables[QStringLiteral("installments")] = {
        RowMap{{"id", QStringLiteral("c1")},
               {"user_id", QStringLiteral("m1")},
               {"item_type", QStringLiteral("مكيف")},
               {"start_date", QStringLiteral("2025-07-15")}}};
    // The key is the table and the operation. The entry fails one request only, so the retry
    // further down reaches the table and gets its row.
    fx.backend.failNext.insert(QStringLiteral("installments:select"),
                               Error::of(QLatin1String("network"), QStringLiteral("connection refused")));
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    showTodaysInvoicesSheet(window.home, fx.context);
    QTRY_VERIFY(window.top.findChild<QPushButton*>(QStringLiteral("retryLoad")));
    auto* text = window.top.findChild<QLabel*>(QStringLiteral("listMessageText"));
    // Only the Arabic part of the message is checked, which leaves room for further text around
    // it.
    QVERIFY(text->text().contains(QStringLiteral("تعذر تحميل فواتير اليوم")));
    QTest::qWait(600);
    test::shoot(&window.top, QStringLiteral("todays-invoices-failed"));
    QTest::mouseClick(window.top.findChild<QPushButton*>(QStringLiteral("retryLoad")), Qt::LeftButton);
    // The sheet is looked up after the click and must be filled in place: one card for the single
    // scripted contract.
    auto* sheet = window.top.findChild<TodaysInvoicesSheet*>();
    QTRY_COMPARE(sheet->cards().size(), 1);
}

// Two payments fall on the opening day and one three days earlier, so changing the day must change
// the cards, the total and the badge together while the tick made on the first day is kept.
void DailyListsScreensTest::dailyPaymentsSheet()
{
    Store s;
    const QString fridge = s.contract(QStringLiteral("ثلاجة"), QStringLiteral("2025-06-01"), 750000);
    const QString tv = s.contract(QStringLiteral("تلفاز ذكي ٥٥ بوصة مع حامل جداري وتركيب مجاني في المنزل"),
                                  QStringLiteral("2025-06-01"), 300000);
    s.payment(fridge, 50000, QStringLiteral("2025-07-15"));
    // The half is there for the rounding: 50,000 + 125,000.5 = 175,000.5, which the summary shows
    // as 175,001. The 30,000 of the 12th must not be part of it.
    s.payment(tv, 125000.5, QStringLiteral("2025-07-15"));
    s.payment(tv, 30000, QStringLiteral("2025-07-12"));
    showDailyPaymentsSheet(s.window.home, s.fx.context);
    QTRY_VERIFY(s.find<DailyPaymentsSheet>());
    DailyPaymentsSheet* sheet = s.find<DailyPaymentsSheet>();
    QTRY_COMPARE(sheet->cards().size(), 2);
    QCOMPARE(sheet->shownTotal(), QStringLiteral("175,001"));
    QCOMPARE(sheet->dayChip()->text(), QStringLiteral("2025-07-15"));
    QCOMPARE(sheet->cards().first()->findChild<QLabel*>(QStringLiteral("dayBadge"))->text(),
             QStringLiteral("تسديد اليوم"));
    QCOMPARE(sheet->cards().first()->findChild<QLabel*>(QStringLiteral("paidAmount"))->text(),
             QStringLiteral("50,000"));
    // Ticks the 50,000 payment of the 15th. This tick is the one still counted after the day
    // changes to the 12th.
    tap(sheet->cards().first());
    QTRY_VERIFY(sheet->cards().first()->isSelected());
    QTest::qWait(600);
    test::shoot(&s.window.top, QStringLiteral("daily-payments"));

    // The day chooser: its range, and another day with its own payments; the tick stays.
    QTest::mouseClick(sheet->dayChip(), Qt::LeftButton);
    QTRY_VERIFY(s.find<ui::DatePickerDialog>());
    auto* picker = s.find<ui::DatePickerDialog>();
    // The chooser runs from the start of 2020 to one year after the opening day, 2025-07-15.
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2026, 7, 15));
    QTest::qWait(300);
    test::shoot(&s.window.top, QStringLiteral("daily-payments-day-picker"));
    // Selecting a date in the calendar doesn't apply it; the sheet follows only after the confirm
    // button is clicked.
    picker->calendar()->setSelectedDate(QDate(2025, 7, 12));
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(sheet->dayChip()->text(), QStringLiteral("2025-07-12"));
    // The chip and the cards are waited for separately, since the new day can be shown before its
    // payments have been loaded.
    QTRY_COMPARE(sheet->cards().size(), 1);
    QCOMPARE(sheet->shownTotal(), QStringLiteral("30,000"));
    // The badge counts from today, not from the day chosen: the 12th is 3 days before the 15th.
    QCOMPARE(sheet->cards().first()->findChild<QLabel*>(QStringLiteral("dayBadge"))->text(),
             QStringLiteral("متأخر 3 يوم"));
    // The one listed payment is not ticked. The 1 is the tick from the 15th, because the label
    // counts all ticks kept and not only those of listed rows.
    QCOMPARE(sheet->printButton()->text(), QStringLiteral("طباعة (1)"));

    // Only listed rows are printed: the tick of the other day prints an empty table.
    QTest::mouseClick(sheet->printButton(), Qt::LeftButton);
    // The button is enabled by the number of ticks, so the preview opens although none of the rows
    // on screen is ticked.
    QTRY_VERIFY(s.find<receipts::ReportPreviewScreen>());
    QCOMPARE(s.find<receipts::ReportPreviewScreen>()->fileName(), QStringLiteral("تسديدات_يومية.pdf"));
    QVERIFY(s.find<receipts::ReportPreviewScreen>()->finish());
    QTRY_VERIFY(!s.find<receipts::ReportPreviewScreen>());
}

// No payment is seeded, so the load succeeds with no rows. That must show the empty message
// without a summary, unlike a failed load, which offers a retry.
void DailyListsScreensTest::dailyPaymentsEmptyDay()
{
    Store s;
    showDailyPaymentsSheet(s.window.home, s.fx.context);
    QTRY_VERIFY(s.window.top.findChild<QWidget*>(QStringLiteral("listEmpty")));
    auto* sheet = s.find<DailyPaymentsSheet>();
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("listMessageText"))->text(),
             QStringLiteral("لا توجد تسديدات اليوم"));
    QVERIFY(!sheet->findChild<QWidget*>(QStringLiteral("daySummary")));
    QVERIFY(!sheet->printButton()->isEnabled());
    QCOMPARE(sheet->printButton()->text(), QStringLiteral("طباعة (0)"));
    // Select-all over an empty list must leave the selection empty, or the print button would
    // become enabled with nothing to print.
    tap(sheet->selectAll());
    QVERIFY(sheet->state().selectedIds().isEmpty());
    QTest::qWait(600);
    test::shoot(&s.window.top, QStringLiteral("daily-payments-empty"));
}

// A day of hundreds of payments, some with a long item or a long customer's name: the column holds
// about a screenful of cards, every row in view stands at the height its texts need as the list is
// scrolled through, and the summary's lines and total close it.
void DailyListsScreensTest::aLongDayKeepsAScreenfulOfCards()
{
    Store s;
    const QString longName =
        QStringLiteral("عبد الرحمن محمد عبد الله الحسيني من أهل البصرة القديمة قرب شط العرب "
                       "في محلة العشار خلف السوق الكبير");
    const QString longItem = QStringLiteral("ثلاجة سامسونج ١٨ قدم بابين مع ضمان سنتين وتوصيل مجاني للمنزل "
                                            "وتركيب وصيانة دورية لمدة ثلاث سنوات");
    // The fixture's own customer has a short name, so a second one is seeded to give some cards a
    // name that needs more room.
    const QString other =
        s.store.seed(QStringLiteral("customers"), {{"user_id", s.merchant.id}, {"cust_name", longName}});
    const QString fridge = s.contract(QStringLiteral("ثلاجة"), QStringLiteral("2025-06-01"), 750000);
    const QString long_ = s.contract(longItem, QStringLiteral("2025-06-01"), 750000);
    constexpr int kPayments = 300;
    // The long item falls on 3, 10, 17 and so on (43 rows) and the long name on 5, 16, 27 and so
    // on (27 rows). The remainders meet at 38, so a card with both long texts is covered too. All
    // amounts are 1,000, hence a total of 300,000.
    for (int i = 0; i < kPayments; ++i)
        s.store.seed(QStringLiteral("payments"), {{"user_id", s.merchant.id},
                                                  {"installment_id", i % 7 == 3 ? long_ : fridge},
                                                  {"customer_id", i % 11 == 5 ? other : s.customer},
                                                  {"amount_paid", 1000},
                                                  {"payment_date", QStringLiteral("2025-07-15")}});
    showDailyPaymentsSheet(s.window.home, s.fx.context);
    QTRY_VERIFY(s.find<DailyPaymentsSheet>());
    DailyPaymentsSheet* sheet = s.find<DailyPaymentsSheet>();
    QTRY_VERIFY(!sheet->cards().isEmpty());
    QTest::qWait(600);
    test::shoot(&s.window.top, QStringLiteral("daily-payments-long-day"));
    QCOMPARE(sheet->shownTotal(), QStringLiteral("300,000"));

    ui::VirtualColumn* rows = sheet->rowsView();
    // Two rows for each payment and two more for the whole list: 602 for 300 payments. The count
    // covers all rows, not just those that have a widget at the moment.
    QCOMPARE(rows->rowCount(), 2 * kPayments + 2);
    bool longNameSeen = false;
    bool longItemSeen = false;
    // A step of three makes 201 stops from row 0 to row 600 and lands on odd and even rows in
    // turn, so both rows of a payment get to be the one scrolled to.
    for (int row = 0; row < rows->rowCount(); row += 3) {
        rows->scrollToRow(row);
        // Lets pending layout and resize events run before heights are measured.
        QCoreApplication::processEvents();
        // Every row is asked for, but only those near the view have a widget; null means the row
        // is not built at this scroll position and is skipped.
        for (int shown = 0; shown < rows->rowCount(); ++shown) {
            QWidget* w = rows->widgetFor(shown);
            if (!w)
                continue;
            // A card that kept the height of a shorter text would be cut off or leave a gap. On
            // failure the message gives the number of the row.
            QVERIFY2(w->height() == w->heightForWidth(w->width()), qPrintable(QString::number(shown)));
        }
        // No single stop shows all cards, so the two flags gather over the whole scroll whether a
        // long name and a long item ever came up.
        for (DailyPaymentCard* card : sheet->cards()) {
            longNameSeen =
                longNameSeen || card->findChild<QLabel*>(QStringLiteral("cardName"))->text() == longName;
            longItemSeen =
                longItemSeen || card->findChild<QLabel*>(QStringLiteral("itemText"))->text() == longItem;
        }
        // Counts all card widgets below the sheet, including those that cards() might leave out. A
        // column that built one for each payment would reach 300 and fail at 40.
        QVERIFY2(sheet->findChildren<DailyPaymentCard*>().size() < 40,
                 qPrintable(QString::number(sheet->findChildren<DailyPaymentCard*>().size())));
    }
    // Without these two checks the height test could pass without ever having measured a long
    // text.
    QVERIFY(longNameSeen);
    QVERIFY(longItemSeen);
    // The total is part of the column, so its label need not exist until the last row is scrolled
    // into view.
    rows->scrollToRow(rows->rowCount() - 1);
    QTRY_VERIFY(sheet->findChild<QLabel*>(QStringLiteral("dayTotal")));
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("dayTotal"))->text(), QStringLiteral("300,000"));
    QTest::qWait(300);
    test::shoot(&s.window.top, QStringLiteral("daily-payments-long-day-end"));
}

// A day of thousands of payments is shaped for the column over several turns of the event loop:
// when its load ends what the column showed stays, and a few turns later every row is listed.
void DailyListsScreensTest::aLongDayIsShapedOverSeveralTurns()
{
    Store s;
    const test::DiagCapture quiet; // a line for every payment
    const QString fridge = s.contract(QStringLiteral("ثلاجة"), QStringLiteral("2025-06-01"), 750000);
    constexpr int kPayments = 4000;
    // One recursive statement writes all 4,000 rows, counting i from 1 up to the limit, instead of
    // thousands of single inserts. The count fills %1 first; the three ids then go in together
    // through one arg call, so a percent sign inside one of them is not taken for another
    // placeholder.
    test::must(
        s.store.db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                       "WHERE i < %1) INSERT INTO payments (user_id, installment_id, "
                                       "customer_id, amount_paid, payment_date) SELECT '%2', '%3', '%4', "
                                       "1000, '2025-07-15' FROM n")
                            .arg(kPayments)
                            .arg(s.merchant.id, fridge, s.customer)),
        "a long day's payments");
    showDailyPaymentsSheet(s.window.home, s.fx.context);
    QTRY_VERIFY(s.find<DailyPaymentsSheet>());
    DailyPaymentsSheet* sheet = s.find<DailyPaymentsSheet>();
    ui::VirtualColumn* rows = sheet->rowsView();
    // -1 means the end of the load has not been seen yet, which keeps it apart from a real count
    // of 0.
    int rowsWhenLoaded = -1;
    // Records the row count the first time the state is no longer loading and ignores all later
    // changes, so the value isn't overwritten once the rows have been shaped.
    const auto noteLoadEnd = [&] {
        if (!sheet->state().isLoading() && rowsWhenLoaded < 0)
            rowsWhenLoaded = rows->rowCount();
    };
    // Qt calls slots in the order they were connected. If the sheet listed all rows directly in a
    // slot connected earlier, the count taken here would already be 8,002 and the check below
    // would fail.
    connect(&sheet->state(), &receipts::DailyListState::changed, sheet, noteLoadEnd);
    // On a slow machine the load may have ended while the sheet was opening.
    noteLoadEnd();
    // Two rows for each of 4,000 payments plus two make 8,002. The 30 seconds replace the default
    // of five, since the shaping takes many turns.
    QTRY_COMPARE_WITH_TIMEOUT(rows->rowCount(), 2 * kPayments + 2, 30000);
    // The placeholders, or nothing yet when the load ended before the sheet was first laid out.
    QVERIFY2(rowsWhenLoaded == 6 || rowsWhenLoaded == 0, qPrintable(QString::number(rowsWhenLoaded)));
    QCOMPARE(sheet->shownTotal(), QStringLiteral("4,000,000"));
    QVERIFY(!sheet->cards().isEmpty());
}

namespace {

// A signed-in merchant "m1" with one customer "k1", plus the list row that a card would hand to
// the message and call actions. The window is declared after the context and so is destroyed
// before it.
struct Scripted
{
    test::FakeContext fx;
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    // The phone is written here with a country code, spaces and a dash, while the backend's copy
    // is a local number. The call takes its number from this row and the message from the backend,
    // so the two spellings show which source was used.
    RowMap row{
        {"id", QStringLiteral("c1")},
        {"item_type", QStringLiteral("ثلاجة")},
        {"remaining_amount", 300000},
        {"monthly_payment", 50000},
        {"due_date", QStringLiteral("2025-07-15")},
        {"customers", QVariant::fromValue(RowMap{{"id", QStringLiteral("k1")},
                                                 {"cust_name", QStringLiteral("سارة محمود")},
                                                 {"cust_phone", QStringLiteral("+964 770-123 4567")}})}};

    // The argument sets only the phone stored in the backend; the row above keeps its own number
    // whatever is passed.
    explicit Scripted(const QString& phone = QStringLiteral("07701234567"))
    {
        // Links go to the fake, which lists what was opened and whose accept flag decides whether
        // opening succeeds.
        fx.context.links = &fx.links;
        QVERIFY(fx.prefs.setText(QStringLiteral("UserID"), QStringLiteral("m1")).ok());
        fx.backend.tables[QStringLiteral("customers")] = {RowMap{{"id", QStringLiteral("k1")},
                                                                 {"user_id", QStringLiteral("m1")},
                                                                 {"cust_name", QStringLiteral("سارة محمود")},
                                                                 {"cust_phone", phone}}};
    }
    template <typename T> T* find() const
    {
        for (T* w : window.top.findChildren<T*>())
            if (!ui::isInClosedOverlay(w))
                return w;
        return nullptr;
    }
};

} // namespace

// Goes through the action three times: refused, confirmed, and confirmed while the link cannot be
// opened. The row and the backend stay the same, so only the answer and the accept flag make the
// difference.
void DailyListsScreensTest::dueMessageActionConfirmsThenOpensTheChat()
{
    Scripted s;
    s.fx.links.opened.clear();
    // "No": nothing is read and nothing opens.
    sendDueMessageAction(s.window.home, s.fx.context, s.row);
    QTRY_VERIFY(s.find<DueMessageConfirmDialog>());
    // The name in the question comes from the row, as the customers table has not been read at
    // this point; the check after "No" proves that.
    QCOMPARE(s.find<DueMessageConfirmDialog>()->question(),
             QStringLiteral("هل تريد إرسال رسالة استحقاق إلى سارة محمود؟"));
    QTest::qWait(250);
    test::shoot(&s.window.top, QStringLiteral("due-message-confirm"));
    QTest::mouseClick(s.find<DueMessageConfirmDialog>()->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!s.find<DueMessageConfirmDialog>());
    QVERIFY(s.fx.backend.queriesOn(QStringLiteral("customers")).isEmpty());

    sendDueMessageAction(s.window.home, s.fx.context, s.row);
    QTRY_VERIFY(s.find<DueMessageConfirmDialog>());
    QTest::mouseClick(s.find<DueMessageConfirmDialog>()->yesButton(), Qt::LeftButton);
    QTRY_COMPARE(s.fx.links.opened.size(), 1);
    const QUrl link = s.fx.links.opened.first();
    // The stored 07701234567 loses its leading 0 and gains 964, which gives 9647701234567 without
    // a plus sign.
    QCOMPARE(link.path(), QStringLiteral("/9647701234567"));
    // Fully decoded, the Arabic greeting and the line break can be compared as plain text instead
    // of percent codes.
    QVERIFY(QUrlQuery(link)
                .queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)
                .startsWith(QStringLiteral("أهلاً بالعميل المحترم: سارة محمود\n")));
    QTRY_COMPARE(snackText(s.window), QStringLiteral("تم إرسال رسالة إلى سارة محمود"));
    QCOMPARE(s.window.host->currentSnackBar()->options().durationSeconds, 4.0);

    // WhatsApp cannot be opened: said, and no "sent" snack.
    s.fx.links.accept = false;
    // Takes down the "sent" snack of the run before, so the text read next belongs to this
    // attempt.
    s.window.host->hideSnackBar();
    sendDueMessageAction(s.window.home, s.fx.context, s.row);
    QTRY_VERIFY(s.find<DueMessageConfirmDialog>());
    QTest::mouseClick(s.find<DueMessageConfirmDialog>()->yesButton(), Qt::LeftButton);
    QTRY_COMPARE(snackText(s.window), QStringLiteral("حدث خطأ أثناء فتح واتساب"));
}

void DailyListsScreensTest::dueMessageWithoutPhoneOrWithAFailedRead()
{
    Scripted s(QString{});
    // Calls the sending step directly, without the confirmation. It returns false when nothing was
    // sent, and the number in the row must not be used in place of the one absent from the
    // backend.
    QVERIFY(!test::run(sendDueMessage(s.window.home, s.fx.context, s.row)));
    QTRY_VERIFY(s.find<NoPhoneDialog>());
    QVERIFY(s.fx.links.opened.isEmpty());
    QTest::qWait(800);
    test::shoot(&s.window.top, QStringLiteral("no-phone-dialog"));
    // A tap beside it does not close it; its button does.
    QTest::mouseClick(&s.window.top, Qt::LeftButton, {}, QPoint(5, 5));
    // Gives a wrong close time to take effect; checked at once, the dialog might still be there in
    // either case.
    QTest::qWait(100);
    QVERIFY(s.find<NoPhoneDialog>());
    QTest::mouseClick(s.find<NoPhoneDialog>()->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!s.find<NoPhoneDialog>());

    // With a phone in place the next attempt gets past the phone check and on to the read that is
    // made to fail.
    s.fx.backend.tables[QStringLiteral("customers")].first().insert(QStringLiteral("cust_phone"),
                                                                    QStringLiteral("07701234567"));
    s.fx.backend.failNext.insert(QStringLiteral("WhatsappMesseges:select"),
                                 Error::of(QLatin1String("network"), QStringLiteral("connection reset")));
    // The run returns after the sending has ended, so the snack and the links can be checked
    // without polling.
    QVERIFY(!test::run(sendDueMessage(s.window.home, s.fx.context, s.row)));
    QVERIFY(snackText(s.window).contains(QStringLiteral("تعذر قراءة بيانات الرسالة")));
    QVERIFY(s.fx.links.opened.isEmpty());
}

void DailyListsScreensTest::callCustomer()
{
    Scripted s;
    // Needs the namespace, because the test's own slot has the same name and would be found first.
    test::run(home::callCustomer(s.window.home, s.fx.context, s.row));
    QCOMPARE(s.fx.links.opened.size(), 1);
    // The spaces and the dash of "+964 770-123 4567" are dropped and the plus sign stays, unlike
    // in the chat link.
    QCOMPARE(s.fx.links.opened.first().toString(), QStringLiteral("tel:+9647701234567"));

    // A copy of the row whose customer has only an id. The backend still holds a number for "k1",
    // yet the call must report that there is none, and the count of opened links stays at 1.
    RowMap noPhone = s.row;
    noPhone.insert(QStringLiteral("customers"), QVariant::fromValue(RowMap{{"id", QStringLiteral("k1")}}));
    test::run(home::callCustomer(s.window.home, s.fx.context, noPhone));
    QCOMPARE(snackText(s.window), QStringLiteral("لا يوجد رقم هاتف لهذا العميل"));
    QCOMPARE(s.fx.links.opened.size(), 1);

    // The row has a valid number again, so this message can only come from the refused link and
    // differs from the one for an absent number.
    s.fx.links.accept = false;
    test::run(home::callCustomer(s.window.home, s.fx.context, s.row));
    QCOMPARE(snackText(s.window), QStringLiteral("تعذر إجراء الاتصال"));
}

// Supplies main with an application object. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(DailyListsScreensTest)
#include "DailyListsScreensTest.moc"
