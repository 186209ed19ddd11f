// The viewer's load against the embedded store: the slots it shows, the name, and the rows the
// store does not let it see.
#include "customers/CustomerAttachmentsState.h"

#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::customers;

namespace {

// The two merchants share a password, so the phone alone decides which of them a sign-in reaches.
const QString kPhone = QStringLiteral("7701234567");
const QString kOtherPhone = QStringLiteral("7709876543");
const QString kPassword = QStringLiteral("Secret123");

// The embedded store with two merchants, the first one signed in on the application's client.
struct Shop
{
    // Declared before fx, which is built from this store's client, preferences and clock. Members
    // are destroyed in reverse order, so the context goes before what it uses.
    test::StoreFixture store;
    // Held by pointer because it is created in the constructor's body, after the sign-in. A plain
    // member would have to exist before the body runs.
    std::unique_ptr<test::FakeContext> fx;
    QString merchant;
    QString other;

    Shop()
    {
        merchant = store.addMerchant(kPhone, kPassword);
        other = store.addMerchant(kOtherPhone, kPassword);
        store.signIn(kPhone, kPassword);
        fx = std::make_unique<test::FakeContext>(store.client(), store.prefs, store.clock);
    }

    // The owner is a parameter so that a row can be given to the merchant who is not signed in.
    // Returns the new row's id, which the viewer is then opened with.
    QString customer(const QString& owner, const RowMap& extra)
    {
        RowMap row = extra;
        row.insert(QStringLiteral("user_id"), owner);
        return store.seed(QStringLiteral("customers"), row);
    }
};

} // namespace

// A load is given two ids, the customer's and the merchant's, and either shows the row in one step
// or leaves the viewer empty with one notice. The first test covers how a visible row is read. The
// second covers the ways a row can stay out of reach, all of which must look the same to the user.
class CustomerAttachmentsStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsTheFilledSlotsInOrder_data()
    {
        QTest::addColumn<RowMap>("row");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QString>("name");
        // Gaps between slots are not kept: slots 1, 3 and 9 become list positions 0, 1 and 2, in
        // slot order.
        QTest::newRow("slots 1, 3 and 9")
            << RowMap{{"cust_name", QStringLiteral("علي")},
                      {"image1", QStringLiteral("AAAA")},
                      {"image3", QStringLiteral("CCCC")},
                      {"image9", QStringLiteral("IIII")}}
            << QStringList{QStringLiteral("AAAA"), QStringLiteral("CCCC"), QStringLiteral("IIII")}
            << QStringLiteral("علي");
        QTest::newRow("an empty text is no photo")
            << RowMap{{"cust_name", QStringLiteral("سعاد")},
                      {"image1", QString()},
                      {"image2", QStringLiteral("BBBB")}}
            << QStringList{QStringLiteral("BBBB")} << QStringLiteral("سعاد");
        // A row without any name gets the placeholder text. The next row stores an empty name,
        // which is shown as it is, so the placeholder depends on the value being absent and not on
        // its being empty.
        QTest::newRow("no name") << RowMap{{"image5", QStringLiteral("EEEE")}}
                                 << QStringList{QStringLiteral("EEEE")} << QStringLiteral("بدون اسم");
        QTest::newRow("an empty name stays empty")
            << RowMap{{"cust_name", QString()}} << QStringList() << QString();
        QTest::newRow("no attachments")
            << RowMap{{"cust_name", QStringLiteral("علي")}} << QStringList() << QStringLiteral("علي");
    }
    void loadsTheFilledSlotsInOrder()
    {
        QFETCH(RowMap, row);
        QFETCH(QStringList, images);
        QFETCH(QString, name);
        Shop shop;
        const QString id = shop.customer(shop.merchant, row);
        CustomerAttachmentsState state(shop.fx->context, id, shop.merchant);
        QSignalSpy changed(&state, &CustomerAttachmentsState::changed);
        const auto notices = test::noticesOf(&state);
        test::DiagCapture diag;
        // The viewer counts as loading from construction on, before the load is even called, so an
        // empty list is not mistaken for a finished load at that point.
        QVERIFY(state.isLoading());
        test::run(state.loadCustomerAttachments());
        QVERIFY(!state.isLoading());
        QCOMPARE(state.images(), images);
        QCOMPARE(state.customerName(), name);
        // Images, name and the end of loading are announced by a single signal, so a view does not
        // redraw with only part of them.
        QCOMPARE(changed.size(), 1);
        QVERIFY(notices->isEmpty());
        QVERIFY(diag.lines.isEmpty());
    }

    void anAccountThatIsNotShownFails_data()
    {
        // askAsOwner chooses which merchant id the viewer is given. The signed-in user stays the
        // first merchant in every row.
        QTest::addColumn<bool>("askAsOwner");
        QTest::addColumn<bool>("exists");
        // Asked under this merchant's id, the other merchant's account does not match; asked under
        // its owner's id, the store itself keeps it from the signed-in merchant.
        QTest::newRow("another merchant's account") << false << true;
        QTest::newRow("its owner's id, signed in as another") << true << true;
        QTest::newRow("no such account") << false << false;
    }
    void anAccountThatIsNotShownFails()
    {
        QFETCH(bool, askAsOwner);
        QFETCH(bool, exists);
        Shop shop;
        const RowMap row{{"cust_name", QStringLiteral("زبون آخر")}, {"image1", QStringLiteral("AAAA")}};
        // The last row uses an id that was given to no customer here, so the query finds nothing
        // under any merchant.
        const QString id =
            exists ? shop.customer(shop.other, row) : QStringLiteral("00000000-0000-4000-8000-000000000000");
        CustomerAttachmentsState state(shop.fx->context, id, askAsOwner ? shop.other : shop.merchant);
        const auto notices = test::noticesOf(&state);
        test::DiagCapture diag;
        test::run(state.loadCustomerAttachments());
        QVERIFY(!state.isLoading());
        QVERIFY(state.images().isEmpty());
        // The name stays empty and does not become the placeholder, which would present the failed
        // load as a customer without a name.
        QCOMPARE(state.customerName(), QString());
        // The text is the same in all three cases, so the message does not reveal whether the
        // account exists.
        QCOMPARE(*notices, QStringList{QStringLiteral("فشل في تحميل المرفقات")});
        QCOMPARE(diag.lines.size(), 1);
        // Only the beginning is compared, because the cause after the colon can differ from case
        // to case.
        QVERIFY(diag.lines.first().startsWith(QStringLiteral("❌ خطأ في تحميل المرفقات: ")));
    }
};

QTEST_GUILESS_MAIN(CustomerAttachmentsStateTest)
#include "CustomerAttachmentsStateTest.moc"
