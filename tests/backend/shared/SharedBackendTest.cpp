/*
 * Runs the same queries, writes, procedure calls, sign-ins and change subscriptions against the
 * backend kind the test object was built with, and compares rows, values and error codes with
 * fixed expectations. initTestCase() starts that backend, opens one client for each of two
 * merchants and a third that stays signed out, and seeds both merchants with the same till. Query
 * cases are stored as functions that shape a builder, so one test body runs them all over the
 * first merchant's contracts. Qt Test runs the slots in the order they are declared, and the
 * expectations lean on it: isolation() counts four payments in the whole store, a number that
 * payment() later raises. Tests that add contracts or payments therefore use a merchant of their
 * own, and those that add groups or customers to a seeded till come after the counts they could
 * disturb.
 */
#include "support/SharedBackend.h"

#include "backend/local/services/Passwords.h"
#include "backend/local/store/Schema.h"
#include "backend/postgres/PgMigrator.h"
#include "backend/remote/RemoteBackendClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <functional>

using namespace velto;
using namespace velto::test;

namespace {

// One merchant's till of rows: two customers, two groups, four contracts (one without a group, one
// with nothing left to pay, one with no remaining amount at all) and two payments of one.
struct Till
{
    // The strings below hold the ids the inserts returned, so a test can filter on a row or look
    // it up in the store without searching for it first.
    Account merchant;
    QString sara, ali, groupA, groupB;
    QString phone, fridge, tv, oven;
};

// Group and remaining amount are variants so that a caller can pass QVariant() and store a null,
// which is different from a remaining amount of 0. The item and the due date go through
// fromLatin1(), so they must be plain Latin text; the Arabic values in this document are written
// as QStringLiteral instead.
QString contract(BackendClient& client, const QString& uid, const char* item, const QString& customer,
                 const QVariant& group, const QVariant& remaining, const char* due)
{
    return insertReturningId(client, QStringLiteral("installments"),
                             RowMap{{"user_id", uid},
                                    {"customer_id", customer},
                                    {"group_id", group},
                                    {"item_type", QString::fromLatin1(item)},
                                    {"remaining_amount", remaining},
                                    {"interest_rate", 2.5},
                                    {"due_date", QString::fromLatin1(due)}});
}

// Signs the client up first, because every row after it carries the new merchant's id and is
// written as that merchant. The client stays signed in afterwards, and the tests go on using it.
// Each call in this document passes a different number, since a phone can open an account only
// with a proof of its own.
Till seedTill(BackendClient& client, const QString& national)
{
    Till s;
    s.merchant = signUpMerchant(client, national);
    const QString uid = s.merchant.id;
    s.sara = addCustomer(client, uid, QStringLiteral("سارة"));
    s.ali = addCustomer(client, uid, QStringLiteral("Ali"));
    s.groupA = addGroup(client, uid, QStringLiteral("الأولى"));
    s.groupB = addGroup(client, uid, QStringLiteral("second"));
    // The four contracts are picked to tell the query cases apart. By due date they run phone (14
    // July), fridge (15), oven (16), tv (1 August); by remaining amount they are 150000, 0, 99.5
    // and null. Changing one value here moves the expected lists in rowsAndOrder_data() and the
    // indexes used in embedsAndValues().
    s.phone = contract(client, uid, "phone", s.sara, s.groupA, 150000, "2025-07-14T00:00:00.000");
    s.fridge = contract(client, uid, "fridge", s.sara, QVariant(), 0, "2025-07-15");
    s.tv = contract(client, uid, "tv", s.ali, s.groupB, QVariant(), "2025-08-01");
    s.oven = contract(client, uid, "oven", s.ali, s.groupA, 99.5, "2025-07-16");
    // One payment lies above 30000 and one below it, one is whole and one has a decimal. The
    // filters on embedded payments rely on that split: 50000 passes and 25000.5 does not.
    for (const QVariant& amount : {QVariant(50000), QVariant(25000.5)})
        insertReturningId(client, QStringLiteral("payments"),
                          RowMap{{"user_id", uid},
                                 {"installment_id", s.phone},
                                 {"customer_id", s.sara},
                                 {"group_id", s.groupA},
                                 {"amount_paid", amount},
                                 {"payment_date", QStringLiteral("2025-07-10")}});
    return s;
}

// A request that succeeds gives a null string, so comparing the result with an expected code also
// fails when the refusal did not happen at all.
QString codeOf(const Result<RowList>& r)
{
    return r.ok() ? QString() : r.error().code;
}

QStringList texts(const RowList& rows, const QString& key)
{
    return StoreFixture::texts(rows, key);
}

// Joining the names into one string lets a single comparison check which rows came back, how many
// there were and in which order.
QString items(const RowList& rows)
{
    return texts(rows, QStringLiteral("item_type")).join(QLatin1Char(','));
}

using Build = std::function<void(QueryBuilder&, const Till&)>;

} // namespace

// Needed to store a Build in a test data column and fetch it again. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Build)

// The query model, row security and the procedures as every screen meets them, on either backend:
// the same requests give the same rows, values and errors.
class SharedBackendTest : public QObject
{
    Q_OBJECT

public:
    // The kind is fixed for the life of the object, so one instance runs every slot against one
    // backend; tests that make sense on only one kind ask m_backend.kind() and skip.
    explicit SharedBackendTest(BackendKind kind) : m_backend(kind) {}

private:
    SharedBackend m_backend;
    // Each client gets a store of its own because a sign-in is kept there: storedSession() shows
    // that a second client opened on the same store is signed in as the same merchant. Sharing one
    // here would mix the two merchants.
    FakePreferenceStore m_prefsA, m_prefsB, m_prefsNobody;
    // Members are destroyed in reverse order, so the clients go before the preference stores and
    // the backend they were opened with. Keep them declared after both.
    std::unique_ptr<BackendClient> m_a, m_b, m_nobody;
    Till m_shop, m_other;

    // Returns a new builder on each call, so filters of one request cannot carry over into the
    // next. It asks as the first merchant and sets no filter on the owner: that only four rows
    // come back is the work of row security.
    QueryBuilder contracts() { return m_a->from(QStringLiteral("installments")); }

private slots:
    void initTestCase()
    {
        VELTO_START_SHARED_BACKEND(m_backend);
        m_a = m_backend.openClient(m_prefsA);
        m_b = m_backend.openClient(m_prefsB);
        m_nobody = m_backend.openClient(m_prefsNobody);
        // Both tills hold the same items and amounts. A leak between the merchants would therefore
        // show at once, for example as eight names instead of four in the plain ordering case.
        m_shop = seedTill(*m_a, QStringLiteral("7701234567"));
        m_other = seedTill(*m_b, QStringLiteral("7809876543"));
    }

    // Filters, the or-text, order with its nulls and pages pick the same rows in the same order.
    void rowsAndOrder_data()
    {
        // The ids of the till are not captured in the cases but handed to each Build when it runs,
        // which is why Build takes a Till.
        QTest::addColumn<Build>("build");
        QTest::addColumn<QString>("expected");
        // Most cases end with this order, since without one the sequence of rows is not defined
        // and the joined names could not be compared.
        const auto byDue = [](QueryBuilder& q) { q.order(QStringLiteral("due_date")); };
        const auto row = [&](const char* name, Build build, const char* expected) {
            QTest::newRow(name) << build << QString::fromLatin1(expected);
        };
        // The stored functions run after this method has returned, so they capture byDue by copy.
        // A capture by reference would point at a local that is gone.
        row(
            "order by a date", [=](QueryBuilder& q, const Till&) { byDue(q); }, "phone,fridge,oven,tv");
        // Amounts fall 150000, 99.5, 0, and the tv with its null amount goes to the end because
        // that is asked for explicitly.
        row(
            "descending, nulls last",
            [](QueryBuilder& q, const Till&) {
                q.order(QStringLiteral("remaining_amount"), SortOrder::Desc, Nulls::Last);
            },
            "phone,oven,fridge,tv");
        // The null of the tv comes before the 0 of the fridge, so a backend that took null for
        // zero could not be sure to pass.
        row(
            "ascending, nulls first",
            [](QueryBuilder& q, const Till&) {
                q.order(QStringLiteral("remaining_amount"), SortOrder::Asc, Nulls::First);
            },
            "tv,fridge,oven,phone");
        // With no word about nulls, descending order follows PostgreSQL, where a null sorts as if
        // larger than any value: tv first, then 150000, 99.5 and 0.
        row(
            "descending puts nulls first by default",
            [](QueryBuilder& q, const Till&) {
                q.order(QStringLiteral("remaining_amount"), SortOrder::Desc);
            },
            "tv,phone,oven,fridge");
        // The fridge has no group, and a null equals nothing, so only the two contracts of the
        // first group are left.
        row(
            "eq on a reference",
            [=](QueryBuilder& q, const Till& s) { byDue(q.eq(QStringLiteral("group_id"), s.groupA)); },
            "phone,oven");
        row(
            "is null", [=](QueryBuilder& q, const Till&) { byDue(q.isNull(QStringLiteral("group_id"))); },
            "fridge");
        row(
            "in",
            [=](QueryBuilder& q, const Till&) {
                const QVariantList wanted{QStringLiteral("phone"), QStringLiteral("tv")};
                byDue(q.in(QStringLiteral("item_type"), wanted));
            },
            "phone,tv");
        row(
            "in nothing", [=](QueryBuilder& q, const Till&) { byDue(q.in(QStringLiteral("item_type"), {})); },
            "");
        row(
            "neq", [=](QueryBuilder& q, const Till&) { byDue(q.neq(QStringLiteral("item_type"), "phone")); },
            "fridge,oven,tv");
        // The lower bound is included and the upper is not: the fridge is due on 15 July exactly
        // and stays, the tv is due on 1 August exactly and drops out.
        row(
            "a date range",
            [=](QueryBuilder& q, const Till&) {
                byDue(q.gte(QStringLiteral("due_date"), "2025-07-15")
                          .lt(QStringLiteral("due_date"), "2025-08-01"));
            },
            "fridge,oven");
        // The oven's 99.5 equals the bound and must match, so the amount may not be rounded or
        // compared as text. The tv drops out because a comparison with null is never true.
        row(
            "a number compared with a decimal",
            [=](QueryBuilder& q, const Till&) { byDue(q.lte(QStringLiteral("remaining_amount"), 99.5)); },
            "fridge,oven");
        // The pattern is in capitals and the stored name is not, so the match shows that case is
        // ignored; the percent sign stands for any text before it.
        row(
            "ilike",
            [=](QueryBuilder& q, const Till&) { byDue(q.ilike(QStringLiteral("item_type"), "%VEN")); },
            "oven");
        // A comma between two conditions means either one is enough: the tv matches by its name,
        // the fridge by its remaining amount of 0.
        row(
            "or text",
            [=](QueryBuilder& q, const Till&) { byDue(q.orFilter("item_type.eq.tv,remaining_amount.eq.0")); },
            "fridge,tv");
        // Each branch brings in one contract. The phone's 150000 lies between 100 and 200000, the
        // oven's 99.5 does not and comes in only by its name, and the tv only by its null amount.
        // The commas inside the brackets must not split the outer list.
        row(
            "or text with and, in and is",
            [=](QueryBuilder& q, const Till&) {
                byDue(
                    q.orFilter("and(remaining_amount.gt.100,remaining_amount.lt.200000),item_type.in.(oven),"
                               "remaining_amount.is.null"));
            },
            "phone,oven,tv");
        row(
            "or text negated",
            [=](QueryBuilder& q, const Till&) { byDue(q.orFilter("not.item_type.eq.phone")); },
            "fridge,oven,tv");
        // Quotes are taken off before comparing, so "tv" matches the plain name. The second value
        // has a comma inside its quotes; a parser that split there would see a malformed condition
        // and refuse the request.
        row(
            "or text with a quoted value",
            [=](QueryBuilder& q, const Till&) {
                byDue(q.orFilter("item_type.eq.\"tv\",item_type.eq.\"a,b\""));
            },
            "tv");
        // Both ends count and the first row is 0, so 1 to 2 gives the second and third contract by
        // due date.
        row(
            "range",
            [=](QueryBuilder& q, const Till&) {
                byDue(q);
                q.range(1, 2);
            },
            "fridge,oven");
        // An end beyond the last row is no error. Of the four rows 0 to 3, only row 3 lies in the
        // asked range.
        row(
            "range past the end",
            [=](QueryBuilder& q, const Till&) {
                byDue(q);
                q.range(3, 10);
            },
            "tv");
        row(
            "limit",
            [=](QueryBuilder& q, const Till&) {
                byDue(q);
                q.limit(1);
            },
            "phone");
        // The embedded table has to be in the select before its column can order the parents. Ali
        // comes before the Arabic name, and within each customer the due date decides: oven (16
        // July) before tv (1 August), then phone before fridge.
        row(
            "order by an embedded column",
            [](QueryBuilder& q, const Till&) {
                q.select(QStringLiteral("item_type, customers(cust_name)"))
                    .order(QStringLiteral("customers.cust_name"))
                    .order(QStringLiteral("due_date"));
            },
            "oven,tv,phone,fridge");
        // A filter on an embedded table thins out the embedded list, not the contracts. Only the
        // phone has a payment above 30000, yet all four contracts come back.
        row(
            "a filter on an embed keeps the parents",
            [=](QueryBuilder& q, const Till&) {
                q.select(QStringLiteral("item_type, payments(amount_paid)"))
                    .gt(QStringLiteral("payments.amount_paid"), 30000);
                byDue(q);
            },
            "phone,fridge,oven,tv");
    }
    void rowsAndOrder()
    {
        QFETCH(Build, build);
        QFETCH(QString, expected);
        QueryBuilder q = contracts();
        // A default that a Build may replace with a select of its own, as the embedding cases do.
        // Whatever it selects has to include item_type, because items() reads that column.
        q.select(QStringLiteral("item_type"));
        build(q, m_shop);
        const auto rows = run(q.execute());
        QVERIFY2(rows.ok(), why(rows));
        QCOMPARE(items(*rows), expected);
    }

    // Embeds come back as the screens read them: to-one as a row or null, to-many as a list
    // (restricted by a filter on it), numbers as whole numbers or decimals, moments in UTC.
    void embedsAndValues()
    {
        // The select uses three forms of embed: a plain table, a table renamed to grp and tied to
        // a named foreign key, and a list of child rows. The due date order fixes the indexes used
        // below: 0 phone, 1 fridge, 2 oven, 3 tv.
        const auto rows = run(
            contracts()
                .select(QStringLiteral("id, item_type, remaining_amount, interest_rate, created_at, "
                                       "customers(cust_name), grp:groups!fk_installments_group(group_name), "
                                       "payments(amount_paid, payment_date)"))
                .gte(QStringLiteral("payments.amount_paid"), 30000)
                .order(QStringLiteral("due_date"))
                .execute());
        QVERIFY2(rows.ok(), why(rows));
        // A failed QCOMPARE leaves the test function, so the indexed reads after it cannot run
        // past the end of a shorter list.
        QCOMPARE(rows->size(), 4);
        const RowMap& phone = rows->at(0);
        // The keys must come in the order of the select, with the embed under its new name grp and
        // not under groups.
        QCOMPARE(phone.keys(), (QStringList{"id", "item_type", "remaining_amount", "interest_rate",
                                            "created_at", "customers", "grp", "payments"}));
        // The type is checked as well as the value: an amount without a fraction arrives as a
        // 64-bit integer and one with a fraction as a double, here 2.5 and 99.5.
        QCOMPARE(phone.value("remaining_amount").metaType().id(), QMetaType::LongLong);
        QCOMPARE(phone.value("remaining_amount").toLongLong(), 150000);
        QCOMPARE(phone.value("interest_rate").metaType().id(), QMetaType::Double);
        QCOMPARE(rows->at(2).value("remaining_amount").toDouble(), 99.5);
        QVERIFY2(phone.text("created_at").endsWith(QLatin1String("+00:00")),
                 qPrintable(phone.text("created_at")));
        QCOMPARE(phone.text("created_at").size(), 29); // yyyy-MM-ddTHH:mm:ss.zzz+00:00
        QCOMPARE(phone.embedded("customers").text("cust_name"), QStringLiteral("سارة"));
        QCOMPARE(phone.embedded("grp").text("group_name"), QStringLiteral("الأولى"));
        QVERIFY(rows->at(1).value("grp").isNull()); // the fridge has no group
        // The phone has two payments, and the filter at 30000 removes the one of 25000.5, so one
        // is left.
        const RowList payments = phone.embeddedList("payments");
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first().value("amount_paid").toLongLong(), 50000);
        QCOMPARE(payments.first().text("payment_date"), QStringLiteral("2025-07-10"));
        QCOMPARE(rows->at(3).embeddedList("payments").size(), 0);
        // A contract without payments still carries a list, only an empty one. A null here would
        // have another type and fail, even though the size check above might not notice it.
        QCOMPARE(rows->at(3).value("payments").metaType(), QMetaType::fromType<RowList>());
    }

    // A request that names what is not there is refused with the code the screens test.
    void refusals_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QString>("code");
        // The expected codes are of two kinds: five-character PostgreSQL states such as 42703 for
        // an undefined column or 22P02 for text that is no number, and PGRST codes for requests
        // whose shape is refused. Both backends must answer with the same ones.
        QTest::newRow("unknown column")
            << Build([](QueryBuilder& q, const Till&) { q.select(QStringLiteral("nope")); }) << "42703";
        // The whole text, quote and all, is taken as the name of one column, so it ends the same
        // way as any other name the table does not have.
        QTest::newRow("unknown filter column")
            << Build([](QueryBuilder& q, const Till&) { q.eq(QStringLiteral("x\" OR 1=1 --"), 1); })
            << "42703";
        QTest::newRow("no relationship")
            << Build([](QueryBuilder& q, const Till&) { q.select(QStringLiteral("id, delegates(id)")); })
            << "PGRST200";
        // The column exists, but this request selects no embed of customers, so there is nothing
        // for the filter to act on. The embedding cases above show the same path working once the
        // table is selected.
        QTest::newRow("filter on an embed not asked for")
            << Build([](QueryBuilder& q, const Till&) { q.eq(QStringLiteral("customers.cust_name"), "x"); })
            << "PGRST100";
        QTest::newRow("malformed or text")
            << Build([](QueryBuilder& q, const Till&) { q.orFilter("item_type.eq"); }) << "PGRST100";
        QTest::newRow("a number that is none")
            << Build([](QueryBuilder& q, const Till&) { q.eq(QStringLiteral("remaining_amount"), "12a"); })
            << "22P02";
        QTest::newRow("a negative offset")
            << Build([](QueryBuilder& q, const Till&) { q.offset(-1); }) << "PGRST103";
    }
    void refusals()
    {
        QFETCH(Build, build);
        QFETCH(QString, code);
        QueryBuilder q = contracts();
        // Unlike in rowsAndOrder(), no select is set beforehand, so what is refused comes from the
        // Build alone.
        build(q, m_shop);
        QCOMPARE(codeOf(run(q.execute())), code);
    }

    void singleAndMaybeSingle()
    {
        // The first group holds the phone and the oven, and single() treats two rows as an error
        // instead of picking one.
        const auto two = run(
            contracts().select(QStringLiteral("id")).eq(QStringLiteral("group_id"), m_shop.groupA).single());
        QVERIFY(!two.ok());
        QCOMPARE(two.error().code, QString(errc::SingleRow));
        // maybeSingle() tells "no row" apart from a failure: the request succeeds and the optional
        // inside the result is empty.
        const auto none = run(contracts()
                                  .select(QStringLiteral("id"))
                                  .eq(QStringLiteral("item_type"), "nothing")
                                  .maybeSingle());
        QVERIFY2(none.ok(), why(none));
        QVERIFY(!none->has_value());
    }

    // Writes: returning the written rows in the select's shape, upserts on a unique key, the
    // 23505 of a duplicate, deletes that answer the rows as they were.
    // A list longer than the server reads at a time comes whole, in its order, with its embeds,
    // and only the caller's rows: 2,600 contracts of a merchant of its own, asked without a limit
    // and with one past what there is.
    void aLongListComesWhole()
    {
        // The 2600 contracts go to a separate merchant, because other tests expect the first till
        // to hold exactly four.
        const auto keeper = m_backend.newMerchant();
        const QString group = addGroup(*keeper->client, keeper->uid(), QStringLiteral("الكل"));
        const QString customer = addCustomer(*keeper->client, keeper->uid());
        // This local list hides the method contracts() for the rest of the function, so requests
        // here start from keeper.
        RowList contracts;
        // Names are padded to four digits so that text order equals number order; without it, 999
        // would sort after 2599. Only odd numbers get a group, which lets the checks below meet a
        // row with one and a row without one side by side.
        for (int i = 0; i < 2600; ++i)
            contracts.append(RowMap{{"user_id", keeper->uid()},
                                    {"customer_id", customer},
                                    {"group_id", i % 2 ? QVariant(group) : QVariant()},
                                    {"item_type", QStringLiteral("سلعة %1").arg(i, 4, 10, QLatin1Char('0'))},
                                    {"total_with_interest", 1000},
                                    {"remaining_amount", 1000}});
        const auto inserted = attempt(keeper->from(QStringLiteral("installments")).insert(contracts));
        QVERIFY2(inserted.ok(), why(inserted));
        // The second pass sets a limit of 5000, well above the 2600 rows, so a limit must not cut
        // the list short either.
        for (const std::optional<qint64> limit : {std::optional<qint64>(), std::optional<qint64>(5000)}) {
            QueryBuilder q = keeper->from(QStringLiteral("installments"))
                                 .select(QStringLiteral("item_type, customers(id), groups(group_name)"))
                                 .order(QStringLiteral("item_type"), SortOrder::Desc);
            if (limit)
                q.limit(*limit);
            const RowList rows = fetch(q);
            // Descending order puts 2599 first, an odd number with a group, and 2598 second, an
            // even one whose group is null. The total and both ends together show that nothing was
            // lost between the reads.
            QCOMPARE(rows.size(), 2600);
            QCOMPARE(rows.first().text("item_type"), QStringLiteral("سلعة 2599"));
            QCOMPARE(rows.last().text("item_type"), QStringLiteral("سلعة 0000"));
            QCOMPARE(rows.at(0).embedded("groups").text("group_name"), QStringLiteral("الكل"));
            QVERIFY(rows.at(1).value("groups").isNull());
            QCOMPARE(rows.at(1).embedded("customers").text("id"), customer);
        }
    }

    void writes()
    {
        const QString uid = m_shop.merchant.id;
        // Two rows go in with one request, and the answer has to keep their order.
        const auto inserted = run(m_a->from(QStringLiteral("groups"))
                                      .insert(RowList{RowMap{{"user_id", uid}, {"group_name", "w1"}},
                                                      RowMap{{"user_id", uid}, {"group_name", "w2"}}})
                                      .select(QStringLiteral("group_name, user_id"))
                                      .execute());
        QVERIFY2(inserted.ok(), why(inserted));
        QCOMPARE(texts(*inserted, QStringLiteral("group_name")), (QStringList{"w1", "w2"}));
        // The filter matches the old name while the answer carries the new one, so returned rows
        // show the state after the update.
        const auto updated = run(m_a->from(QStringLiteral("groups"))
                                     .update(RowMap{{"group_name", "w3"}})
                                     .eq(QStringLiteral("group_name"), "w2")
                                     .select(QStringLiteral("group_name"))
                                     .execute());
        QVERIFY2(updated.ok(), why(updated));
        QCOMPARE(texts(*updated, QStringLiteral("group_name")), QStringList{"w3"});
        // It does not matter whether the merchant already has a settings row: the conflict column
        // turns a second insert into an update, and one row comes back either way. After this a
        // row surely exists, which the plain insert below needs in order to fail as a duplicate.
        const auto upserted = run(m_a->from(QStringLiteral("user_settings"))
                                      .upsert(RowMap{{"user_id", uid}}, QStringLiteral("user_id"))
                                      .select(QStringLiteral("user_id"))
                                      .execute());
        QVERIFY2(upserted.ok(), why(upserted));
        QCOMPARE(upserted->size(), 1);
        const auto twice =
            run(m_a->from(QStringLiteral("user_settings")).insert(RowMap{{"user_id", uid}}).execute());
        QCOMPARE(codeOf(twice), QStringLiteral("23505"));
        // Takes away both groups this test made, w1 and the renamed w3, so the till has its two
        // groups again.
        const auto removed =
            run(m_a->from(QStringLiteral("groups"))
                    .remove()
                    .in(QStringLiteral("group_name"), {QStringLiteral("w1"), QStringLiteral("w3")})
                    .select(QStringLiteral("group_name"))
                    .execute());
        QVERIFY2(removed.ok(), why(removed));
        QCOMPARE(removed->size(), 2);
    }

    // What another merchant, or nobody, tries through the client against A's rows.
    void isolation_data()
    {
        QTest::addColumn<QString>("attack");
        // isolation() picks its branch by comparing these texts, so a new name here needs a branch
        // with exactly the same text there.
        for (const char* a :
             {"read", "read by user_id", "update", "delete", "insert as A", "refer to A's customer",
              "move a reference to A's", "anonymous read", "pay into A's contract", "pay as A"})
            QTest::newRow(a) << QString::fromLatin1(a);
    }
    void isolation()
    {
        QFETCH(QString, attack);
        const QString a = m_shop.merchant.id;
        const QString b = m_other.merchant.id;
        const QString table = QStringLiteral("installments");
        // The counts and values come from the backend object and not from a client, so they cover
        // the rows of all merchants. They are taken before the attempt and compared again after
        // it, whichever branch ran.
        const qint64 before = m_backend.count(table);
        const QString remainingBefore =
            m_backend.valueOf(table, QStringLiteral("remaining_amount"), m_shop.phone);
        // Placeholders only: each branch assigns the one it uses.
        Result<RowList> outcome = RowList{};
        Result<QVariant> reply = QVariant();
        if (attack == QLatin1String("read")) {
            outcome = run(m_b->from(table)
                              .select(QStringLiteral("id"))
                              .eq(QStringLiteral("id"), m_shop.phone)
                              .execute());
            // A hidden row is no error. The request succeeds with no rows, just as if the id did
            // not exist.
            QVERIFY(outcome.ok());
            QCOMPARE(outcome->size(), 0);
        } else if (attack == QLatin1String("read by user_id")) {
            outcome = run(m_b->from(QStringLiteral("payments"))
                              .select(QStringLiteral("id"))
                              .eq(QStringLiteral("user_id"), a)
                              .execute());
            QVERIFY(outcome.ok());
            QCOMPARE(outcome->size(), 0);
        } else if (attack == QLatin1String("update")) {
            // The update succeeds but finds no row to change. That the amount is still the old one
            // is checked at the end of the function.
            outcome = run(m_b->from(table)
                              .update(RowMap{{"remaining_amount", 1}})
                              .eq(QStringLiteral("id"), m_shop.phone)
                              .select(QStringLiteral("id"))
                              .execute());
            QVERIFY2(outcome.ok(), why(outcome));
            QCOMPARE(outcome->size(), 0);
        } else if (attack == QLatin1String("delete")) {
            // The tv has no payments, so no reference from another table would hold the row back;
            // only row security keeps it. The answer is not inspected, and the count at the end
            // shows whether the row survived.
            outcome = run(m_b->from(table).remove().eq(QStringLiteral("id"), m_shop.tv).execute());
            QVERIFY2(outcome.ok(), why(outcome));
        } else if (attack == QLatin1String("insert as A")) {
            // A write under a foreign user_id is refused with an error (42501, insufficient
            // privilege), where a read of foreign rows merely comes back empty.
            outcome = run(m_b->from(QStringLiteral("customers"))
                              .insert(RowMap{{"user_id", a}, {"cust_name", "x"}})
                              .execute());
            QCOMPARE(codeOf(outcome), QStringLiteral("42501"));
        } else if (attack == QLatin1String("refer to A's customer")) {
            // The row is B's own and passes the ownership check, but its customer belongs to A.
            // The refusal is that of a broken foreign key, 23503, the same as for a customer that
            // does not exist.
            outcome =
                run(m_b->from(table)
                        .insert(RowMap{{"user_id", b}, {"customer_id", m_shop.sara}, {"item_type", "x"}})
                        .execute());
            QCOMPARE(codeOf(outcome), QStringLiteral("23503"));
        } else if (attack == QLatin1String("move a reference to A's")) {
            outcome = run(m_b->from(table)
                              .update(RowMap{{"customer_id", m_shop.sara}})
                              .eq(QStringLiteral("id"), m_other.phone)
                              .execute());
            QCOMPARE(codeOf(outcome), QStringLiteral("23503"));
            QCOMPARE(m_backend.valueOf(table, QStringLiteral("customer_id"), m_other.phone), m_other.sara);
        } else if (attack == QLatin1String("anonymous read")) {
            outcome = run(m_nobody->from(table).select(QStringLiteral("id")).execute());
            QVERIFY2(outcome.ok(), why(outcome));
            QCOMPARE(outcome->size(), 0);
        } else if (attack == QLatin1String("pay into A's contract")) {
            // The figures fit the contract, 150000 less 1000 being 149000, so the refusal cannot
            // come from a wrong amount. B gives its own id here and A's in the next branch. A
            // refusal may be a failed request or a reply without success, and both are accepted.
            reply = run(m_b->rpc(QStringLiteral("save_payment_tx_v2"),
                                 paymentParams(b, m_shop.phone, m_shop.sara, m_shop.groupA, 1000, 149000)));
            QVERIFY(!reply.ok() || !reply->toMap().value(QStringLiteral("success")).toBool());
        } else if (attack == QLatin1String("pay as A")) {
            reply = run(m_b->rpc(QStringLiteral("save_payment_tx_v2"),
                                 paymentParams(a, m_shop.phone, m_shop.sara, m_shop.groupA, 1000, 149000)));
            QVERIFY(!reply.ok() || !reply->toMap().value(QStringLiteral("success")).toBool());
        }
        QCOMPARE(m_backend.count(table), before);
        QCOMPARE(m_backend.valueOf(table, QStringLiteral("remaining_amount"), m_shop.phone), remainingBefore);
        // Two tills with two payments each. The number is fixed, so nothing that runs before this
        // test may leave a payment behind.
        QCOMPARE(m_backend.count(QStringLiteral("payments")), 4);
    }

    // A payment through the procedure: the contract's remaining amount goes down inside it, and
    // more than is left is refused without a trace.
    void payment()
    {
        FakePreferenceStore prefs;
        auto client = m_backend.openClient(prefs);
        // A third merchant with a till of its own, so that the oven of the first till keeps its
        // 99.5.
        const Till s = seedTill(*client, QStringLiteral("7701239999"));
        // Pays 50 of the oven's 99.5 and passes the 49.5 that should remain. The value is then
        // read from the store, not taken from the reply.
        const auto paid = run(client->rpc(QStringLiteral("save_payment_tx_v2"),
                                          paymentParams(s.merchant.id, s.oven, s.ali, s.groupA, 50, 49.5)));
        QVERIFY2(paid.ok(), why(paid));
        QVERIFY2(paid->toMap().value(QStringLiteral("success")).toBool(),
                 QJsonDocument(QJsonObject::fromVariantMap(paid->toMap())).toJson().constData());
        QCOMPARE(m_backend.valueOf(QStringLiteral("installments"), QStringLiteral("remaining_amount"), s.oven)
                     .toDouble(),
                 49.5);
        // Only 49.5 is left, so a payment of 60 would end at -10.5. The checks below make sure
        // that neither half went through: one payment row, and still 49.5 remaining.
        const auto tooMuch =
            run(client->rpc(QStringLiteral("save_payment_tx_v2"),
                            paymentParams(s.merchant.id, s.oven, s.ali, s.groupA, 60, -10.5)));
        QVERIFY(!tooMuch.ok() || !tooMuch->toMap().value(QStringLiteral("success")).toBool());
        const auto rows = run(client->from(QStringLiteral("payments"))
                                  .select(QStringLiteral("amount_paid"))
                                  .eq(QStringLiteral("installment_id"), s.oven)
                                  .execute());
        QVERIFY2(rows.ok(), why(rows));
        QCOMPARE(rows->size(), 1);
        QCOMPARE(m_backend.valueOf(QStringLiteral("installments"), QStringLiteral("remaining_amount"), s.oven)
                     .toDouble(),
                 49.5);
    }

    // A change committed by one client reaches another client of the same merchant, filtered as
    // subscribed, and nothing of another merchant's does.
    void changesReachTheMerchantsOtherDevice()
    {
        // A new preference store makes this a second device: it signs in by itself to the same
        // account that m_a already uses.
        FakePreferenceStore prefs;
        auto second = m_backend.openClient(prefs);
        QVERIFY(run(second->auth().signInWithPassword(m_shop.merchant.email, m_shop.merchant.password)).ok());
        QList<ChangePayload> seen;
        // Declared after the list, so at the end of the function it is destroyed before the list
        // the callback writes to.
        QObject owner;
        second->channel(QStringLiteral("public:customers"), &owner)
            .onPostgresChanges(ChangeEvent::All, QStringLiteral("public"), QStringLiteral("customers"),
                               QStringLiteral("user_id=eq.") + m_shop.merchant.id,
                               [&seen](const ChangePayload& c) { seen.append(c); })
            .subscribe();
        QTest::qWait(300); // listening starts with the channel
        // The foreign row is written before the expected one, so by the time the merchant's own
        // change arrives a wrongly delivered one has most likely arrived too. The short wait at
        // the end catches a straggler.
        addCustomer(*m_b, m_other.merchant.id, QStringLiteral("ليس لك"));
        const QString id = addCustomer(*m_a, m_shop.merchant.id, QStringLiteral("جديد"));
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 5000);
        QCOMPARE(seen.first().type, ChangeEvent::Insert);
        QCOMPARE(seen.first().table, QStringLiteral("customers"));
        QCOMPARE(seen.first().newRow.text("id"), id);
        QCOMPARE(seen.first().newRow.text("cust_name"), QStringLiteral("جديد"));
        QTest::qWait(200);
        QCOMPARE(seen.size(), 1);
    }

    // A stored sign-in is taken up by the next client on the device, which then reads as the
    // merchant; signing out ends it on the server too.
    void storedSession()
    {
        FakePreferenceStore prefs;
        auto first = m_backend.openClient(prefs);
        QVERIFY(run(first->auth().signInWithPassword(m_shop.merchant.email, m_shop.merchant.password)).ok());
        // A failed attempt on the same client must leave the stored sign-in alone; the client
        // opened next proves it by starting out as the merchant.
        const auto wrong =
            run(first->auth().signInWithPassword(m_shop.merchant.email, QStringLiteral("wrong-one")));
        QVERIFY(!wrong.ok());
        QCOMPARE(wrong.error().code, QStringLiteral("invalid_credentials"));
        // Gets the same preference store and never calls a sign-in method, so its user can only
        // come from what the first client stored.
        auto restored = m_backend.openClient(prefs);
        QVERIFY(restored->auth().currentUser().has_value());
        QCOMPARE(restored->auth().currentUser()->id, m_shop.merchant.id);
        const auto mine =
            run(restored->from(QStringLiteral("installments")).select(QStringLiteral("id")).execute());
        QVERIFY2(mine.ok(), why(mine));
        QCOMPARE(mine->size(), 4);
        QVERIFY(run(restored->auth().signOut()).ok());
        QVERIFY(!restored->auth().currentUser());
        // After signing out, the same request still succeeds but sees no rows, like the anonymous
        // read in isolation().
        const auto none =
            run(restored->from(QStringLiteral("installments")).select(QStringLiteral("id")).execute());
        QVERIFY2(none.ok(), why(none));
        QCOMPARE(none->size(), 0);
    }

    // An account is opened only for a phone proved a moment before, and one proof opens one
    // account: the same phone under another address finds its proof taken.
    void aSignUpTakesOneProofOfItsPhone()
    {
        FakePreferenceStore prefs;
        auto client = m_backend.openClient(prefs);
        // The empty last argument is the missing proof. The address is new, so the missing proof
        // is the only reason for the refusal.
        const auto unproved = run(client->auth().signUp(QStringLiteral("9647501234500@velto.app"),
                                                        QStringLiteral("Secret-123"), QString()));
        QVERIFY(!unproved.ok());
        QCOMPARE(unproved.error().code, QStringLiteral("phone_not_verified"));
        QCOMPARE(unproved.error().details, QStringLiteral("auth"));
        const QString proof = provePhone(*client, QStringLiteral("7501234500"));
        const auto proved = run(client->auth().signUp(QStringLiteral("9647501234500@velto.app"),
                                                      QStringLiteral("Secret-123"), proof));
        QVERIFY2(proved.ok(), proved.ok() ? "" : qPrintable(proved.error().toString()));
        // Ends the session of the new account, so that the next sign-up starts from a signed-out
        // client.
        QVERIFY(run(client->auth().signOut()).ok());
        // Only the part after the at sign differs, so the address is not yet taken and the refusal
        // must come from the used proof. The code is the same as for no proof at all.
        const auto again = run(client->auth().signUp(QStringLiteral("9647501234500@other.app"),
                                                     QStringLiteral("Secret-123"), proof));
        QCOMPARE(again.ok() ? QString() : again.error().code, QStringLiteral("phone_not_verified"));
    }

    // Whether a phone has an account is asked before anyone signs in; the answer holds the phone,
    // never the digest, and the digest itself cannot be asked for.
    void aPhoneLookupRevealsNoDigest()
    {
        const QString table = QStringLiteral("users_full_profile");
        const auto found = run(m_nobody->from(table)
                                   .select(QStringLiteral("phone"))
                                   .eq(QStringLiteral("phone"), m_shop.merchant.phone)
                                   .execute());
        QVERIFY2(found.ok(), why(found));
        QCOMPARE(texts(*found, QStringLiteral("phone")), QStringList{m_shop.merchant.phone});
        // A number without an account gives an empty answer and no error, which is how a caller
        // tells the two cases apart.
        const auto none = run(m_nobody->from(table)
                                  .select(QStringLiteral("phone"))
                                  .eq(QStringLiteral("phone"), "+9647000000000")
                                  .execute());
        QVERIFY2(none.ok(), why(none));
        QCOMPARE(none->size(), 0);
        // Even for the merchant's own row, a star leaves out the digest column without failing.
        // Naming that column, as the request below does, is refused with 42501.
        const auto everything = run(m_b->from(table)
                                        .select(QStringLiteral("*"))
                                        .eq(QStringLiteral("id"), m_other.merchant.id)
                                        .single());
        QVERIFY2(everything.ok(), why(everything));
        QVERIFY(!everything->contains(QStringLiteral("password_hash")));
        const auto digest = run(m_b->from(table).select(QStringLiteral("password_hash")).execute());
        QCOMPARE(codeOf(digest), QStringLiteral("42501"));
    }

    // Linking a customer to the portal reads the portal account by its name and learns only
    // whether a code is set, never the code's digest; the digest is never compared either.
    void aPortalAccountShowsOnlyWhetherItHasACode()
    {
        const QString phone = QStringLiteral("07501230000");
        // The digest covers the phone and the code joined by a bar, so the same code gives a
        // different digest for each phone.
        const QString digest = local::Passwords::sha256Hex(phone + QStringLiteral("|123456"));
        const auto written = run(m_a->from(QStringLiteral("customer_accounts"))
                                     .insert(RowMap{{"username", phone},
                                                    {"password", digest},
                                                    {"user_id", m_shop.merchant.id},
                                                    {"customer_id", m_shop.sara}})
                                     .execute());
        QVERIFY2(written.ok(), why(written));
        const auto account = run(m_a->from(QStringLiteral("customer_accounts"))
                                     .select(QStringLiteral("id, username, password"))
                                     .eq(QStringLiteral("username"), phone)
                                     .maybeSingle());
        QVERIFY2(account.ok(), why(account));
        QVERIFY(account->has_value());
        QCOMPARE((*account)->text(QStringLiteral("username")), phone);
        // The row is read by the merchant who wrote the digest a moment ago, and even so a fixed
        // marker stands in its place.
        QCOMPARE((*account)->text(QStringLiteral("password")),
                 QString::fromLatin1(local::SecretPresenceMarker));
        // A filter that matched would confirm a guessed digest, so the comparison is refused as
        // well, even with the right value. For delegates, in the next test, the same kind of
        // filter is allowed.
        const auto compared = run(m_a->from(QStringLiteral("customer_accounts"))
                                      .select(QStringLiteral("id"))
                                      .eq(QStringLiteral("password"), digest)
                                      .execute());
        QCOMPARE(codeOf(compared), QStringLiteral("42501"));
    }

    // A delegate signs in by its digest compared inside the store, which never hands it out.
    void aDelegatesDigestIsComparedNotRead()
    {
        addDelegate(*m_a, m_shop.merchant.id, QStringLiteral("collector-of-a"), true);
        // Both filters must hold. The digest is worked out here and sent as a filter value, so a
        // wrong password ends in no rows and not in an error.
        const auto match = [&](const QString& password) {
            return run(m_a->from(QStringLiteral("delegates"))
                           .select(QStringLiteral("id, username, isactive"))
                           .eq(QStringLiteral("username"), QStringLiteral("collector-of-a"))
                           .eq(QStringLiteral("password"), local::Passwords::sha256Hex(password))
                           .execute());
        };
        const auto right = match(QStringLiteral("delegate-pw"));
        QVERIFY2(right.ok(), why(right));
        QCOMPARE(right->size(), 1);
        QVERIFY(!right->first().contains(QStringLiteral("password")));
        const auto wrong = match(QStringLiteral("guess"));
        QVERIFY2(wrong.ok(), why(wrong));
        QCOMPARE(wrong->size(), 0);
        // The name and password are right, but the client belongs to another merchant. Row
        // security hides the delegate, so the answer is the same as for a wrong password.
        const auto byOther = run(
            m_b->from(QStringLiteral("delegates"))
                .select(QStringLiteral("id"))
                .eq(QStringLiteral("username"), QStringLiteral("collector-of-a"))
                .eq(QStringLiteral("password"), local::Passwords::sha256Hex(QStringLiteral("delegate-pw")))
                .execute());
        QVERIFY2(byOther.ok(), why(byOther));
        QCOMPARE(byOther->size(), 0);
    }

    // The migrator applies each file once, in the order of its number, each in a transaction of
    // its own with its line in the version table: a failing file leaves nothing of itself, and a
    // database that has a version the program does not know is left alone.
    void theMigratorAppliesEachFileOnce()
    {
        // QSKIP leaves the function at once, so the PostgreSQL calls below are reached only on a
        // backend that has one.
        if (m_backend.kind() == BackendKind::Embedded)
            QSKIP("the embedded store migrates itself");
        QTemporaryDir folder;
        const auto write = [&](const char* name, const char* sql) {
            QFile f(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(sql);
        };
        write("0001_first.sql", "CREATE TABLE public.m1 (n int); INSERT INTO public.m1 VALUES (1);");
        write("0002_second.sql", "INSERT INTO public.m1 VALUES (2);");
        // The process id keeps two test runs on the same server from picking the same name. The
        // migrator gets a new database because the one under test already has its tables.
        const QString name = QStringLiteral("velto_migrator_%1").arg(QCoreApplication::applicationPid());
        QVERIFY(m_backend.postgres()->admin(QStringLiteral("CREATE DATABASE %1").arg(name)));
        const QString target = qEnvironmentVariable("VELTO_PG_TEST_DSN") + QStringLiteral(" dbname=") + name;
        // The answer lists the versions applied by this call, not all that the database has: 1 and
        // 2 now, none on the second call.
        const auto first = pg::PgMigrator::apply(target, folder.path());
        QVERIFY2(first.ok(), qPrintable(first ? QString() : first.error().details));
        QCOMPARE(*first, (QList<int>{1, 2}));
        const auto again = pg::PgMigrator::apply(target, folder.path());
        QVERIFY(again.ok());
        QCOMPARE(again->size(), 0);
        // The insert is valid and comes before the call that fails, so the file breaks halfway
        // through, which is the case its transaction is there for.
        write("0003_broken.sql", "INSERT INTO public.m1 VALUES (3); SELECT no_such_function();");
        QVERIFY(!pg::PgMigrator::apply(target, folder.path()).ok());
        QFile::remove(folder.filePath(QStringLiteral("0003_broken.sql")));
        // With this file gone the folder knows only version 1 while the database records 2, so the
        // database looks newer than the program and has to be refused.
        QFile::remove(folder.filePath(QStringLiteral("0002_second.sql")));
        const auto newer = pg::PgMigrator::apply(target, folder.path());
        QVERIFY(!newer.ok());
        QVERIFY2(newer.error().message.contains(QLatin1String("newer")), qPrintable(newer.error().message));
        // FORCE ends connections that are still open to the database, which would otherwise make
        // the drop fail.
        QVERIFY(m_backend.postgres()->admin(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name)));
    }

    // The database ends every connection of the server (a restart, a network that dropped): the
    // request caught in it fails with the connection's error at once, the next one connects
    // again, and the change feed comes back by itself and tells its subscribers to load what they
    // missed. Then the server program itself dies and starts again on its port, with the same end.
    void aLostConnectionIsAnErrorAndComesBack()
    {
        if (m_backend.kind() == BackendKind::Embedded)
            QSKIP("the embedded store has no connection to lose");
        FakePreferenceStore prefs;
        auto client = m_backend.openClient(prefs);
        // The cast gives access to realtimeListening() and is checked, so the test stops here if
        // the client is of another type. The pointer is borrowed and valid only as long as client
        // lives.
        auto* shared = qobject_cast<remote::RemoteBackendClient*>(client.get());
        QVERIFY(shared);
        QVERIFY(run(client->auth().signInWithPassword(m_shop.merchant.email, m_shop.merchant.password)).ok());
        QList<ChangePayload> seen;
        QObject owner;
        client->channel(QStringLiteral("public:groups"), &owner)
            .onPostgresChanges(ChangeEvent::All, QStringLiteral("public"), QStringLiteral("groups"),
                               QStringLiteral("user_id=eq.") + m_shop.merchant.id,
                               [&seen](const ChangePayload& c) { seen.append(c); })
            .subscribe();
        // The feed must be up before the connections are cut, or the test would watch a first
        // start and not a return.
        QTRY_VERIFY_WITH_TIMEOUT(shared->realtimeListening(), 5000);

        // Ends the sessions that the server's database role holds in this database. The admin
        // connection that runs the statement belongs to another role, so it does not end itself.
        QVERIFY(m_backend.postgres()->admin(QStringLiteral(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'velto_server' "
            "AND datname = current_database()")));
        QElapsedTimer caught;
        caught.start();
        // Whether this request meets the dead connection depends on timing, so success is allowed.
        // If it fails, it has to be with the network code, and in either case within five seconds.
        const auto during =
            run(client->from(QStringLiteral("installments")).select(QStringLiteral("id")).execute());
        QVERIFY(caught.elapsed() < 5000);
        if (!during.ok())
            QCOMPARE(during.error().code, QString(errc::Network));
        const auto after =
            run(client->from(QStringLiteral("installments")).select(QStringLiteral("id")).execute());
        QVERIFY2(after.ok(), why(after));
        QCOMPARE(after->size(), 4);
        // The other clients of this test lost theirs too: each request of theirs reconnects.
        for (BackendClient* other : {m_a.get(), m_b.get(), m_nobody.get()})
            if (other)
                (void)run(other->from(QStringLiteral("groups")).select(QStringLiteral("id")).execute());

        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 5000); // "load again"
        QVERIFY(shared->realtimeListening());
        seen.clear();
        // Shows that the feed really delivers again and does not merely report that it listens.
        // The list was cleared before, and the last entry is compared, so an earlier notice does
        // not matter.
        const QString id = addGroup(*m_a, m_shop.merchant.id, QStringLiteral("بعد الانقطاع"));
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 5000);
        QCOMPARE(seen.last().newRow.text("id"), id);

        seen.clear();
        m_backend.server()->kill();
        // With the server process gone there is nothing to connect to, so here, unlike after the
        // cut above, the network error is required.
        const auto away =
            run(client->from(QStringLiteral("installments")).select(QStringLiteral("id")).execute());
        QVERIFY(!away.ok());
        QCOMPARE(away.error().code, QString(errc::Network));
        QString again;
        QVERIFY2(m_backend.server()->start(&again), qPrintable(again));
        // Waits up to ten seconds, longer than after the cut, because this time the server has to
        // start and the client has to find it again. The notice comes first, then the feed must
        // report that it listens.
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 10000); // "load again"
        QTRY_VERIFY_WITH_TIMEOUT(shared->realtimeListening(), 10000);
        // The client has not signed in again, yet it must see its four contracts, so its session
        // outlives the restart of the server.
        const auto back =
            run(client->from(QStringLiteral("installments")).select(QStringLiteral("id")).execute());
        QVERIFY2(back.ok(), why(back));
        seen.clear();
        const QString later = addGroup(*m_a, m_shop.merchant.id, QStringLiteral("بعد عودة الخادم"));
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 5000);
        QCOMPARE(seen.last().newRow.text("id"), later);
    }
};

// The class has Q_OBJECT and sits in a source file, so the moc output is included right below;
// without it the meta-object through which Qt finds the test slots would be undefined.
VELTO_SHARED_BACKEND_MAIN(SharedBackendTest)
#include "SharedBackendTest.moc"
