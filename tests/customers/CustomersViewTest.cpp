// The customers list on screen: cards for the rows in view only, the pages it opens and when it
// loads again after them, the delete confirmation, and pictures at 1600 and 900 pixels.
#include "common/PreferenceKeys.h"
#include "customers/CustomerAttachmentsScreen.h"
#include "customers/CustomerCard.h"
#include "customers/CustomerDeleteConfirmDialog.h"
#include "customers/CustomerEditScreen.h"
#include "customers/CustomerFormScreen.h"
#include "customers/CustomerRecord.h"
#include "customers/CustomersScreen.h"
#include "customers/CustomersState.h"
#include "support/FakeContext.h"
#include "support/TestWindow.h"
#include "ui/ChoiceChipGroup.h"
#include "ui/TextLabel.h"
#include "ui/VirtualColumn.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using namespace velto;
using namespace velto::customers;

namespace {

const QString kCustomers = QStringLiteral("customers");

// The number i drives id, phone and age together: 3 gives c3, a phone ending in 00003 and a time
// text ending in 000003. Six padded digits keep text order equal to the order of i, so the highest
// i is the newest account.
RowMap account(const QString& uid, int i, const QVariant& name, const QVariant& address = {})
{
    return RowMap{{"id", QStringLiteral("c%1").arg(i)},
                  {"user_id", uid},
                  {"cust_name", name},
                  {"cust_phone", QStringLiteral("+96477011%1").arg(i, 5, 10, QLatin1Char('0'))},
                  {"cust_address", address},
                  {"type", kCustomerAccount},
                  {"created_at", QStringLiteral("2025-07-15T10:00:%1").arg(i, 6, 10, QLatin1Char('0'))}};
}

// Tests put their rows into the backend before calling open, since opening the screen starts the
// first load. The user id is made from the context, so the context must stay declared above it.
struct Fixture
{
    test::FakeContext fx;
    QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    CustomersScreen* screen = nullptr;

    void open()
    {
        screen = new CustomersScreen(fx.context);
        window.navigator->push(screen);
        QTRY_VERIFY(!screen->state()->isLoading());
        // Lets events queued at the end of the load, such as layout, run before a test asks for
        // cards.
        QTest::qWait(20);
    }
    // List loads only: the edit screen reads its record from the same table.
    qsizetype loads() const
    {
        // A load is recognised by the columns it asks for. It sends one such query per page, so
        // this equals the number of loads only while the accounts fit into one page.
        const QList<Query> reads = fx.backend.queriesOn(kCustomers, QueryKind::Select);
        return std::count_if(reads.begin(), reads.end(),
                             [](const Query& q) { return q.columns == customerListColumns(); });
    }
    // Each row covers a case: c1 has an address and two contracts, c2 a name too long for the card
    // and no address, c3 no name at all.
    void fewCustomers()
    {
        RowList& rows = fx.backend.tables[kCustomers];
        rows << account(uid, 1, QStringLiteral("علي حسن"), QStringLiteral("بغداد - المنصور"))
             << account(uid, 2, QStringLiteral("سارة عبد الكريم محمد الجبوري"), QVariant())
             << account(uid, 3, QVariant(), QStringLiteral("البصرة"));
        fx.backend.tables[QStringLiteral("installments")]
            << RowMap{{"id", QStringLiteral("i1")}, {"user_id", uid}, {"customer_id", QStringLiteral("c1")}}
            << RowMap{{"id", QStringLiteral("i2")}, {"user_id", uid}, {"customer_id", QStringLiteral("c1")}};
    }
    // Rows out of view have no card, so this gives null for an account that is scrolled away as
    // well as for an unknown one.
    CustomerCard* cardOf(const QString& id) const
    {
        for (int row = 0; row < screen->state()->shownRows().size(); ++row)
            if (CustomerCard* card = screen->cardAt(row); card && card->customerId() == id)
                return card;
        return nullptr;
    }
};

} // namespace

class CustomersViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsCardsNewestFirst()
    {
        Fixture f;
        f.fewCustomers();
        f.open();
        QCOMPARE(f.screen->currentBody(), f.screen->list());
        QCOMPARE(f.screen->titleLabel()->text(), QStringLiteral("إدارة العملاء"));
        CustomerCard* first = f.screen->cardAt(0);
        QVERIFY(first);
        QCOMPARE(first->customerId(), QStringLiteral("c3"));
        QCOMPARE(first->nameText(), QString());
        // The isolate keeps the plus sign in front of the digits within right-to-left text.
        QCOMPARE(first->phoneText(), ui::leftToRightIsolate(QStringLiteral("+9647701100003")));
        CustomerCard* sara = f.cardOf(QStringLiteral("c2"));
        // The first 20 characters, spaces included, end exactly after the third name; the rest
        // becomes dots.
        QCOMPARE(sara->nameText(), QStringLiteral("سارة عبد الكريم محمد") + QStringLiteral("..."));
        // A missing address gets a placeholder, whereas a missing name stays empty.
        QCOMPARE(sara->addressText(), QStringLiteral("غير متوفر"));
        CustomerCard* ali = f.cardOf(QStringLiteral("c1"));
        QCOMPARE(ali->countText(), QStringLiteral("2"));
        QCOMPARE(ali->background(), QColor(Qt::white));
        QVERIFY(sara->background() != QColor(Qt::white));
        QCOMPARE(ali->deleteButton()->toolTip(), QStringLiteral("حذف الحساب"));
        QVERIFY(ali->isWide());
        test::shoot(&f.window.top, QStringLiteral("customers-list"));

        // The second chip stands for the suppliers. None exist, so the body changes from the list
        // to the empty view once the load has ended.
        f.screen->kindChips()->chips().at(1)->click();
        QTRY_COMPARE(f.screen->currentBody(), f.screen->emptyView());
        QCOMPARE(f.screen->emptyLabel()->text(), QStringLiteral("لا يوجد موردين"));
        QCOMPARE(f.screen->titleLabel()->text(), QStringLiteral("إدارة الموردين"));
        QTest::qWait(550);
        test::shoot(&f.window.top, QStringLiteral("customers-empty"));
    }

    void editReloadsOnlyAfterASave()
    {
        Fixture f;
        f.fewCustomers();
        f.open();
        const qsizetype before = f.loads();
        CustomerCard* card = f.screen->cardAt(0);
        // The click lands on the card itself and not on one of its buttons, which is what opens
        // the edit page.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 20));
        QTRY_VERIFY(qobject_cast<CustomerEditScreen*>(f.window.navigator->top()));
        f.window.navigator->pop();
        // Time for an unwanted reload to show up in the count before it is compared.
        QTest::qWait(30);
        QCOMPARE(f.loads(), before);

        // The card is fetched again because the list may have replaced its widgets while the edit
        // page was open.
        card = f.screen->cardAt(0);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 20));
        QTRY_VERIFY(qobject_cast<CustomerEditScreen*>(f.window.navigator->top()));
        // Closing with true reports a save and must cause exactly one reload; the plain pop above
        // reports none.
        f.window.navigator->top()->finish(true);
        QTRY_COMPARE(f.loads(), before + 1);
    }

    // Unlike the edit page, this one causes a reload even when it is closed without a result.
    void newAccountPageAlwaysReloads()
    {
        Fixture f;
        f.open();
        const qsizetype before = f.loads();
        f.screen->newAccountButton()->click();
        QTRY_VERIFY(qobject_cast<CustomerFormScreen*>(f.window.navigator->top()));
        f.window.navigator->pop();
        QTRY_COMPARE(f.loads(), before + 1);
    }

    void attachmentsOpenOnce()
    {
        Fixture f;
        f.fewCustomers();
        f.open();
        const int depth = f.window.navigator->depth();
        CustomerCard* card = f.screen->cardAt(0);
        card->attachmentsButton()->click();
        // The second click comes before the first page is waited for, so the state has to refuse
        // it at once. The depth below would otherwise grow by two.
        card->attachmentsButton()->click();
        QTRY_VERIFY(qobject_cast<CustomerAttachmentsScreen*>(f.window.navigator->top()));
        QCOMPARE(f.window.navigator->depth(), depth + 1);
        f.window.navigator->pop();
        // The lock is released after the page closes, so the flag is polled.
        QTRY_VERIFY(!f.screen->state()->attachmentsOpen());
    }

    void deleteAsksAndCancelWritesNothing()
    {
        Fixture f;
        f.fewCustomers();
        f.open();
        f.cardOf(QStringLiteral("c3"))->deleteButton()->click();
        CustomerDeleteConfirmDialog* dialog = nullptr;
        // The search is repeated until the dialog exists, and the assignment keeps the pointer
        // that the last try found.
        QTRY_VERIFY((dialog = f.window.host->findChild<CustomerDeleteConfirmDialog*>()));
        QTest::qWait(650);
        test::shoot(&f.window.top, QStringLiteral("customers-delete-dialog"));
        dialog->cancelButton()->click();
        // Waits until the first dialog is gone; otherwise the next search could find it again in
        // place of the new one.
        QTRY_COMPARE(f.window.host->modalCount(), 0);
        QVERIFY(f.fx.backend.queriesOn(kCustomers, QueryKind::Delete).isEmpty());

        f.cardOf(QStringLiteral("c3"))->deleteButton()->click();
        QTRY_VERIFY((dialog = f.window.host->findChild<CustomerDeleteConfirmDialog*>()));
        dialog->confirmButton()->click();
        QTRY_COMPARE(f.screen->state()->shownRows().size(), 2);
        // One delete for both rounds together: the cancelled one sent nothing and the confirmed
        // one sent a single request.
        QCOMPARE(f.fx.backend.queriesOn(kCustomers, QueryKind::Delete).size(), 1);
    }

    void twentyThousandAccountsBuildAScreenfulOfCards()
    {
        Fixture f;
        RowList& rows = f.fx.backend.tables[kCustomers];
        rows.reserve(20000);
        for (int i = 0; i < 20000; ++i)
            rows << account(f.uid, i, QStringLiteral("زبون رقم %1").arg(i), QStringLiteral("بغداد"));
        f.open();
        // The whole list is held as rows, read page by page; only the number of card widgets is
        // limited.
        QCOMPARE(f.screen->state()->shownRows().size(), 20000);
        ui::VirtualColumn* list = f.screen->list();
        // The division drops a partly visible row, and the 2 allows for rows cut off at the top
        // and bottom edges. A viewport of 650 with rows of 100 would give 6 + 2 = 8.
        const int screenful = list->viewport()->height() / list->rowHeight() + 2;
        QVERIFY2(list->widgetCount() <= screenful, qPrintable(QString::number(list->widgetCount())));
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        QVERIFY(list->widgetCount() <= screenful + 1);
        // Half the scroll range puts the middle of the list in view. Rounding can shift it by a
        // row, so any of the three neighbours will do.
        QVERIFY(f.screen->cardAt(10000) || f.screen->cardAt(9999) || f.screen->cardAt(10001));
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QVERIFY(f.screen->cardAt(19999));
        // Newest first puts i = 19999 in row 0, so the last row, 19999, must be the oldest
        // account, c0.
        QCOMPARE(f.screen->cardAt(19999)->customerId(), QStringLiteral("c0"));
        test::shoot(&f.window.top, QStringLiteral("customers-20000"));
    }
};

// Real widgets, clicks and pictures need the full application object, unlike the state tests.
QTEST_MAIN(CustomersViewTest)
#include "CustomersViewTest.moc"
