// The customers and suppliers list without a display: the load (counts first, then every page of
// the merchant's accounts), the name search and the kinds, the counters, and the deletion against
// the embedded store, whose refusal is the guard.
#include "customers/CustomersState.h"

#include "common/PreferenceKeys.h"
#include "customers/CustomerRecord.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QTest>

using namespace velto;
using namespace velto::customers;

namespace {

// One name serves as the table key in the fake backend, the table for store inserts and the filter
// when queries are counted.
const QString kCustomers = QStringLiteral("customers");

// The minute decides the order: padded to two digits, it makes text order equal time order, so
// minute 3 gives 10:03:00 and sorts after 10:02:00. Keep it within 0 to 59. Name and type are
// variants so that a row can carry a null for either.
RowMap account(const QString& uid, const QString& id, const QVariant& name, const QVariant& type, int minute)
{
    return RowMap{{"id", id},
                  {"user_id", uid},
                  {"cust_name", name},
                  {"cust_phone", QStringLiteral("+9647701112233")},
                  {"type", type},
                  {"created_at", QStringLiteral("2025-07-15T10:%1:00").arg(minute, 2, 10, QLatin1Char('0'))}};
}

// Row order is kept, so comparing the result with a list of ids checks the sorting as well as the
// content.
QStringList idsOf(const RowList& rows)
{
    QStringList ids;
    for (const RowMap& r : rows)
        ids << r.text(QStringLiteral("id"));
    return ids;
}

// A merchant on the fake backend with five accounts: three customers (one without a name, the
// newest), one supplier and one of no kind; and another merchant's customer.
struct FakeList
{
    test::FakeContext fx;
    QString uid;
    FakeList()
    {
        // The merchant comes first because the rows below need the id this call returns.
        uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        RowList& rows = fx.backend.tables[kCustomers];
        // The minutes rise from 1 to 6, so newest first puts c3 before c2 and c1. "Ali Other" and
        // the other merchant's "Ali" both match a search for "Ali" by name, so they would appear
        // in the results if the kind or the owner were ignored.
        rows << account(uid, QStringLiteral("c1"), QStringLiteral("Ali Hassan"), kCustomerAccount, 1)
             << account(uid, QStringLiteral("c2"), QStringLiteral("سارة"), kCustomerAccount, 2)
             << account(uid, QStringLiteral("c3"), QVariant(), kCustomerAccount, 3)
             << account(uid, QStringLiteral("s1"), QStringLiteral("Ali Store"), kSupplierAccount, 4)
             << account(uid, QStringLiteral("x1"), QStringLiteral("Ali Other"), QVariant(), 5)
             << account(QStringLiteral("m2"), QStringLiteral("o1"), QStringLiteral("Ali"), kCustomerAccount,
                        6);
    }
};

// The embedded store with a signed-in merchant whose id is stored.
struct StoreList
{
    // Members are initialised in the order they are declared: signing up needs the store's client,
    // and the context is built from the store's client, preferences and clock. Keep the store
    // first.
    test::StoreFixture store;
    test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    StoreList() { test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant"); }

    // No creation time is given here, so a test with two accounts of the same kind must find its
    // row by id and not by position.
    QString addAccount(const QString& name, const QString& type = kCustomerAccount)
    {
        return test::insertReturningId(store.client(), kCustomers,
                                       RowMap{{"user_id", merchant.id}, {"cust_name", name}, {"type", type}});
    }
    // Asks the store and not the state, so a test can tell a row that merely left the list from
    // one that was really deleted.
    bool exists(const QString& id)
    {
        return !store.rows(store.from(kCustomers).select(QStringLiteral("id")).eq(QStringLiteral("id"), id))
                    .isEmpty();
    }
};

// Callers read rows, counters and notices straight after this, so the load has to be finished when
// it returns.
void loadFully(CustomersState& state)
{
    test::run(state.load());
}

// Confirms with `answer` and counts the questions.
void confirmWith(CustomersState& state, bool answer, int& asked)
{
    // The answer is copied into the callback, but the counter is held by reference, so the
    // caller's variable must be alive whenever a deletion can ask.
    state.setConfirm([answer, &asked]() -> QCoro::Task<bool> {
        ++asked;
        co_return answer;
    });
}

// Loads, then deletes the first shown row as if its card showed no contracts and the merchant
// said yes; gives the notices.
QStringList deleteFirstConfirmed(CustomersState& state)
{
    // The load must come first: taking the first shown row needs a list that is not empty.
    loadFully(state);
    int asked = 0;
    confirmWith(state, true, asked);
    // Collecting starts after the load, so the returned notices are those of the deletion.
    auto notices = test::noticesOf(&state);
    // The 0 stands for the contract count on the card. A positive count is refused before the
    // question, so 0 is what lets the deletion reach the question and then the store.
    test::run(state.deleteCustomer(state.shownRows().first(), 0));
    return *notices;
}

} // namespace

// Two set-ups share these tests. The fake backend is used where queries are inspected, answers
// delayed or failures forced; the embedded store is used where real rows must refuse or allow a
// deletion. A slot ending in _data fills the table of cases for the slot with the same name, and
// no test relies on state left by another.
class CustomersStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void searchAndKind_data()
    {
        struct Case
        {
            const char* name;
            QString search;
            IdentityKind kind;
            QStringList shown;
        };
        // The customer without a name, c3, is expected under every customer search, even "ali",
        // because a missing name is never filtered out. The search text is neither trimmed nor
        // case-folded: "Ali Hassan" contains "Hassan" but not "Hassan " with its trailing space,
        // so that case leaves c3 alone. The supplier has a name, so a search for "Hassan" leaves
        // the supplier list empty.
        const Case cases[] = {
            {"empty search: every customer, newest first",
             QString(),
             IdentityKind::Customer,
             {QStringLiteral("c3"), QStringLiteral("c2"), QStringLiteral("c1")}},
            {"exact text finds",
             QStringLiteral("Ali"),
             IdentityKind::Customer,
             {QStringLiteral("c3"), QStringLiteral("c1")}},
            {"letter case differs: not found",
             QStringLiteral("ali"),
             IdentityKind::Customer,
             {QStringLiteral("c3")}},
            {"trailing space: not found",
             QStringLiteral("Hassan "),
             IdentityKind::Customer,
             {QStringLiteral("c3")}},
            {"Arabic part of a name",
             QStringLiteral("ارة"),
             IdentityKind::Customer,
             {QStringLiteral("c3"), QStringLiteral("c2")}},
            {"suppliers only", QString(), IdentityKind::Supplier, {QStringLiteral("s1")}},
            {"suppliers searched", QStringLiteral("Hassan"), IdentityKind::Supplier, {}},
        };
        QTest::addColumn<QString>("search");
        // The kind travels as an int and is cast back in the test. QFETCH needs the same type as
        // the column, so change both together.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("shown");
        for (const Case& c : cases)
            QTest::newRow(c.name) << c.search << int(c.kind) << c.shown;
    }
    void searchAndKind()
    {
        QFETCH(QString, search);
        QFETCH(int, kind);
        QFETCH(QStringList, shown);
        FakeList f;
        CustomersState state(f.fx.context);
        // Kind and search are set before the load that is waited for, so the rows compared below
        // were filtered with both.
        state.selectType(IdentityKind(kind));
        state.setSearchText(search);
        loadFully(state);
        QCOMPARE(idsOf(state.shownRows()), shown);
        // The counters count every loaded row of each kind, whatever the search; a row of no
        // kind counts nowhere, another merchant's is never read.
        QCOMPARE(state.customerCount(), 3);
        QCOMPARE(state.supplierCount(), 1);
        QVERIFY(!state.isLoading());
    }

    void shortName_data()
    {
        // The column holds a variant so that the last case can pass a null, which must give an
        // empty text and no dots.
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("20 characters whole")
            << QVariant(QString(20, QChar(u'ب'))) << QString(20, QChar(u'ب'));
        // The limit counts the kept characters, not the dots: of 21 characters the first 20 stay
        // and the last gives way to three dots, so the result has 23.
        QTest::newRow("21 characters cut") << QVariant(QString(20, QChar(u'ب')) + QStringLiteral("ج"))
                                           << QString(20, QChar(u'ب')) + QStringLiteral("...");
        QTest::newRow("no name") << QVariant() << QString();
    }
    void shortName()
    {
        QFETCH(QVariant, name);
        QFETCH(QString, shown);
        QCOMPARE(shortCustomerName(name), shown);
    }

    void supplierKindSwitchesTextsAndLoadsOnlyOnChange()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        CustomersState state(fx.context);
        loadFully(state);
        QCOMPARE(state.title(), QStringLiteral("إدارة العملاء"));
        QCOMPARE(state.emptyText(), QStringLiteral("لا يوجد عملاء"));
        QCOMPARE(state.customerChipText(), QStringLiteral("حسابات العملاء (0)"));
        // Counts the queries anew at each call, so the same lambda serves before and after a
        // switch.
        const auto pages = [&] { return fx.backend.queriesOn(kCustomers).size(); };
        const qsizetype before = pages();
        state.selectType(IdentityKind::Customer); // already shown: nothing happens
        // Gives a wrongly started load time to reach the backend. Compared at once, the count
        // could match only because the request had not gone out yet.
        QTest::qWait(20);
        QCOMPARE(pages(), before);
        state.selectType(IdentityKind::Supplier);
        // The switch starts its load itself and hands back nothing to wait on, so the loading flag
        // is polled.
        QTRY_VERIFY(!state.isLoading());
        // A merchant without accounts needs one page, so one load adds exactly one query.
        QCOMPARE(pages(), before + 1);
        QCOMPARE(state.title(), QStringLiteral("إدارة الموردين"));
        QCOMPARE(state.emptyText(), QStringLiteral("لا يوجد موردين"));
        QCOMPARE(state.supplierChipText(), QStringLiteral("حسابات الموردين (0)"));
    }

    // With no merchant the load returns early and leaves the loading flag set, so the screen does
    // not claim an empty list. The flag is therefore no proof that a request is running.
    void withoutMerchantNoPageIsAskedAndLoadingStays()
    {
        test::FakeContext fx;
        CustomersState state(fx.context);
        loadFully(state);
        QVERIFY(fx.backend.queriesOn(kCustomers).isEmpty());
        QVERIFY(state.isLoading());
    }

    // A full page cannot show that it was the last one. After 1000 rows the load must ask again
    // from offset 1000, and the empty answer ends it.
    void exactlyAThousandRowsTakeTwoPages()
    {
        test::FakeContext fx;
        const QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        // The remainder keeps the minute valid, so 16 or 17 rows share each timestamp. That is
        // harmless here because the test checks sizes and not order.
        for (int i = 0; i < 1000; ++i)
            fx.backend.tables[kCustomers]
                << account(uid, QString::number(i), QStringLiteral("زبون"), kCustomerAccount, i % 60);
        CustomersState state(fx.context);
        loadFully(state);
        const QList<Query> pages = fx.backend.queriesOn(kCustomers);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(1).offset, std::optional<qint64>(1000));
        // The empty second page must neither drop the rows of the first nor add to them.
        QCOMPARE(state.shownRows().size(), 1000);
        QCOMPARE(state.customerCount(), 1000);
    }

    // Loads overlap on every keystroke: each end replaces the result with the search and kind
    // current at that moment, so the last load to end decides.
    void overlappingLoadsTheLastToEndDecides()
    {
        FakeList f;
        // The delay keeps the first load under way while the three searches start theirs; with
        // instant answers the loads might not overlap.
        f.fx.backend.latencyMs = 5;
        CustomersState state(f.fx.context);
        int ends = 0;
        bool wasLoading = false;
        // The signal also fires for other changes, so an end is counted only when the flag goes
        // from loading to not loading. The previous value must be stored after the comparison.
        connect(&state, &CustomersState::changed, &state, [&] {
            if (wasLoading && !state.isLoading())
                ++ends;
            wasLoading = state.isLoading();
        });
        // The returned task is dropped on purpose: the coroutine goes on by itself and the next
        // lines run while it waits.
        state.load();
        state.setSearchText(QStringLiteral("A"));
        state.setSearchText(QStringLiteral("Al"));
        state.setSearchText(QStringLiteral("Ali H"));
        // One load plus three changes of the search make four queries of one page each, so no
        // keystroke is merged with another or skipped.
        QTRY_COMPARE(f.fx.backend.queriesOn(kCustomers).size(), 4);
        QTRY_VERIFY(!state.isLoading());
        // Leaves time for a late answer to arrive, so that the rows are compared after the last
        // possible replacement.
        QTest::qWait(60);
        // "Ali H" keeps c1, and c3 stays because it has no name. Rows filtered with the empty
        // search of the first load would also hold c2.
        QCOMPARE(idsOf(state.shownRows()), (QStringList{QStringLiteral("c3"), QStringLiteral("c1")}));
        // The exact number of ends depends on how the loads overlap, since several may share one
        // loading period, so just one is required.
        QVERIFY(ends >= 1);
    }

    void failedLoadKeepsRowsAndCounters()
    {
        FakeList f;
        CustomersState state(f.fx.context);
        loadFully(state);
        // A copy taken before the second load, so it cannot change along with the state.
        const RowList before = state.shownRows();
        test::DiagCapture diag;
        // The failure is planted after the first load, which has to succeed to give rows worth
        // keeping. The key joins the table and the kind of query.
        f.fx.backend.failNext.insert(QStringLiteral("customers:select"),
                                     Error::of(errc::Network, QStringLiteral("offline")));
        loadFully(state);
        QVERIFY(!state.isLoading());
        QCOMPARE(state.shownRows(), before);
        QCOMPARE(state.customerCount(), 3);
        // A failed page goes to the diagnostics, unlike a failed count, which the next test
        // expects as a notice.
        QVERIFY(diag.text().contains(QStringLiteral("❌ فشل في تحميل العملاء: ")));
    }

    void failedCountIsSaidAndEndsTheLoad()
    {
        FakeList f;
        CustomersState state(f.fx.context);
        // Must be attached before the load, because the notice is raised while it runs.
        auto notices = test::noticesOf(&state);
        // The contract counts are read from this table, so failing it stops the load at its
        // counting step.
        f.fx.backend.failNext.insert(QStringLiteral("installments:select"),
                                     Error::of(errc::Network, QStringLiteral("offline")));
        loadFully(state);
        QVERIFY(!state.isLoading());
        QCOMPARE(notices->size(), 1);
        QVERIFY(notices->first().startsWith(QStringLiteral("❌")));
        // The merchant gets a readable message; the technical text of the error must not leak into
        // it.
        QVERIFY(!notices->first().contains(QStringLiteral("offline")));
    }

    void accountWithContractsIsRefusedWithoutAsking()
    {
        StoreList s;
        const QString id = s.addAccount(QStringLiteral("علي"));
        test::addContract(s.store.client(), s.merchant.id, id, 100000);
        test::addContract(s.store.client(), s.merchant.id, id, 50000);
        CustomersState state(s.fx.context);
        loadFully(state);
        // The count is the number of contracts that name the account, so two contracts give 2
        // whatever their amounts.
        QCOMPARE(state.installmentCount(id), 2);
        int asked = 0;
        confirmWith(state, true, asked);
        auto notices = test::noticesOf(&state);
        // Passing the loaded count, 2, makes the deletion stop before the question, which is why
        // the counter stays at 0 although the callback would say yes.
        test::run(state.deleteCustomer(state.shownRows().first(), state.installmentCount(id)));
        QCOMPARE(asked, 0);
        QCOMPARE(*notices, QStringList{QStringLiteral("❌ لا يمكن حذف الحساب لأنه مرتبط بأقساط")});
        QVERIFY(s.exists(id));
    }

    // The deleted account leaves the list and its kind's chip count at once, without a reload.
    void confirmedDeletionRemovesTheRowAndItsCount()
    {
        StoreList s;
        const QString keep = s.addAccount(QStringLiteral("سارة"));
        const QString gone = s.addAccount(QStringLiteral("علي"));
        // The supplier shows that just the deleted row's kind is reduced: customers go from 2 to 1
        // while suppliers stay at 1.
        s.addAccount(QStringLiteral("مورد"), kSupplierAccount);
        CustomersState state(s.fx.context);
        loadFully(state);
        QCOMPARE(state.shownRows().size(), 2);
        int asked = 0;
        confirmWith(state, true, asked);
        const qsizetype requests = s.fx.backend.queries.size();
        // Looked up by id because the order of the two customers is not fixed by the test.
        const RowMap row = state.shownRows().at(idsOf(state.shownRows()).indexOf(gone));
        test::run(state.deleteCustomer(row, 0));
        QCOMPARE(asked, 1);
        QVERIFY(!s.exists(gone));
        QCOMPARE(idsOf(state.shownRows()), QStringList{keep});
        QCOMPARE(state.customerCount(), 1);
        QCOMPARE(state.customerChipText(), QStringLiteral("حسابات العملاء (1)"));
        QCOMPARE(state.supplierCount(), 1);
        QCOMPARE(s.fx.backend.queries.size(), requests); // no reload
    }

    void cancelledDeletionWritesNothing()
    {
        FakeList f;
        CustomersState state(f.fx.context);
        loadFully(state);
        int asked = 0;
        confirmWith(state, false, asked);
        test::run(state.deleteCustomer(state.shownRows().first(), 0));
        QCOMPARE(asked, 1);
        // The no must end the deletion before any request is sent, so the query log is checked as
        // well as the rows.
        QVERIFY(f.fx.backend.queriesOn(kCustomers, QueryKind::Delete).isEmpty());
        QCOMPARE(state.shownRows().size(), 3);
    }

    // The store refuses to delete an account that other rows still name; the message says which.
    void refusalByTheStoreNamesWhatRefers_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("named");
        QTest::newRow("a debt page") << QStringLiteral("debt_pages")
                                     << QStringLiteral("صفحات في دفتر الديون");
        QTest::newRow("a debt entry") << QStringLiteral("debt_entries") << QStringLiteral("قيود ديون");
        QTest::newRow("a debt payment") << QStringLiteral("debt_payments") << QStringLiteral("تسديدات ديون");
    }
    void refusalByTheStoreNamesWhatRefers()
    {
        QFETCH(QString, table);
        QFETCH(QString, named);
        StoreList s;
        const QString id = s.addAccount(QStringLiteral("علي"));
        // These tables name the account in client_id. Such rows are no contracts, so the count of
        // 0 passed by the helper is correct here and the refusal can come only from the store.
        s.store.seed(table, RowMap{{"user_id", s.merchant.id}, {"client_id", id}});
        CustomersState state(s.fx.context);
        const QStringList notices = deleteFirstConfirmed(state);
        QVERIFY(s.exists(id));
        // A refused account must stay in the list too, so the row may be removed only after the
        // store has deleted it.
        QCOMPARE(state.shownRows().size(), 1);
        QCOMPARE(notices, QStringList{QStringLiteral("❌ لا يمكن حذف الحساب لأنه مرتبط بـ") + named});
    }

    void refusalNamesEveryKindThatRefers()
    {
        StoreList s;
        const QString id = s.addAccount(QStringLiteral("علي"));
        // A contract with a payment and a debt page all name the account.
        const QString contract = test::addContract(s.store.client(), s.merchant.id, id, 1000);
        // The payment carries the contract's id as well as the account's, so the contract has to
        // be added first.
        s.store.seed(QStringLiteral("payments"), RowMap{{"user_id", s.merchant.id},
                                                        {"customer_id", id},
                                                        {"installment_id", contract},
                                                        {"amount_paid", 10}});
        s.store.seed(QStringLiteral("debt_pages"), RowMap{{"user_id", s.merchant.id}, {"client_id", id}});
        CustomersState state(s.fx.context);
        // A stale count of 0 (a contract added elsewhere since the load) still reaches the store.
        const QStringList notices = deleteFirstConfirmed(state);
        QVERIFY(s.exists(id));
        // One refusal lists all three kinds in a single notice, in the order contracts, payments,
        // debt pages, joined by the Arabic comma.
        QCOMPARE(notices, QStringList{QStringLiteral(
                              "❌ لا يمكن حذف الحساب لأنه مرتبط بـأقساط، دفعات، صفحات في دفتر الديون")});
    }

    void anotherMerchantsAccountIsNotDeleted()
    {
        StoreList s;
        // The second merchant is created before the account that names it as owner.
        s.store.merchant(QStringLiteral("m2"));
        const QString foreign = s.store.seed(kCustomers, RowMap{{"user_id", QStringLiteral("m2")},
                                                                {"cust_name", QStringLiteral("غريب")},
                                                                {"type", kCustomerAccount}});
        CustomersState state(s.fx.context);
        int asked = 0;
        confirmWith(state, true, asked);
        auto notices = test::noticesOf(&state);
        // Nothing is loaded here: the deletion needs only the id in the row. Finding no account of
        // this merchant with that id must be reported as a failure, not taken for a finished
        // deletion.
        test::run(state.deleteCustomer(RowMap{{"id", foreign}}, 0));
        QVERIFY(s.exists(foreign));
        QCOMPARE(notices->size(), 1);
        QVERIFY(notices->first().contains(QStringLiteral("لم يتم العثور على الحساب")));
    }

    void attachmentsOpenOneAtATime()
    {
        FakeList f;
        CustomersState state(f.fx.context);
        // Opening gives the merchant's id, without any load. Until the matching end call, a
        // further try gives nothing, so each successful begin needs its end.
        QCOMPARE(state.beginAttachments(), std::optional<QString>(f.uid));
        QCOMPARE(state.beginAttachments(), std::nullopt);
        state.endAttachments();
        QVERIFY(state.beginAttachments().has_value());
    }
};

// No widgets are needed, so a core application is enough; it still supplies the event loop that
// the waits and timers rely on.
QTEST_GUILESS_MAIN(CustomersStateTest)
#include "CustomersStateTest.moc"
