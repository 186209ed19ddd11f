/*
 * Runs queries against a seeded store under different callers and checks which rows, columns and
 * writes the row rules let through. Each test builds its own World, whose constructor fills the
 * tables through the fixture, then sends built queries with a Caller: a merchant, a portal
 * customer or an anonymous one. Hidden rows show up as empty results, while refused writes and
 * refused columns show up as errors, mostly checked as code 42501. Two tests are data-driven, by
 * table name and by DigestProbe, and the last one calls RowSecurity directly on rows held in
 * memory.
 */
#include "backend/local/query/RowSecurity.h"

#include "backend/local/store/Schema.h"
#include "support/StoreFixture.h"

using namespace velto;
using namespace velto::test;
using local::Caller;

namespace {

// A delegate's password as the store keeps it: the digest of what was typed.
QString ahmedDigest()
{
    // A fixed text is enough because nothing here hashes a password. The seeded delegate and the
    // filter that looks it up both call this, so the two values compare equal.
    return QString(64, QLatin1Char('a'));
}

// Two merchants with a customer, a contract and a payment each; a portal customer P linked
// actively to A's customer and pending with B's; a stranger portal customer Q.
struct World
{
    // Declared before the ids, so the store exists when the constructor body starts seeding
    // through it.
    StoreFixture f{StoreFixture::Memory};
    // Row ids as returned by seed. Tests use them to aim at one exact row, including rows the
    // caller under test must not reach.
    QString customerA, customerB, contractA, contractB, linkA, linkB;

    // The order matters: customers need their merchant, contracts their customer, payments and
    // links the ids made before them. Both portal profiles are in place before the links that
    // refer to one of them by phone.
    World()
    {
        f.merchant("A", "+9647700000001");
        f.merchant("B", "+9647700000002");
        // Email and digest are filled in on purpose. A test that finds the email null, or the
        // digest absent, then proves that the value was withheld and not merely missing.
        f.seed("Customer_full_profile", {{"id", "P"},
                                         {"phone", "+9647701112222"},
                                         {"display_name", "زبون"},
                                         {"email", "p@mail"},
                                         {"password_hash", "digest-of-P"}});
        f.seed("Customer_full_profile",
               {{"id", "Q"}, {"phone", "+9647709999999"}, {"password_hash", "digest-of-Q"}});
        // Both merchants record the same person under the same local number, 07701112222, which is
        // P's +9647701112222 with the country prefix replaced by a zero. That shared number is
        // what ties P to both merchants.
        customerA =
            f.seed("customers", {{"user_id", "A"}, {"cust_name", "of A"}, {"cust_phone", "07701112222"}});
        customerB =
            f.seed("customers", {{"user_id", "B"}, {"cust_name", "of B"}, {"cust_phone", "07701112222"}});
        // The item types double as labels: "tv" marks A's contract and "oven" B's, so a test can
        // tell from the text whose contract came back. The remaining amount is left unset, which a
        // later check relies on.
        contractA =
            f.seed("installments", {{"user_id", "A"}, {"customer_id", customerA}, {"item_type", "tv"}});
        contractB =
            f.seed("installments", {{"user_id", "B"}, {"customer_id", customerB}, {"item_type", "oven"}});
        f.seed("payments", {{"user_id", "A"},
                            {"installment_id", contractA},
                            {"customer_id", customerA},
                            {"amount_paid", 5}});
        f.seed("payments", {{"user_id", "B"},
                            {"installment_id", contractB},
                            {"customer_id", customerB},
                            {"amount_paid", 7}});
        // No profile id is given here, yet later queries find P's links by customer_profile_id, so
        // the store fills it in itself. Asking for is_active in the insert is not enough to open
        // the link, hence the update that follows.
        linkA = f.seed("customer_links", {{"user_id", "A"},
                                          {"customer_table_id", customerA},
                                          {"phone", "07701112222"},
                                          {"is_active", true}});
        // P signed up before A linked it, so the link started pending; P approved it.
        f.rows(f.from("customer_links").update(RowMap{{"is_active", true}}).eq("id", linkA));
        // Left pending for the whole setup. It lets tests separate what a mere link shows, such as
        // the merchant's name, from what needs approval, such as contracts.
        linkB = f.seed("customer_links",
                       {{"user_id", "B"}, {"customer_table_id", customerB}, {"phone", "07701112222"}});
        // Groups, print settings and delegates get a row for A and none for B, so in these tables
        // B must see nothing at all.
        f.seed("groups", {{"user_id", "A"}, {"group_name", "ga"}});
        f.seed("print_settings", {{"user_id", "A"}, {"store_name", "A's store"}});
        f.seed("delegates", {{"user_id", "A"}, {"username", "ahmed"}, {"password", ahmedDigest()}});
        // Two portal accounts of A: this one has a code, the next has a single blank in its place
        // and counts as having none.
        f.seed("customer_accounts",
               {{"user_id", "A"}, {"username", "07701112222"}, {"password", "sha1-of-code"}});
        f.seed("customer_accounts", {{"user_id", "A"}, {"username", "07705555555"}, {"password", " "}});
        // One public item, one for P and one for Q. P must therefore see exactly two of the three.
        f.seed("newsCustomer", {{"title", "public"}, {"is_public", true}});
        f.seed("newsCustomer", {{"title", "for P"}, {"is_public", false}, {"target_user_id", "P"}});
        f.seed("newsCustomer", {{"title", "for Q"}, {"is_public", false}, {"target_user_id", "Q"}});
        f.seed("customer_feedback", {{"customer_id", "P"}, {"type", "شكوى"}, {"content", "p"}});
        f.seed("customer_feedback", {{"customer_id", "Q"}, {"type", "مقترح"}, {"content", "q"}});
        // The store may bring its own configuration row; the test's is the only one.
        f.rows(f.from("app_config").remove().neq("id", ""));
        f.seed("app_config",
               {{"app_name", "velto"}, {"env", "production"}, {"supabase_url", "local:default"}});
        f.seed("app_updates", {{"platform", "windows"}, {"latest_version", "1.2.0"}});
    }

    // Counts what the caller can see, not what the table holds. A query that merely finds nothing
    // visible gives 0, so tests can add several counts and compare the sum with 0.
    int count(const QString& table, const Caller& caller, const QString& select = QStringLiteral("*"))
    {
        return int(f.rows(f.from(table).select(select), caller).size());
    }
    // The full row count, taken as the system caller, against which a merchant's view is measured.
    // It asks for the id alone because the number of rows is all that is needed.
    int countAsStore(const QString& table) { return count(table, Caller::system(), QStringLiteral("id")); }
};

// A filter on a digest column that would tell the digest if it narrowed the rows the caller
// sees: `lookup` (column=value) finds a row the caller may see, the probe filters it further.
struct DigestProbe
{
    // The test data sets these fields with designated initializers, which must follow the
    // declaration order, and the test unpacks them by position. Reordering or inserting a field
    // means changing both.
    QString caller; // empty: anonymous
    QString table;
    QString select;
    // Split at the first equals sign. May stay empty when the caller already sees a row without
    // narrowing, as a linked portal customer does.
    QString lookup;
    // Unused when op is Or, because the or-expression in value names its own column.
    QString column;
    FilterOp op = FilterOp::Eq;
    QString value;
};

} // namespace

// Lets Qt Test carry the struct in a data column. The macro has to stand at global scope, after
// the complete type and before the first use in addColumn or QFETCH.
Q_DECLARE_METATYPE(DigestProbe)

class RowSecurityTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this with the test of the same name without the suffix and runs that test once
    // per row, so a new merchant-owned table needs just one more name here. The table must have a
    // user_id column.
    void merchantSeesOnlyItsOwnRows_data()
    {
        QTest::addColumn<QString>("table");
        for (const char* t : {"customers", "installments", "payments", "customer_links", "groups",
                              "print_settings", "delegates"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void merchantSeesOnlyItsOwnRows()
    {
        QFETCH(QString, table);
        World w;
        const int all = w.countAsStore(table);
        // No owner filter is given, so whatever keeps A's rows out comes from the row rules and
        // not from the query.
        const RowList ofB = w.f.rows(w.f.from(table).select("user_id"), Caller::user("B"));
        for (const RowMap& r : ofB)
            QCOMPARE(r.text("user_id"), QStringLiteral("B"));
        // Guards against an empty success. For customers the store holds 2 rows and B sees 1; for
        // groups it holds 1 and B sees 0, where the loop above has nothing to compare. Without
        // this check an empty table would pass as well.
        QVERIFY(all > int(ofB.size()));
        // Filtering by the other merchant's id does not open anything either.
        QCOMPARE(w.f.rows(w.f.from(table).select("user_id").eq("user_id", "A"), Caller::user("B")).size(), 0);
    }

    void merchantCannotChangeAnotherMerchantsRows()
    {
        World w;
        // The tests below distinguish two outcomes. Rows of another merchant are invisible to an
        // update or delete, which succeeds with an empty result, while writing a row that would
        // belong to another merchant is an error. The select at the end of a write returns the
        // affected rows, so empty means that none was touched.
        const Caller b = Caller::user("B");
        // Updates and deletes find nothing of A's.
        QVERIFY(w.f.rows(w.f.from("installments")
                             .update(RowMap{{"remaining_amount", 0}})
                             .eq("id", w.contractA)
                             .select("id"),
                         b)
                    .isEmpty());
        QVERIFY(w.f.rows(w.f.from("payments").remove().eq("installment_id", w.contractA).select("id"), b)
                    .isEmpty());
        QVERIFY(w.f.rows(w.f.from("customer_links").remove().eq("id", w.linkA).select("id"), b).isEmpty());
        // Looks past B's view: an empty answer could also hide a delete that did happen, so the
        // store itself must still hold both payments.
        QCOMPARE(w.countAsStore("payments"), 2);
        // The seeded contract has no remaining amount, so null proves that B's update to 0 did not
        // land.
        QVERIFY(w.f.rows(w.f.from("installments").select("remaining_amount").eq("id", w.contractA))
                    .first()
                    .value("remaining_amount")
                    .isNull());
        // Rows for another merchant, and moving one's own rows to another, are refused.
        const auto foreignInsert =
            w.f.run(w.f.from("groups").insert(RowMap{{"user_id", "A"}, {"group_name", "x"}}), b);
        // A success is turned into an empty text, so the comparison fails with a readable message
        // and error() is read just on a failure. The same form is used for the other refusals.
        // 42501 is the PostgreSQL code for insufficient privilege.
        QCOMPARE(foreignInsert.ok() ? QString() : foreignInsert.error().code, QStringLiteral("42501"));
        // A missing owner is refused too; the store does not quietly fill in the caller.
        const auto noOwner = w.f.run(w.f.from("groups").insert(RowMap{{"group_name", "x"}}), b);
        QCOMPARE(noOwner.ok() ? QString() : noOwner.error().code, QStringLiteral("42501"));
        // The contract is B's own, so the update finds it. What gets refused is the result, a row
        // that would belong to A, so both the old and the new state of a row are checked.
        const auto moved =
            w.f.run(w.f.from("installments").update(RowMap{{"user_id", "A"}}).eq("id", w.contractB), b);
        QCOMPARE(moved.ok() ? QString() : moved.error().code, QStringLiteral("42501"));
        // An upsert that meets A's row on the shared key neither takes nor changes it.
        const auto taken = w.f.run(
            w.f.from("print_settings").upsert(RowMap{{"user_id", "A"}, {"store_name", "mine"}}, "user_id"),
            b);
        QCOMPARE(taken.ok() ? QString() : taken.error().code, QStringLiteral("42501"));
        // Read without B as the caller, since B could not see this row and an unchanged name would
        // go unproven.
        QCOMPARE(w.f.rows(w.f.from("print_settings").select("store_name")).first().text("store_name"),
                 QStringLiteral("A's store"));
        // An embed does not reach A's rows through B's own, even through a row that a file kept
        // from before references stayed within one merchant.
        QVERIFY(w.f.db.exec("DROP TRIGGER \"installments_customer_id_fkey_same_owner_ins\"").ok());
        // With the insert trigger gone, B can own a contract that points at A's customer. The
        // trigger is dropped in this test's own World, so it is still there for the others.
        w.f.seed("installments", {{"user_id", "B"}, {"customer_id", w.customerA}, {"item_type", "borrowed"}});
        const RowList rows = w.f.rows(
            w.f.from("installments").select("item_type, customers(cust_name)").eq("item_type", "borrowed"),
            b);
        // B still gets its own contract; the embedded customer alone is withheld. Checking the row
        // count first keeps first() from being called on an empty list.
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first().value("customers").isNull());
    }

    void portalCustomerSeesWhatItsLinksOpen()
    {
        World w;
        const Caller p = Caller::user("P");
        // Q has a profile too, so getting P alone from an unfiltered query shows the rule at work.
        QCOMPARE(StoreFixture::texts(w.f.rows(w.f.from("Customer_full_profile").select("id"), p), "id"),
                 QStringList{"P"});
        // Both its links, active or pending; the installments and payments of the active one only.
        QCOMPARE(w.count("customer_links", p), 2);
        QCOMPARE(StoreFixture::texts(w.f.rows(w.f.from("installments").select("item_type"), p), "item_type"),
                 QStringList{"tv"});
        // The contract and payment of B exist and carry P's customer record, but that link is
        // pending, so even asking for them directly gives nothing.
        QCOMPARE(
            w.f.rows(w.f.from("payments").select("amount_paid").eq("customer_id", w.customerB), p).size(), 0);
        QCOMPARE(w.count("payments", p), 1);
        // A link does not open the merchant's own customer record, even though it describes P.
        QCOMPARE(w.count("customers", p), 0);
        QCOMPARE(w.count("groups", p), 0);
        // Its merchants' names and phones, nothing else of their profiles.
        const RowList merchants =
            w.f.rows(w.f.from("users_full_profile").select("id, display_name, phone, email").order("id"), p);
        // B appears although its link is pending: P has to know who is asking before it can
        // approve.
        QCOMPARE(StoreFixture::texts(merchants, "id"), (QStringList{"A", "B"}));
        QCOMPARE(merchants.first().text("display_name"), QStringLiteral("تاجر A"));
        QCOMPARE(merchants.first().text("phone"), QStringLiteral("+9647700000001"));
        // A column outside what the link opens comes back as null and the query still succeeds.
        // Digest columns behave differently and make the query fail when named.
        QVERIFY(merchants.first().value("email").isNull());
        // The pending requests as P would list them, with the merchant's name embedded from the
        // other table. The embed must follow the same rule as the direct query above, or the name
        // would be missing here.
        const RowList pending = w.f.rows(w.f.from("customer_links")
                                             .select("id, user_id, users_full_profile(display_name)")
                                             .eq("customer_profile_id", "P")
                                             .eq("is_active", false),
                                         p);
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().embedded("users_full_profile").text("display_name"),
                 QStringLiteral("تاجر B"));
        // News that are public or meant for it; its own feedback.
        QCOMPARE(StoreFixture::texts(w.f.rows(w.f.from("newsCustomer")
                                                  .select("title")
                                                  .orFilter("is_public.eq.true,target_user_id.eq.P")
                                                  .order("created_at", SortOrder::Desc, Nulls::Last),
                                              p),
                                     "title")
                     .size(),
                 2);
        // The same two items without the or-filter, so it is the row rule and not the query that
        // holds back the item for Q.
        QCOMPARE(w.count("newsCustomer", p), 2);
        QCOMPARE(StoreFixture::texts(w.f.rows(w.f.from("customer_feedback").select("content"), p), "content"),
                 QStringList{"p"});
        QVERIFY(w.f.run(w.f.from("customer_feedback")
                            .insert(RowMap{{"customer_id", "P"}, {"type", "مقترح"}, {"content", "n"}}),
                        p));
        QVERIFY(!w.f.run(w.f.from("customer_feedback").insert(RowMap{{"customer_id", "Q"}, {"content", "n"}}),
                         p));
        // A stranger sees none of it.
        const Caller q = Caller::user("Q");
        // Counts cannot be negative, so a sum of 0 means each of the three is 0.
        QCOMPARE(w.count("customer_links", q) + w.count("installments", q) + w.count("payments", q), 0);
        // Q has no link to any merchant, so an unfiltered query lists none.
        QCOMPARE(w.f.rows(w.f.from("users_full_profile").select("id"), q).size(), 0);
    }

    void portalCustomerSwitchesOnlyItsOwnLinks()
    {
        World w;
        const Caller p = Caller::user("P");
        // Approval is an ordinary update by the customer itself, and the changed row is returned
        // to it.
        const RowList approved = w.f.rows(w.f.from("customer_links")
                                              .update(RowMap{{"is_active", true}})
                                              .eq("id", w.linkB)
                                              .select("id, is_active"),
                                          p);
        QCOMPARE(approved.size(), 1);
        QCOMPARE(approved.first().value("is_active"), QVariant(true));
        // Approval takes effect on the next query: before it P saw the "tv" contract, now the
        // "oven" one from B as well.
        QCOMPARE(w.count("installments", p), 2);
        // Nothing but the switch, and nobody else's links.
        const auto phone = w.f.run(
            w.f.from("customer_links").update(RowMap{{"phone", "x"}}).eq("id", w.linkB).select("id"), p);
        // Either outcome is accepted, an error or no affected row. The ok() test must come first
        // because the result may be dereferenced just when it succeeded.
        QVERIFY(!phone.ok() || phone->isEmpty());
        QVERIFY(w.f.rows(w.f.from("customer_links")
                             .update(RowMap{{"is_active", false}})
                             .eq("id", w.linkA)
                             .select("id"),
                         Caller::user("Q"))
                    .isEmpty());
        // Confirms from the store that the refused phone change left no trace.
        QCOMPARE(w.f.rows(w.f.from("customer_links").select("phone").eq("id", w.linkB)).first().text("phone"),
                 QStringLiteral("07701112222"));
        // Seeing a contract does not allow changing it: P can read this one through its active
        // link, yet the update finds no row.
        QVERIFY(w.f.rows(w.f.from("installments")
                             .update(RowMap{{"remaining_amount", 0}})
                             .eq("id", w.contractA)
                             .select("id"),
                         p)
                    .isEmpty());
    }

    void anonymousCallersSeeOnlyWhatSignInNeeds()
    {
        World w;
        const Caller nobody = Caller::anonymous();
        // The number belongs to P alone, so the portal table answers with one row and the merchant
        // table with none. Sign-in can learn that a phone is registered and nothing more.
        for (const char* table : {"users_full_profile", "Customer_full_profile"}) {
            const RowList taken = w.f.rows(w.f.from(table).select("*").eq("phone", "+9647701112222"), nobody);
            QCOMPARE(taken.size(), QString::fromLatin1(table) == "Customer_full_profile" ? 1 : 0);
            // The query asks for every column, so this walks all keys that came back, and each one
            // except phone must be null. A column added to the table later is covered without
            // touching the test.
            for (const RowMap& r : taken)
                for (const QString& key : r.keys())
                    QVERIFY2(key == "phone" || r.value(key).isNull(), qPrintable(key));
            QCOMPARE(w.count(table, nobody, "phone"), 0); // no listing of phones
        }
        // The merchant table answers an exact phone in the same way. Together with the empty
        // listing above this shows that visibility here depends on the filter the query carries.
        QCOMPARE(
            w.f.rows(w.f.from("users_full_profile").select("phone").eq("phone", "+9647700000001"), nobody)
                .size(),
            1);
        // Even the public news item stays hidden until the caller signs in.
        QCOMPARE(w.count("installments", nobody) + w.count("customers", nobody) +
                     w.count("newsCustomer", nobody),
                 0);
        QCOMPARE(w.count("app_updates", nobody), 1);
        // The configuration answers the application's key only.
        QCOMPARE(w.count("app_config", nobody), 0);
        // A wrong key gives an empty result just like a missing one, not an error, so a client has
        // to treat no row as a refusal.
        QCOMPARE(w.f.rows(w.f.from("app_config").select("*").header("x-app-key", "wrong"), nobody).size(), 0);
        QCOMPARE(
            w.f.rows(w.f.from("app_config").select("*").header("x-app-key", StoreFixture::AppKey), nobody)
                .size(),
            1);
        QVERIFY(!w.f.run(w.f.from("groups").insert(RowMap{{"user_id", "A"}}), nobody).ok());
        QVERIFY(!w.f.run(w.f.from("Customer_full_profile").insert(RowMap{{"id", "Z"}}), nobody).ok());
    }

    void phoneChecksOfSignedInAccounts()
    {
        World w;
        // The profile form asks whether another account holds a phone.
        const RowList other =
            w.f.rows(w.f.from("users_full_profile").select("id").eq("phone", "+9647700000002").neq("id", "A"),
                     Caller::user("A"));
        // A signed-in caller gets the id of the account holding the phone, which an anonymous one
        // does not; the form needs it to leave out the caller's own account.
        QCOMPARE(StoreFixture::texts(other, "id"), QStringList{"B"});
        const RowList portal =
            w.f.rows(w.f.from("Customer_full_profile").select("id, email").eq("phone", "+9647701112222"),
                     Caller::user("A"));
        QCOMPARE(portal.first().text("id"), QStringLiteral("P"));
        // P's email was seeded, so null here means it was withheld from A.
        QVERIFY(portal.first().value("email").isNull());
    }

    void digestsNeverLeaveTheStore()
    {
        World w;
        const Caller a = Caller::user("A");
        // The password gate compares inside the backend.
        QCOMPARE(w.f.rows(w.f.from("users_full_profile")
                              .select("id")
                              .eq("id", "A")
                              .eq("password_hash", "digest-of-A"),
                          a)
                     .size(),
                 1);
        // The wrong digest must find nothing; otherwise the match above could come from a filter
        // that was ignored.
        QCOMPARE(
            w.f.rows(w.f.from("users_full_profile").select("id").eq("id", "A").eq("password_hash", "guess"),
                     a)
                .size(),
            0);
        // With a star the digest column is left out of the row altogether, so the key itself is
        // absent, unlike the email that other callers get as null.
        const RowMap profile = w.f.rows(w.f.from("users_full_profile").select("*").eq("id", "A"), a).first();
        QVERIFY(!profile.contains("password_hash"));
        // Naming a digest column is an error, even for the caller's own row or its own delegate,
        // and also when it is named inside an embed. Comparing in a filter and reading in a select
        // are thus treated separately.
        for (const auto& [table, select] :
             {std::pair{"users_full_profile", "password_hash"}, std::pair{"delegates", "id, password"},
              std::pair{"Customer_full_profile", "password_hash"},
              std::pair{"customer_links", "users_full_profile(display_name, password_hash)"}}) {
            const auto listed = w.f.run(w.f.from(table).select(select), a);
            QCOMPARE(listed.ok() ? QString() : listed.error().code, QStringLiteral("42501"));
        }
        // The delegate sign-in works like the gate: the digest goes in as a filter and the
        // matching row comes back without it.
        const RowList delegates = w.f.rows(w.f.from("delegates")
                                               .select("id, username, user_id")
                                               .eq("username", "ahmed")
                                               .eq("password", ahmedDigest()),
                                           a);
        QCOMPARE(delegates.size(), 1);
        // A portal account's code says only whether it is set, and only to the merchant that made
        // the account; another merchant does not find the account at all.
        const RowMap account = w.f.rows(w.f.from("customer_accounts")
                                            .select("id, password, user_id")
                                            .eq("username", "07701112222"),
                                        a)
                                   .first();
        // A fixed marker replaces the stored "sha1-of-code", so the merchant learns that a code
        // exists but not what it is.
        QCOMPARE(account.text("password"), QString::fromLatin1(local::SecretPresenceMarker));
        QCOMPARE(account.text("user_id"), QStringLiteral("A"));
        QVERIFY(w.f.rows(w.f.from("customer_accounts").select("id").eq("username", "07701112222"),
                         Caller::user("B"))
                    .isEmpty());
        // The account seeded with a single blank reads as empty, so blank counts as not set. This
        // has to run before the update further down, which gives that same account a code.
        QCOMPARE(w.f.rows(w.f.from("customer_accounts").select("password").eq("username", "07705555555"), a)
                     .first()
                     .text("password"),
                 QString());
        QVERIFY(!w.f.rows(w.f.from("customer_accounts").select("*"), a).first().contains("password"));
        // The merchant may give its own account without a code one; another merchant may not, and
        // a set code is not changed this way.
        QVERIFY(w.f.rows(w.f.from("customer_accounts")
                             .update(RowMap{{"password", "new"}, {"user_id", "B"}})
                             .eq("username", "07705555555")
                             .select("id"),
                         Caller::user("B"))
                    .isEmpty());
        // The one affected row shows that the blank code could be replaced. The refused attempt by
        // B comes first, while the account is still without a code and ownership is all that can
        // stop it.
        QCOMPARE(w.f.rows(w.f.from("customer_accounts")
                              .update(RowMap{{"password", "new"}, {"user_id", "A"}})
                              .eq("username", "07705555555")
                              .select("id"),
                          a)
                     .size(),
                 1);
        // Same merchant and same values as the update that worked; the difference is that this
        // account already has a code, so the update finds no row.
        QVERIFY(w.f.rows(w.f.from("customer_accounts")
                             .update(RowMap{{"password", "new"}, {"user_id", "A"}})
                             .eq("username", "07701112222")
                             .select("id"),
                         a)
                    .isEmpty());
    }

    // A filter may compare a digest with a typed password's (the gate does), but no filter may
    // tell a caller anything about another account's digest or show its characters one by one.
    void digestsCannotBeProbedThroughFilters_data()
    {
        // Each probe is true for the seeded digest, so a filter that was really evaluated would
        // return a row and fail the test. Keep this when adding probes: a guess that is wrong
        // anyway would pass without proving anything.
        QTest::addColumn<DigestProbe>("probe");
        QTest::newRow("anonymous, prefix of a merchant's") << DigestProbe{.table = "users_full_profile",
                                                                          .select = "phone",
                                                                          .lookup = "phone=+9647700000001",
                                                                          .column = "password_hash",
                                                                          .op = FilterOp::Like,
                                                                          .value = "digest-of-%"};
        // "digest-of-A" sorts after "d", so the comparison would hold. Repeated with other bounds,
        // such answers would narrow a digest down step by step.
        QTest::newRow("anonymous, order of a merchant's") << DigestProbe{.table = "users_full_profile",
                                                                         .select = "phone",
                                                                         .lookup = "phone=+9647700000001",
                                                                         .column = "password_hash",
                                                                         .op = FilterOp::Gt,
                                                                         .value = "d"};
        // The column sits inside the expression text, so the check has to look into or-filters
        // too. The wildcard is written as a star in this syntax, not as a percent sign.
        QTest::newRow("anonymous, a portal customer's in an or-filter")
            << DigestProbe{.table = "Customer_full_profile",
                           .select = "phone",
                           .lookup = "phone=+9647701112222",
                           .op = FilterOp::Or,
                           .value = "password_hash.like.digest*"};
        // Even the complete and correct digest must not match, since a hit would confirm it.
        // Comparison is for the caller's own account.
        QTest::newRow("merchant, another merchant's by phone")
            << DigestProbe{.caller = "A",
                           .table = "users_full_profile",
                           .select = "id",
                           .lookup = "phone=+9647700000002",
                           .column = "password_hash",
                           .op = FilterOp::Eq,
                           .value = "digest-of-B"};
        // The test adds a second, wrong value to the list, so the correct one is tried among
        // several.
        QTest::newRow("merchant, several guesses at once") << DigestProbe{.caller = "A",
                                                                          .table = "users_full_profile",
                                                                          .select = "id",
                                                                          .lookup = "phone=+9647700000002",
                                                                          .column = "password_hash",
                                                                          .op = FilterOp::In,
                                                                          .value = "digest-of-B"};
        QTest::newRow("merchant, a portal customer's") << DigestProbe{.caller = "A",
                                                                      .table = "Customer_full_profile",
                                                                      .select = "id",
                                                                      .lookup = "phone=+9647701112222",
                                                                      .column = "password_hash",
                                                                      .op = FilterOp::Like,
                                                                      .value = "digest%"};
        // The account is A's own, which does not help: its code can be neither read nor matched by
        // prefix.
        QTest::newRow("merchant, its portal account's code") << DigestProbe{.caller = "A",
                                                                            .table = "customer_accounts",
                                                                            .select = "id",
                                                                            .lookup = "username=07701112222",
                                                                            .column = "password",
                                                                            .op = FilterOp::Like,
                                                                            .value = "sha1%"};
        // No lookup is needed because the link already shows P its merchants. A pattern without a
        // wildcard acts as a plain comparison, so it would pick out A from A and B.
        QTest::newRow("linked portal customer, its merchant's") << DigestProbe{.caller = "P",
                                                                               .table = "users_full_profile",
                                                                               .select = "id",
                                                                               .column = "password_hash",
                                                                               .op = FilterOp::Like,
                                                                               .value = "digest-of-A"};
    }
    void digestsCannotBeProbedThroughFilters()
    {
        QFETCH(DigestProbe, probe);
        // Bound by position in the order of the struct's fields.
        const auto& [caller, table, select, lookup, column, op, value] = probe;
        World w;
        const Caller who = caller.isEmpty() ? Caller::anonymous() : Caller::user(caller);
        // The builder is kept and extended, so the probe is added on top of the lookup and both
        // runs differ by that one filter.
        QueryBuilder q = w.f.from(table).select(select);
        if (!lookup.isEmpty())
            q.eq(lookup.section('=', 0, 0), lookup.section('=', 1));
        // Without the probe the caller sees the row, so a probe that narrowed it would tell.
        QVERIFY(!w.f.rows(q, who).isEmpty());
        // An or-filter takes the whole expression and a list filter takes several values, so these
        // two cannot go through the general filter call.
        if (op == FilterOp::Or)
            q.orFilter(value);
        else if (op == FilterOp::In)
            q.in(column, {value, QStringLiteral("another guess")});
        else
            q.filter(column, op, value);
        const auto probed = w.f.run(q, who);
        // Refusing the query and finding nothing are both accepted, since neither confirms the
        // guess.
        QVERIFY2(!probed.ok() || probed->isEmpty(), "a filter matched another account's digest");
        // The caller's own digest still compares (the password gate).
        if (!caller.isEmpty()) {
            // Portal customers and merchants keep their digests in different tables. For P this
            // looks for "digest-of-P" in the customer profiles, for A "digest-of-A" in the
            // merchant ones.
            const bool portal = caller == "P";
            QCOMPARE(w.f.rows(w.f.from(portal ? "Customer_full_profile" : "users_full_profile")
                                  .select("id")
                                  .eq("id", caller)
                                  .eq("password_hash", "digest-of-" + caller),
                              who)
                         .size(),
                     1);
        }
    }

    // Checks the rule on a row that is passed in, where no query is there to do the filtering. The
    // answers must agree with what the same callers get from a query.
    void rowChecksForDeliveredChanges()
    {
        World w;
        const local::TableDef& links = *local::Schema::instance().table("customer_links");
        // Read in full and without a restricted caller, because the check decides from the row's
        // own columns, such as its merchant and its linked profile.
        const RowMap link = w.f.rows(w.f.from("customer_links").select("*").eq("id", w.linkB)).first();
        QVERIFY(local::RowSecurity::canSeeRow(w.f.db, Caller::user("B"), links, link));
        // The link is still pending, and P may see it all the same, as in its own listing.
        QVERIFY(local::RowSecurity::canSeeRow(w.f.db, Caller::user("P"), links, link));
        QVERIFY(!local::RowSecurity::canSeeRow(w.f.db, Caller::user("A"), links, link));
        QVERIFY(!local::RowSecurity::canSeeRow(w.f.db, Caller::anonymous(), links, link));
        const local::TableDef& contracts = *local::Schema::instance().table("installments");
        // A deleted contract's old row is checked the same way.
        RowMap gone{{"id", "x"}, {"user_id", "A"}, {"customer_id", w.customerA}};
        QVERIFY(local::RowSecurity::canSeeRow(w.f.db, Caller::user("P"), contracts, gone));
        QVERIFY(!local::RowSecurity::canSeeRow(w.f.db, Caller::user("B"), contracts, gone));
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc include below it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(RowSecurityTest)
#include "RowSecurityTest.moc"
