// The simple list of customers on screen over the embedded store: one line per customer with its
// state and colour, the sums over contracts, the empty state, a tap on a customer, and the
// view-type dialog that stores the choice and leaves this view on screen.
#include "installments/InvoicesSimpleView.h"

#include "common/PreferenceKeys.h"
#include "installments/CustomerGroupCard.h"
#include "installments/InstallmentsSummaryBar.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/ViewTypeDialog.h"
#include "installments/ViewTypeOption.h"
#include "installments/account/CustomerInstallmentsScreen.h"
#include "installments/contracts/NewInvoiceForm.h"
#include "support/Await.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/OverlayLayer.h"
#include "ui/Overlays.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QPushButton>
#include <QTest>

using namespace velto;
using namespace velto::installments;

namespace {

const QString kInstallments = QStringLiteral("installments");
const QDate kToday(2025, 7, 15); // the fake clock's day

struct Fixture
{
    test::StoreFixture store;
    const test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    InvoicesSimpleView* view = nullptr;
    QHash<QString, QString> customers;
    int minute = 0;

    Fixture() { test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant"); }

    // A contract of the customer named `name` (none: a contract of no customer), due `dueInDays`
    // from today; each one added is older than the one before.
    void add(const QString& name, int dueInDays, const QVariant& remaining)
    {
        QVariant customer;
        if (!name.isEmpty()) {
            if (!customers.contains(name))
                customers.insert(name, test::addCustomer(store.client(), merchant.id, name));
            customer = customers.value(name);
        }
        const RowMap row{
            {"user_id", merchant.id},
            {"customer_id", customer},
            {"item_type", QStringLiteral("ثلاجة")},
            {"sale_price", 100000},
            {"total_with_interest", 300000},
            {"monthly_payment", 50000},
            {"remaining_amount", remaining},
            {"start_date", QStringLiteral("2025-06-01")},
            {"due_date", kToday.addDays(dueInDays).toString(Qt::ISODate)},
            {"created_at", QStringLiteral("2025-07-01T10:%1:00").arg(59 - minute, 2, 10, QLatin1Char('0'))}};
        ++minute;
        QVERIFY(!test::insertReturningId(store.client(), kInstallments, row).isEmpty());
    }

    void open()
    {
        view = new InvoicesSimpleView(fx.context);
        window.navigator->push(view);
        QTRY_VERIFY(!view->state()->isLoading());
        QTest::qWait(900); // the entrance is over
    }

    QString snackText() const
    {
        ui::SnackBar* bar = window.host->currentSnackBar();
        return bar ? bar->text() : QString();
    }

    ViewTypeDialog* dialog() const
    {
        ui::OverlayLayer* layer = window.host->topLayer();
        return layer ? qobject_cast<ViewTypeDialog*>(layer->content()) : nullptr;
    }
};

} // namespace

class InvoicesSimpleViewTest : public QObject
{
    Q_OBJECT
private slots:
    void oneLinePerCustomerWithItsState()
    {
        Fixture f;
        f.add(QStringLiteral("علي حسن"), -3, 100000);
        f.add(QStringLiteral("سارة محمد"), 0, 40000);
        f.add(QStringLiteral("علي حسن"), -5, 60000);
        f.add(QStringLiteral("منتهي"), -9, 0); // finished: no line, no sum
        f.add(QString(), 2, 7000);             // no customer: no name to search, hidden
        f.add(QStringLiteral("سارة محمد"), 4, 25000);
        f.add(QStringLiteral("كريم"), 9, 30000);
        f.open();

        QCOMPARE(f.view->currentBody(), f.view->listView());
        QCOMPARE(f.view->list()->rowCount(), 3);
        const QList<std::tuple<QString, QString, CustomerStateTone>> expected{
            {QStringLiteral("علي حسن"), QStringLiteral("متأخر 2 فاتورة • 8 يوم"), CustomerStateTone::Late},
            {QStringLiteral("سارة محمد"), QStringLiteral("مستحق اليوم"), CustomerStateTone::DueToday},
            {QStringLiteral("كريم"), QStringLiteral("تبقى 9 يوم"), CustomerStateTone::DaysLeft},
        };
        for (int i = 0; i < expected.size(); ++i) {
            CustomerGroupCard* card = f.view->cardAt(i);
            QVERIFY(card);
            QCOMPARE(card->nameText(), std::get<0>(expected[i]));
            QCOMPARE(card->stateText(), std::get<1>(expected[i]));
            QCOMPARE(card->tone(), std::get<2>(expected[i]));
        }
        QCOMPARE(CustomerGroupCard::colourOf(CustomerStateTone::Late), QColor(0xCF, 0x27, 0x4F));
        QCOMPARE(CustomerGroupCard::colourOf(CustomerStateTone::NoActiveInstallment),
                 QColor(0x9E, 0x9E, 0x9E));
        QCOMPARE(CustomerGroupCard::colourOf(CustomerStateTone::DueToday), QColor(0xFF, 0x98, 0x00));
        QCOMPARE(CustomerGroupCard::colourOf(CustomerStateTone::DaysLeft), QColor(0x21, 0x96, 0xF3));
        // Contracts, not customers.
        QCOMPARE(f.view->summaryBar()->valueTexts(),
                 (QStringList{QStringLiteral("255,000"), QStringLiteral("5")}));
        test::shoot(&f.window.top, QStringLiteral("simple-view"));

        // The summary folds away and stays so for the next opening.
        QTest::mouseClick(f.view->summaryBar()->eyeButton(), Qt::LeftButton);
        QVERIFY(!f.view->summaryBar()->sumsVisible());
        QVERIFY(!f.fx.prefs.flag(QStringLiteral("showSummary"), true));
    }

    void tapOnACustomerOpensTheirPage()
    {
        Fixture f;
        f.add(QStringLiteral("علي حسن"), 1, 100000);
        f.open();
        const int depth = f.window.navigator->depth();
        QTest::mouseClick(f.view->cardAt(0), Qt::LeftButton);
        QCOMPARE(f.window.navigator->depth(), depth + 1);
        QVERIFY(qobject_cast<CustomerInstallmentsScreen*>(f.window.navigator->top()));
        f.window.navigator->pop();
        // The add button opens the new-contract sheet over the window.
        QTest::mouseClick(f.view->addButton(), Qt::LeftButton);
        QTRY_VERIFY(f.window.top.findChild<NewInvoiceForm*>());
    }

    void onlyFinishedContractsShowTheEmptyState()
    {
        Fixture f;
        f.add(QStringLiteral("علي حسن"), -1, 0);
        f.add(QStringLiteral("سارة"), -1, -5);
        f.open();
        QCOMPARE(f.view->currentBody(), f.view->emptyView());
        test::shoot(&f.window.top, QStringLiteral("simple-view-empty"));
    }

    // The dialog opens on the stored choice, a choice is stored and closes it, and this view stays
    // on screen: the shell shows the other view at the tab's next selection.
    void viewChoiceIsStoredAndTheViewStays()
    {
        Fixture f;
        f.add(QStringLiteral("علي حسن"), 1, 100000);
        f.open();
        QTest::mouseClick(f.view->viewButton(), Qt::LeftButton);
        ViewTypeDialog* dialog = f.dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->titleText(), QStringLiteral("اختر طريقة عرض الأقساط"));
        QCOMPARE(dialog->currentChoice(), InstallmentsViewKind::Detailed); // none stored
        QVERIFY(dialog->detailedOption()->isSelected());
        QVERIFY(!dialog->simpleOption()->isSelected());
        QTest::qWait(400);
        QCOMPARE(dialog->width(), 1360); // 85 % of 1600
        test::shoot(&f.window.top, QStringLiteral("simple-view-type-dialog"));

        QTest::mouseClick(dialog->simpleOption(), Qt::LeftButton);
        QTRY_COMPARE(f.window.host->modalCount(), 0);
        QCOMPARE(f.fx.prefs.text(prefkey::installmentView), QStringLiteral("simple"));
        const RowList stored =
            f.store.rows(test::StoreFixture::from(QStringLiteral("installment_view_preferences")));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().text(QStringLiteral("view_type")), QStringLiteral("simple"));
        QCOMPARE(f.window.navigator->top(), f.view);

        // Reopened, it shows what was stored.
        QTest::mouseClick(f.view->viewButton(), Qt::LeftButton);
        QVERIFY(f.dialog());
        QVERIFY(f.dialog()->simpleOption()->isSelected());
        QTest::mouseClick(f.dialog()->closeButton(), Qt::LeftButton);
        QTRY_COMPARE(f.window.host->modalCount(), 0);
        QCOMPARE(f.fx.prefs.text(prefkey::installmentView), QStringLiteral("simple"));
    }

    // A failed store keeps the dialog open on the new choice; "إغلاق" still closes it.
    void failedStoreKeepsTheDialogOpen()
    {
        Fixture f;
        f.open();
        // The device names another merchant: the store refuses to write that merchant's row.
        test::must(f.store.prefs.setText(prefkey::UserID, QStringLiteral("someone-else")),
                   "another merchant");
        QTest::mouseClick(f.view->viewButton(), Qt::LeftButton);
        ViewTypeDialog* dialog = f.dialog();
        QVERIFY(dialog);
        QTest::qWait(400);
        QTest::mouseClick(dialog->simpleOption(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isSaving());
        QCOMPARE(f.window.host->modalCount(), 1);
        QVERIFY(dialog->simpleOption()->isSelected());
        QCOMPARE(f.fx.prefs.text(prefkey::installmentView), QStringLiteral("simple")); // the device first
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_COMPARE(f.window.host->modalCount(), 0);
    }

    void dialogWidth_data()
    {
        QTest::addColumn<InstallmentsViewKind>("origin");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("width");
        QTest::newRow("detailed, wide") << InstallmentsViewKind::Detailed << 1600 << 500;
        QTest::newRow("detailed, 601") << InstallmentsViewKind::Detailed << 601 << 500;
        QTest::newRow("detailed, 600") << InstallmentsViewKind::Detailed << 600 << 510;
        QTest::newRow("simple, wide") << InstallmentsViewKind::Simple << 1600 << 1360;
        QTest::newRow("simple, narrow") << InstallmentsViewKind::Simple << 500 << 425;
    }

    void dialogWidth()
    {
        QFETCH(InstallmentsViewKind, origin);
        QFETCH(int, window);
        QFETCH(int, width);
        QCOMPARE(ViewTypeDialog::widthFor(origin, window), width);
    }
};

QTEST_MAIN(InvoicesSimpleViewTest)
#include "InvoicesSimpleViewTest.moc"
