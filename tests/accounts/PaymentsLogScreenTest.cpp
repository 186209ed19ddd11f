// The payments tab on screen over the embedded store: its cards, sums and empty state, the
// period sheet, a refund behind the password, the invoices dialog with its preview.
#include "accounts/PaymentsLogScreen.h"

#include "accounts/CustomerInvoicesDialog.h"
#include "accounts/PaymentCard.h"
#include "accounts/PaymentDeleteDialog.h"
#include "accounts/PaymentsFilterBar.h"
#include "accounts/PaymentsFilterSheet.h"
#include "accounts/PaymentsLogState.h"
#include "accounts/StatementPreviewScreen.h"
#include "common/views/PasswordConfirmDialog.h"
#include "common/views/ProgressRing.h"
#include "delegates/DelegatePaymentsReportScreen.h"
#include "installments/InstallmentsSummaryBar.h"
#include "installments/SearchPeriodSheet.h"
#include "support/FakeContext.h"
#include "support/MerchantStore.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/VirtualColumn.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace velto;
using namespace velto::accounts;

namespace {

// Drives the payments screen with clicks and typed keys against a real embedded store, then checks
// widgets, state and stored rows. Each test builds its own StoreLog, which seeds one customer, one
// contract and four payments, and must call open() before it touches the screen. Dialogs and
// sheets are then looked for under the top window, since they appear some time after the click
// that asks for them. Waiting checks therefore come before plain ones, and a screenshot is taken
// at each main view. The password below is what the delete gate has to accept.
const QString kPassword = QStringLiteral("Secret-123");

// The seeded merchant together with the window that shows the log. The members here are destroyed
// before the base, so the window goes while the context that the screen was built on still exists.
struct StoreLog : test::MerchantStore
{
    // The base is built first, so the merchant's id is already there to copy.
    QString uid = merchant.id;
    QString ali;
    QString contract;
    std::unique_ptr<test::TestWindow> window;
    // Null until open() has run, and not deleted by this struct.
    PaymentsLogScreen* screen = nullptr;

    StoreLog()
    {
        // Fixes today at 2025-07-15, the day on which three of the payments below fall. With
        // another date the opening view and its sums would differ.
        store.clock.set(QDateTime(QDate(2025, 7, 15), QTime(10, 0)));
        ali = test::insertReturningId(store.client(), QStringLiteral("customers"),
                                      RowMap{{"user_id", uid},
                                             {"cust_name", QStringLiteral("علي حسن الربيعي")},
                                             {"cust_phone", QStringLiteral("07701234567")}});
        const QString group = test::addGroup(store.client(), uid, QStringLiteral("سوق الشورجة"));
        // The prices set the split of each payment: 200,000 of the 1,200,000 selling price is
        // profit, one sixth. The remaining 900,000 is written as it stands and not worked out from
        // the payments below, and the refund test counts on it being above zero.
        contract = test::insertReturningId(store.client(), QStringLiteral("installments"),
                                           RowMap{{"customer_id", ali},
                                                  {"item_type", QStringLiteral("ثلاجة سامسونج")},
                                                  {"sponsor_name", QStringLiteral("حسين كاظم")},
                                                  {"sale_price", 1000000},
                                                  {"total_with_interest", 1200000},
                                                  {"interest_rate", 20},
                                                  {"monthly_payment", 100000},
                                                  {"remaining_amount", 900000},
                                                  {"start_date", QStringLiteral("2025-06-01")},
                                                  {"due_date", QStringLiteral("2025-08-01")},
                                                  {"installment_type", QStringLiteral("monthly")},
                                                  {"group_id", group},
                                                  {"user_id", uid}});
        // Payments 0 to 2 fall today and payment 3 a month earlier, so today's view has 3 rows and
        // the view of all periods 4. Only the first has a note; the others store null.
        for (int i = 0; i < 4; ++i)
            test::insertReturningId(
                store.client(), QStringLiteral("payments"),
                RowMap{{"installment_id", contract},
                       {"customer_id", ali},
                       {"group_id", group},
                       {"amount_paid", 300000},
                       {"payment_date", i < 3 ? QStringLiteral("2025-07-15") : QStringLiteral("2025-06-15")},
                       {"notes", i == 0 ? QVariant(QStringLiteral("دفعة نقدية")) : QVariant()},
                       {"user_id", uid}});
    }
    void open()
    {
        window = std::make_unique<test::TestWindow>(test::TestWindowOptions{.homePage = true});
        screen = new PaymentsLogScreen(fx.context);
        window->navigator->push(screen);
        // The first load ends on the event loop, so the rows can be counted only after this wait.
        QTRY_VERIFY(!screen->state()->isLoading());
        // The entrance has moved the bar and the list into place and left them drawn plainly.
        QVERIFY(screen->filterArea()->graphicsEffect() && screen->logArea()->graphicsEffect());
        // The effects are present when loading ends and gone once the entrance is over. Waiting
        // for that lets the tests measure and photograph widgets at rest.
        QTRY_VERIFY(!screen->filterArea()->graphicsEffect() && !screen->logArea()->graphicsEffect());
    }
};

// Sends a press and a release for each character straight to the widget. The key code stays
// unknown and the event's text carries the character, so Arabic letters arrive unchanged.
void typeText(QWidget* target, const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

} // namespace

class PaymentsLogScreenTest : public QObject
{
    Q_OBJECT
private slots:
    // Today's three payments as cards with the sums under them; an opened card tells its split.
    void cardsAndSums()
    {
        StoreLog log;
        log.open();
        QCOMPARE(log.screen->currentBody(), log.screen->listView());
        // The June payment is left out because the log opens on today's period.
        QCOMPARE(log.screen->list()->rowCount(), 3);
        QCOMPARE(log.screen->countLine()->text(), QStringLiteral(" عدد الأقساط المستلمة: 3"));
        // Received, profit and capital, in that order: 3 × 300,000 = 900,000, of which one sixth,
        // 150,000, is profit and the other 750,000 is capital.
        QCOMPARE(log.screen->summaryBar()->valueTexts(),
                 (QStringList{QStringLiteral("900,000 د.ع"), QStringLiteral("150,000 د.ع"),
                              QStringLiteral("750,000 د.ع")}));
        test::shoot(log.screen, QStringLiteral("payments-log"));
        // The actions keep their whole labels, in a wide window and in a narrow one.
        for (const int width : {1600, 900}) {
            log.window->top.resize(width, 1000);
            // Gives the event loop time to lay the widgets out again before their widths are read.
            QTest::qWait(100);
            for (QPushButton* action :
                 {log.screen->cardAt(0)->printButton(), log.screen->cardAt(0)->deleteButton()})
                QVERIFY2(action->width() >= action->sizeHint().width(), qPrintable(QString::number(width)));
            // Each heading stands over its column of the cards, apart from its neighbours.
            const auto span = [](const QWidget* w) {
                // Headings and card cells have different parents, so their positions can be
                // compared only in global coordinates. The right edge is left plus width, one past
                // the last pixel.
                const int left = w->mapToGlobal(QPoint(0, 0)).x();
                return std::pair{left, left + w->width()};
            };
            const auto* header = log.screen->findChild<QWidget*>(QStringLiteral("paymentsTableHeader"));
            QVERIFY(header);
            const QList<QLabel*> headings = header->findChildren<QLabel*>();
            QCOMPARE(headings.size(), 6);
            const PaymentCard* first = log.screen->cardAt(0);
            QList<std::pair<int, int>> columns;
            // The card's first five direct label children are taken as its columns, in child
            // order, and nested labels are skipped. Adding or moving a direct label in the card
            // shifts this pairing with the headings.
            for (const QLabel* cell : first->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).mid(0, 5))
                columns.append(span(cell));
            // The sixth column holds the two actions and runs from the left edge of delete to the
            // right edge of print, so delete has to stand on the left.
            columns.append({span(first->deleteButton()).first, span(first->printButton()).second});
            for (qsizetype i = 0; i < headings.size(); ++i) {
                const auto [left, right] = span(headings.at(i));
                // A heading may be wider or narrower than its column; only its middle has to fall
                // within the column's edges.
                const int centre = (left + right) / 2;
                const QString where = QStringLiteral("%1 at %2").arg(headings.at(i)->text()).arg(width);
                QVERIFY2(centre >= columns.at(i).first && centre <= columns.at(i).second, qPrintable(where));
                // The columns run from right to left, so each heading must end at or before the
                // left edge of the one before it. Touching edges pass.
                if (i > 0)
                    QVERIFY2(right <= span(headings.at(i - 1)).first, qPrintable(where));
            }
        }
        log.window->top.resize(1600, 1000);
        QTest::qWait(100);

        PaymentCard* card = log.screen->cardAt(0);
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
        // The card is fetched again instead of reusing the pointer from before the click, so the
        // check is on whichever widget stands for row 0 by then.
        QTRY_VERIFY(log.screen->cardAt(0)->isOpen());
        const QStringList details = log.screen->cardAt(0)->detailTexts();
        // Labels and values alternate, so six texts make three pairs. For this payment the profit
        // is 300,000 × 200,000 / 1,200,000 = 50,000, which leaves 250,000 of capital.
        QCOMPARE(details.mid(0, 6),
                 (QStringList{QStringLiteral("ربح الدفعة:"), QStringLiteral("50,000 د.ع"),
                              QStringLiteral("رأس مال الدفعة:"), QStringLiteral("250,000 د.ع"),
                              QStringLiteral("اسم المجموعة:"), QStringLiteral("سوق الشورجة")}));
        // Index 9 is the value of the fifth pair, the sponsor stored on the contract.
        QCOMPARE(details.at(9), QStringLiteral("حسين كاظم"));
        test::shoot(log.screen, QStringLiteral("payments-log-open"));

        // A search that keeps nothing shows the empty state with neither header nor sums.
        typeText(log.screen->filterBar()->searchField(), QStringLiteral("زز"));
        // None of the seeded texts contains the typed letters, so the body changes from the list
        // to the empty view.
        QTRY_COMPARE(log.screen->currentBody(), log.screen->emptyView());
        test::shoot(log.screen, QStringLiteral("payments-log-empty"));
    }

    // The period sheet counts the loaded rows; every day's payments load after its choice.
    void periodSheet()
    {
        StoreLog log;
        log.open();
        log.screen->filterBar()->filterButton()->click();
        PaymentsFilterSheet* sheet = nullptr;
        // The search is repeated until it finds the sheet, and the assignment inside the check
        // leaves the pointer set for the lines below.
        QTRY_VERIFY((sheet = log.window->top.findChild<PaymentsFilterSheet*>()));
        // The count is 3 because only today's rows have been loaded so far.
        QCOMPARE(sheet->entry(period::Today)->accessibleName(), QStringLiteral("عرض تسديدات اليوم فقط (3)"));
        QTest::qWait(400);
        test::shoot(&log.window->top, QStringLiteral("payments-period-sheet"));
        sheet->entry(period::All)->click();
        // The period is awaited before the loading flag, which is also false before the choice
        // takes hold. Checking the flag alone could pass on the old rows.
        QTRY_COMPARE(log.screen->state()->paymentPeriod(), period::All);
        QTRY_VERIFY(!log.screen->state()->isLoading());
        // The three payments of today plus the one of 15 June.
        QCOMPARE(log.screen->list()->rowCount(), 4);

        log.screen->filterBar()->rangeButton()->click();
        QTRY_VERIFY(log.window->top.findChild<installments::SearchPeriodSheet*>());
        QTest::qWait(400);
        test::shoot(&log.window->top, QStringLiteral("payments-range-sheet"));
    }

    // "حذف" asks for the password, then offers both ways; the refund gives the amount back.
    void refundBehindThePassword()
    {
        StoreLog log;
        log.open();
        log.screen->cardAt(0)->deleteButton()->click();
        PasswordConfirmDialog* gate = nullptr;
        // The delete dialog is not looked for until the gate has been found, filled in and
        // confirmed.
        QTRY_VERIFY((gate = log.window->top.findChild<PasswordConfirmDialog*>()));
        typeText(gate->passwordField(), kPassword);
        gate->checkButton()->click();
        PaymentDeleteDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = log.window->top.findChild<PaymentDeleteDialog*>()));
        QTest::qWait(800);
        test::shoot(&log.window->top, QStringLiteral("payments-delete-dialog"));
        // The contract still owes: the bin refuses and writes nothing.
        dialog->trashButton()->click();
        // The dialog closes even when the bin refuses, so its going away does not mean that a
        // payment was removed. The row count that follows tells the two apart.
        QTRY_VERIFY(!log.window->top.findChild<PaymentDeleteDialog*>());
        QCOMPARE(log.screen->list()->rowCount(), 3);

        // The refusal ended the first attempt, so the second starts from the card again and passes
        // the password once more.
        log.screen->cardAt(0)->deleteButton()->click();
        QTRY_VERIFY((gate = log.window->top.findChild<PasswordConfirmDialog*>()));
        typeText(gate->passwordField(), kPassword);
        gate->checkButton()->click();
        QTRY_VERIFY((dialog = log.window->top.findChild<PaymentDeleteDialog*>()));
        // Each way's button carries its ring, hidden while the way is not running.
        QVERIFY(!dialog->refundButton()->findChild<ProgressRing*>()->isVisible());
        QVERIFY(!dialog->trashButton()->findChild<ProgressRing*>()->isVisible());
        dialog->refundButton()->click();
        QTRY_VERIFY(!log.window->top.findChild<PaymentDeleteDialog*>());
        QTRY_COMPARE(log.screen->list()->rowCount(), 2);
        // Reads the contract from the store itself, so the check covers what was written and not
        // just what the screen shows.
        const RowList contract = log.store.rows(test::StoreFixture::from(QStringLiteral("installments"))
                                                    .select(QStringLiteral("remaining_amount"))
                                                    .eq(QStringLiteral("id"), log.contract));
        // 900,000 remaining plus the refunded 300,000 gives 1,200,000. An amount given back by the
        // refused bin as well would have made it more.
        QCOMPARE(contract.first().value(QStringLiteral("remaining_amount")).toDouble(), 1200000.0);
    }

    // "طباعة" opens the invoices dialog; its first action previews the contract's statement.
    void invoicesDialogAndPreview()
    {
        StoreLog log;
        log.open();
        log.screen->cardAt(0)->printButton()->click();
        CustomerInvoicesDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = log.window->top.findChild<CustomerInvoicesDialog*>()));
        QTest::qWait(800);
        test::shoot(&log.window->top, QStringLiteral("payments-invoices-dialog"));
        dialog->sendAllButton()->click();
        // The fake context records opened links, so the test can read the address that was asked
        // for.
        QTRY_COMPARE(log.fx.links.opened.size(), 1);
        // The customer's 07701234567 loses its leading 0 and gains the country code 964.
        QCOMPARE(log.fx.links.opened.first().path(), QStringLiteral("/9647701234567"));
        dialog->printOneButton()->click();
        QVERIFY(dialog->printOneButton()->findChild<ProgressRing*>());
        // Only the pressed action may show progress, so the ring of the other print button stays
        // hidden.
        QVERIFY(!dialog->printAllButton()->findChild<ProgressRing*>()->isVisible());
        StatementPreviewScreen* preview = nullptr;
        QTRY_VERIFY((preview = log.window->top.findChild<StatementPreviewScreen*>()));
        // The pages are counted with a wait, since the preview can be on screen before its
        // statement is laid out.
        QTRY_COMPARE(preview->pageCount(), 1);
        QTest::qWait(300);
        test::shoot(&log.window->top, QStringLiteral("payments-statement-preview"));
        // Changing the paper must still leave this short statement on a single page.
        preview->choosePaper(StatementPreviewScreen::Paper::Letter);
        QTRY_COMPARE(preview->pageCount(), 1);
    }

    // Checks only that the report appears under the top window, not what it lists.
    void delegatesButtonOpensTheDelegatesReport()
    {
        StoreLog log;
        log.open();
        log.screen->delegatesButton()->click();
        QTRY_VERIFY(log.window->top.findChild<delegates::DelegatePaymentsReportScreen*>());
    }
};

// Widgets need a full QApplication, which this macro creates before it runs the slots. The include
// after it brings in the meta-object code for a Q_OBJECT class declared in a source file.
QTEST_MAIN(PaymentsLogScreenTest)
#include "PaymentsLogScreenTest.moc"
