// The detailed list of contracts on screen: 100,000 contracts cost a screenful of cards, a card
// opened in the middle of the list keeps its own height, the card shows its row, the summary and
// the empty state, the first page of cards shown while the rest arrives, and the delete of a
// contract with money left stops before any dialog. Over a
// real store: the view lists what the window's state shows (open contracts, their sums), waits
// before its first load, follows a contract added elsewhere, and its eye hides the sums for the
// next opening too.
#include "installments/InvoicesDetailedView.h"

#include "common/PreferenceKeys.h"
#include "installments/InstallmentCard.h"
#include "installments/InstallmentDeleteConfirmDialog.h"
#include "installments/InstallmentDetailsPanel.h"
#include "installments/InstallmentSearchKeys.h"
#include "installments/InstallmentStatusChip.h"
#include "installments/InstallmentTypeChip.h"
#include "installments/InstallmentsFilterCard.h"
#include "installments/InstallmentsSummaryBar.h"
#include "installments/InstallmentsWindowState.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/Animations.h"
#include "ui/Overlays.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

using namespace velto;
using namespace velto::installments;

namespace {

RowMap contract(int i, const QVariant& remaining = 250000)
{
    return RowMap{
        {"id", QStringLiteral("c%1").arg(i)},
        {"item_type", QStringLiteral("ثلاجة سامسونج")},
        {"notes", i % 2 ? QStringLiteral("يدفع بداية كل شهر عند استلام الراتب") : QString()},
        {"sale_price", 600000},
        {"interest_rate", 25},
        {"total_with_interest", 750000},
        {"monthly_payment", 125000},
        {"remaining_amount", remaining},
        {"start_date", QStringLiteral("2025-06-01")},
        {"due_date", QStringLiteral("2025-07-%1").arg(10 + i % 10)},
        {"installment_type", i % 3 ? QStringLiteral("monthly") : QStringLiteral(" Weekly ")},
        {"customers", QVariant::fromValue(RowMap{{"cust_name", QStringLiteral("علي حسن %1").arg(i)}})},
        {"groups", QVariant::fromValue(RowMap{{"group_name", QStringLiteral("سوق الشورجة")}})}};
}

RowList contracts(int count)
{
    RowList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(contract(i));
    return rows;
}

struct Fixture
{
    test::FakeContext fx;
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    InvoicesDetailedView* view = new InvoicesDetailedView(fx.context);

    Fixture()
    {
        window.navigator->push(view);
        // The entrance (the filter card and the list sliding in) is over.
        QTest::qWait(900);
    }
    QString snackText() const
    {
        ui::SnackBar* bar = window.host->currentSnackBar();
        return bar ? bar->text() : QString();
    }
};

const QString kPhone = QStringLiteral("7701234567");
const QString kPassword = QStringLiteral("Secret-123");

// A signed-in merchant on an embedded store, and the view opened over it on demand.
struct StoreWindow
{
    test::StoreFixture store;
    QString uid;
    QString ali;
    std::unique_ptr<test::FakeContext> fx;
    std::unique_ptr<test::TestWindow> window;
    InvoicesDetailedView* view = nullptr;

    StoreWindow()
    {
        uid = store.addMerchant(kPhone, kPassword);
        if (!store.signIn(kPhone, kPassword))
            qFatal("the merchant did not sign in");
        test::must(store.prefs.setText(QStringLiteral("UserID"), uid), "store the merchant");
        fx = std::make_unique<test::FakeContext>(store.client(), store.prefs, store.clock);
        ali = test::addCustomer(store.client(), uid, QStringLiteral("علي حسن"));
    }
    QString addContract(double remaining, const QString& due, double monthly = 100000,
                        const QString& customer = {})
    {
        return test::insertReturningId(store.client(), QStringLiteral("installments"),
                                       RowMap{{"customer_id", customer.isEmpty() ? ali : customer},
                                              {"item_type", QStringLiteral("ثلاجة")},
                                              {"sale_price", 800000},
                                              {"total_with_interest", 1000000},
                                              {"monthly_payment", monthly},
                                              {"remaining_amount", remaining},
                                              {"start_date", QStringLiteral("2025-06-01")},
                                              {"due_date", due},
                                              {"installment_type", QStringLiteral("monthly")},
                                              {"user_id", uid}});
    }
    void open()
    {
        window = std::make_unique<test::TestWindow>(test::TestWindowOptions{.homePage = true});
        view = new InvoicesDetailedView(fx->context);
        window->navigator->push(view);
    }
    // Closes the window with its view (and the view's state and channels).
    void close()
    {
        window.reset();
        view = nullptr;
    }
};

} // namespace

class InvoicesDetailedViewTest : public QObject
{
    Q_OBJECT
private slots:
    void aHundredThousandContractsCostAScreenful()
    {
        Fixture f;
        f.view->showContracts(contracts(100000), 100000 * 250000.0, 100000 * 125000.0);
        QTRY_COMPARE(f.view->currentBody(), f.view->listView());
        ui::VirtualColumn* list = f.view->list();
        QTRY_VERIFY(list->widgetFor(0));
        const int perScreen = list->viewport()->height() / list->rowHeight() + 2;
        QVERIFY2(list->widgetCount() <= perScreen + 1, qPrintable(QString::number(list->widgetCount())));

        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTRY_VERIFY(f.view->cardAt(99999));
        QCOMPARE(f.view->cardAt(99999)->nameText(), QStringLiteral("علي حسن 99999"));
        QVERIFY(list->widgetCount() <= perScreen + 1);
        QCOMPARE(f.view->summaryBar()->valueTexts(),
                 (QStringList{QStringLiteral("25,000,000,000 د.ع"), QStringLiteral("100,000"),
                              QStringLiteral("12,500,000,000 د.ع")}));
    }

    // The first load shows its first page of cards while the rest is read, with the loading note
    // under them and no sums yet; once every page is in, the note goes and the sums are the whole's.
    void theFirstPageShowsWhileTheRestArrives()
    {
        test::FakeContext fx;
        const QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), kPassword);
        const QDateTime newest(QDate(2025, 7, 1), QTime(12, 0));
        RowList& table = fx.backend.tables[QStringLiteral("installments")];
        for (int i = 0; i < 1500; ++i) {
            RowMap row = contract(i, i < 1000 ? 250000 : 100000);
            row.insert(QStringLiteral("user_id"), uid);
            row.insert(QStringLiteral("created_at"), newest.addSecs(-i).toString(Qt::ISODate));
            row.insert(QStringLiteral("notes"), QStringLiteral("يدفع بداية كل شهر"));
            table.append(row);
        }
        test::TestWindow window{test::TestWindowOptions{.homePage = true}};
        auto* view = new InvoicesDetailedView(fx.context);
        // The fake backend brings no customer: the cards are searched by their notes.
        view->state()->setSearchKey(kSearchByNotes);
        struct Arrival
        {
            QWidget* body;
            bool noted;
            int cards;
            QStringList sums;
        };
        QList<Arrival> arrivals;
        connect(view->state(), &InstallmentsWindowState::changed, this, [&] {
            if (view->state()->pagesArriving()) {
                arrivals.append(Arrival{view->currentBody(), !view->arrivingNote()->isHidden(),
                                        view->list()->rowCount(), view->summaryBar()->valueTexts()});
                test::shoot(&window.top, QStringLiteral("installments-first-page"));
            }
        });
        window.navigator->push(view);
        QTRY_VERIFY(!view->state()->isLoading() && view->state()->installmentRows().size() == 1500);
        QCOMPARE(arrivals.size(), 1);
        QCOMPARE(arrivals.first().body, view->listView());
        QVERIFY(arrivals.first().noted);
        QCOMPARE(arrivals.first().cards, 1000);
        QCOMPARE(arrivals.first().sums, QStringList(3, QStringLiteral("…")));
        QCOMPARE(view->currentBody(), view->listView());
        QVERIFY(view->arrivingNote()->isHidden());
        QCOMPARE(view->list()->rowCount(), 1500);
        QCOMPARE(view->summaryBar()->valueTexts(),
                 (QStringList{QStringLiteral("300,000,000 د.ع"), QStringLiteral("1,500"),
                              QStringLiteral("187,500,000 د.ع")}));
    }

    // The window's first cards come in one after another: a lower card is still fainter than
    // the one above it, and all are drawn plainly once in; a list filled again shows at once.
    void firstCardsFadeInOneAfterAnother()
    {
        Fixture f;
        f.view->showContracts(contracts(20), 0, 0);
        auto* clock = f.view->findChild<QVariantAnimation*>(QStringLiteral("rowEntranceClock"));
        QVERIFY(clock);
        QTRY_VERIFY(f.view->cardAt(0) && f.view->cardAt(1));
        // Held at 120 ms: the first card is part way in, the second has barely started.
        clock->pause();
        clock->setCurrentTime(120);
        const auto opacity = [&f](int row) {
            auto* effect = qobject_cast<ui::TransformEffect*>(f.view->cardAt(row)->graphicsEffect());
            return effect ? effect->opacity() : 1.0;
        };
        QVERIFY2(opacity(0) > 0 && opacity(0) < 1, qPrintable(QString::number(opacity(0))));
        QVERIFY2(opacity(1) < opacity(0),
                 qPrintable(QStringLiteral("%1 %2").arg(opacity(1)).arg(opacity(0))));
        clock->resume();
        QTRY_VERIFY(!f.view->cardAt(1)->graphicsEffect());
        QVERIFY(!f.view->cardAt(0)->graphicsEffect());
        f.view->showContracts(contracts(20), 0, 0);
        QTest::qWait(20);
        QVERIFY(!f.view->cardAt(0)->graphicsEffect());
    }

    // An opened card deep in the list grows to show its panel, pushes the rows under it down and
    // stays open when the list is filled anew; the rows above it keep their place.
    void anOpenedCardKeepsItsOwnHeight()
    {
        Fixture f;
        f.view->showContracts(contracts(5000), 0, 0);
        ui::VirtualColumn* list = f.view->list();
        QTRY_VERIFY(list->widgetFor(0));
        list->scrollToRow(2001);
        QTRY_VERIFY(f.view->cardAt(2001));
        InstallmentCard* card = f.view->cardAt(2001);
        const int closed = card->height();
        const int below = f.view->cardAt(2002) ? f.view->cardAt(2002)->y() : -1;
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 20));
        QTRY_VERIFY(f.view->isExpanded(QStringLiteral("c2001")));
        QTRY_VERIFY(f.view->cardAt(2001) && f.view->cardAt(2001)->isExpanded());
        card = f.view->cardAt(2001);
        QVERIFY(card->height() > closed);
        QCOMPARE(card->expandText(), QStringLiteral("إخفاء التفاصيل"));
        QVERIFY(card->detailsPanel()->hasNotesColumn());
        if (below >= 0 && f.view->cardAt(2002))
            QVERIFY(f.view->cardAt(2002)->y() > below);
        list->scrollToRow(2001); // the opened panel in view for the picture
        QTest::qWait(50);
        test::shoot(&f.window.top, QStringLiteral("installments-detailed-opened"));

        f.view->showContracts(contracts(5000), 0, 0);
        list->scrollToRow(2001);
        QTRY_VERIFY(f.view->cardAt(2001));
        QVERIFY(f.view->cardAt(2001)->isExpanded());
        QVERIFY(!f.view->cardAt(2000) || !f.view->cardAt(2000)->isExpanded());
        QVERIFY(f.view->cardAt(2001)->height() > closed);
    }

    void theCardShowsItsRow()
    {
        Fixture f;
        RowList rows{contract(0), contract(1, 0)};
        rows[1].insert(QStringLiteral("customers"), QVariant());
        f.view->showContracts(rows, 250000, 250000);
        QTRY_VERIFY(f.view->cardAt(1));
        InstallmentCard* open = f.view->cardAt(0);
        QCOMPARE(open->typeChip()->text(), QStringLiteral("أسبوعي"));
        QCOMPARE(open->typeChip()->colour(), ui::Theme::primary);
        QCOMPARE(open->statusChip()->text(), QStringLiteral("متأخر 5 يوم"));
        QCOMPARE(open->statusChip()->colour(), QColor(0xCF, 0x27, 0x4F));
        QCOMPARE(open->amountTexts(),
                 (QStringList{QStringLiteral("750,000 د.ع"), QStringLiteral("250,000 د.ع"),
                              QStringLiteral("125,000 د.ع")}));
        QCOMPARE(open->expandText(), QStringLiteral("عرض التفاصيل"));
        QVERIFY(open->detailsPanel()->isHidden());
        InstallmentCard* done = f.view->cardAt(1);
        QCOMPARE(done->nameText(), QStringLiteral("غير معروف"));
        QCOMPARE(done->statusChip()->text(), QStringLiteral("مكتمل"));
        QCOMPARE(done->statusChip()->colour(), QColor(0x2E, 0x7D, 0x32));
        QCOMPARE(done->typeChip()->colour(), QColor(0x3F, 0x51, 0xB5));
        for (QPushButton* b : {open->receiveButton(), open->detailsButton(), open->deleteButton()})
            QCOMPARE(b->toolTip(), b->text());
        test::shoot(&f.window.top, QStringLiteral("installments-detailed-list"));
    }

    // Only finished contracts: after the first load's wait the list is empty, with no summary bar.
    void noContractsShowTheEmptyStateWithoutSummary()
    {
        StoreWindow w;
        w.addContract(0, QStringLiteral("2025-07-01"));
        w.open();
        QCOMPARE(w.view->currentBody(), w.view->loadingView());
        QTest::qWait(InstallmentsWindowState::FirstLoadDelayMs / 2);
        QVERIFY(w.view->state()->installmentRows().isEmpty());
        QTRY_COMPARE(w.view->currentBody(), w.view->emptyView());
        QCOMPARE(w.view->state()->installmentRows().size(), 1);
        QVERIFY(!w.view->summaryBar()->isVisibleTo(w.view));
        QTest::qWait(900); // the entrance is over
        test::shoot(&w.window->top, QStringLiteral("installments-detailed-empty"));
    }

    // The list holds the open contracts of the store with their sums; a contract added elsewhere
    // reaches it through the change channel, the list showing the loading figure meanwhile.
    void theListFollowsTheStore()
    {
        StoreWindow w;
        w.addContract(250000, QStringLiteral("2025-07-10"), 125000);
        w.addContract(0, QStringLiteral("2025-07-01"));
        w.addContract(400000, QStringLiteral("2025-08-01"), 50000);
        w.open();
        QTRY_COMPARE(w.view->currentBody(), w.view->listView());
        QCOMPARE(w.view->list()->rowCount(), 2);
        QTRY_VERIFY(w.view->cardAt(1));
        QCOMPARE(w.view->cardAt(0)->nameText(), QStringLiteral("علي حسن"));
        QCOMPARE(
            w.view->summaryBar()->valueTexts(),
            (QStringList{QStringLiteral("650,000 د.ع"), QStringLiteral("2"), QStringLiteral("175,000 د.ع")}));

        // Each drawing of the state is counted: the reload shows the loading figure, then the list.
        QList<QWidget*> bodies;
        connect(w.view->state(), &InstallmentsWindowState::changed, this,
                [&] { bodies.append(w.view->currentBody()); });
        w.addContract(100000, QStringLiteral("2025-09-01"), 10000);
        QTRY_COMPARE(w.view->list()->rowCount(), 3);
        QVERIFY(bodies.contains(w.view->loadingView()));
        QCOMPARE(w.view->currentBody(), w.view->listView());
        QCOMPARE(
            w.view->summaryBar()->valueTexts(),
            (QStringList{QStringLiteral("750,000 د.ع"), QStringLiteral("3"), QStringLiteral("185,000 د.ع")}));

        // A filter code draws again from the state: the finished contract alone under its code.
        w.view->state()->chooseFilter(filtercode::Finished);
        QTRY_COMPARE(w.view->list()->rowCount(), 1);
        QTRY_VERIFY(w.view->cardAt(0));
        QCOMPARE(w.view->cardAt(0)->statusChip()->text(), QStringLiteral("مكتمل"));
    }

    // The filter card stands over the same state: typing a name narrows the list and its sums
    // without a load.
    void theFilterCardNarrowsTheList()
    {
        StoreWindow w;
        w.addContract(250000, QStringLiteral("2025-07-10"), 125000);
        const QString sara = test::addCustomer(w.store.client(), w.uid, QStringLiteral("سارة كريم"));
        w.addContract(400000, QStringLiteral("2025-08-01"), 50000, sara);
        w.open();
        QTRY_COMPARE(w.view->list()->rowCount(), 2);
        QVERIFY(w.view->filterCard()->isVisibleTo(w.view));
        test::typeText(w.view->filterCard()->searchField(), QStringLiteral("سارة"));
        QTRY_COMPARE(w.view->list()->rowCount(), 1);
        QVERIFY(!w.view->state()->isLoading());
        QTRY_VERIFY(w.view->cardAt(0));
        QCOMPARE(w.view->cardAt(0)->nameText(), QStringLiteral("سارة كريم"));
        QCOMPARE(
            w.view->summaryBar()->valueTexts(),
            (QStringList{QStringLiteral("400,000 د.ع"), QStringLiteral("1"), QStringLiteral("50,000 د.ع")}));
    }

    // The eye hides the sums, keeps the bar and its eye, and the next opening starts hidden.
    void theEyeHidesTheSumsForTheNextOpeningToo()
    {
        StoreWindow w;
        w.addContract(250000, QStringLiteral("2025-07-10"));
        w.open();
        QTRY_COMPARE(w.view->currentBody(), w.view->listView());
        QVERIFY(w.view->summaryBar()->sumsVisible());
        QTest::qWait(900); // the entrance is over
        w.view->summaryBar()->eyeButton()->click();
        QTRY_VERIFY(!w.view->summaryBar()->sumsVisible());
        QPushButton* eye = w.view->summaryBar()->eyeButton();
        QVERIFY(eye->isVisibleTo(w.view));
        // Alone on the bar it stays at the start of the line (the right).
        QTRY_VERIFY2(eye->geometry().right() > w.view->summaryBar()->width() - 60,
                     qPrintable(QString::number(eye->geometry().right())));
        QCOMPARE(w.store.prefs.flag(prefkey::showSummary, true), false);
        QTest::qWait(400); // the bar's size change is over
        test::shoot(&w.window->top, QStringLiteral("installments-detailed-summary-hidden"));

        w.close();
        w.open();
        QTRY_COMPARE(w.view->currentBody(), w.view->listView());
        QVERIFY(!w.view->summaryBar()->sumsVisible());
        w.view->summaryBar()->eyeButton()->click();
        QTRY_VERIFY(w.view->summaryBar()->sumsVisible());
        QCOMPARE(w.store.prefs.flag(prefkey::showSummary, false), true);
    }

    // Money left refuses before any dialog; a finished contract asks, and "إلغاء" deletes nothing.
    void deleteAsksOnlyForAFinishedContract()
    {
        Fixture f;
        f.view->showContracts(RowList{contract(0, 1), contract(1, QStringLiteral("0"))}, 1, 0);
        QTRY_VERIFY(f.view->cardAt(1));
        f.view->cardAt(0)->deleteButton()->click();
        QTRY_COMPARE(f.snackText(), QStringLiteral("❌ لا يمكن حذف هذا القسط لأنه يحتوي على مبلغ متبقي."));
        QCOMPARE(f.window.host->modalCount(), 0);

        f.view->cardAt(1)->deleteButton()->click();
        QTRY_COMPARE(f.window.host->modalCount(), 1);
        auto* dialog = f.window.top.findChild<InstallmentDeleteConfirmDialog*>();
        QVERIFY(dialog);
        QCOMPARE(
            dialog->bodyText(),
            QStringLiteral("اسم العميل: علي حسن 1\nنوع الصنف: ثلاجة سامسونج\n"
                           "هل أنت متأكد من رغبتك في حذف هذا القسط؟\nسيتم حذف جميع الدفعات المرتبطة به."));
        QTest::qWait(400); // the dialog's opening
        test::shoot(&f.window.top, QStringLiteral("installments-detailed-delete"));
        dialog->cancelButton()->click();
        QTRY_COMPARE(f.window.host->modalCount(), 0);
        QCOMPARE(f.snackText(), QStringLiteral("❌ لا يمكن حذف هذا القسط لأنه يحتوي على مبلغ متبقي."));
    }
};

QTEST_MAIN(InvoicesDetailedViewTest)
#include "InvoicesDetailedViewTest.moc"
