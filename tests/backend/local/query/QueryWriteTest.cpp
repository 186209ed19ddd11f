/*
 * Runs inserts, updates, deletes and upserts against a store built anew for each test, and checks
 * the rows that come back, the rows left behind and the error codes of refused writes. Background
 * rows go in through seed, after the merchant they belong to. The statement under test then goes
 * through rows when its returned rows matter, or through run when its success or error code does.
 * Where the permission to write matters, the caller is passed along as a merchant or as the
 * system. The codes are those of PostgreSQL, which the store answers in its place.
 */
#include "support/StoreFixture.h"

using namespace velto;
using namespace velto::test;
using local::Caller;

namespace {

// A write that succeeded gives a default Error, so error() is read only on a failed result and a
// test can compare the code in one expression.
Error failure(const Result<RowList>& result)
{
    return result ? Error{} : result.error();
}

} // namespace

class QueryWriteTest : public QObject
{
    Q_OBJECT
private slots:
    // The first row sends its values in looser forms than the columns hold, and the second leaves
    // most columns out. Together they show conversion and defaults in one insert.
    void insertFillsDefaultsAndReturnsTheSelectShape()
    {
        StoreFixture f{StoreFixture::Memory};
        f.merchant("m1");
        const QString customer = f.seed("customers", {{"user_id", "m1"}, {"cust_name", "سارة"}});
        const RowList rows = f.rows(
            f.from("installments")
                .insert(RowList{RowMap{{"user_id", "m1"},
                                       {"customer_id", customer},
                                       {"item_type", "tv"},
                                       {"start_date", "2025-07-15T10:22:05.123456"},
                                       {"remaining_amount", "1200"}},
                                RowMap{{"user_id", "m1"}, {"customer_id", customer}, {"item_type", "oven"}}})
                .select("item_type, start_date, remaining_amount, created_at, id, customers(cust_name)"));
        // Rows come back in the order they were given to the insert.
        QCOMPARE(StoreFixture::texts(rows, "item_type"), (QStringList{"tv", "oven"}));
        // The keys follow the order of the select list, and the embedded customer stands under its
        // table name.
        QCOMPARE(rows.first().keys(), (QStringList{"item_type", "start_date", "remaining_amount",
                                                   "created_at", "id", "customers"}));
        // A date column keeps only the day: the time 10:22:05.123456 sent with it is dropped.
        QCOMPARE(rows.first().text("start_date"), QStringLiteral("2025-07-15"));
        // The amount was sent as the text "1200" and comes back as a whole number.
        QCOMPARE(rows.first().value("remaining_amount"), QVariant(qint64(1200)));
        QCOMPARE(rows.first().embedded("customers").text("cust_name"), QStringLiteral("سارة"));
        // created_at was not sent. It is filled from the fixture's clock, which is why an exact
        // comparison with now() works here.
        QCOMPARE(QDateTime::fromString(rows.first().text("created_at"), Qt::ISODateWithMs), f.clock.now());
        QCOMPARE(rows.first().text("id").size(), 36);
        // Neither row sent an id, so each must get one of its own, even within a single insert.
        QVERIFY(rows.first().text("id") != rows.last().text("id"));
        // Without a select nothing comes back.
        QVERIFY(f.rows(f.from("groups").insert(RowMap{{"user_id", "m1"}, {"group_name", "g"}})).isEmpty());
        // Defaults of the settings row.
        const RowMap settings = f.rows(f.from("user_settings")
                                           .insert(RowMap{{"user_id", "m1"}})
                                           .select("keep_due_days_enabled, keep_due_days_value"))
                                    .first();
        // Only user_id was sent. The columns left out read as false and 0, not as null.
        QCOMPARE(settings.value("keep_due_days_enabled"), QVariant(false));
        QCOMPARE(settings.value("keep_due_days_value"), QVariant(qint64(0)));
    }

    // Each case has one fault in an otherwise acceptable row, so the expected code can come from
    // that fault alone.
    void refusedWrites_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<RowMap>("row");
        QTest::addColumn<QString>("code");
        // The column of this table is group_name, so name is unknown. It is refused with 42703 and
        // not silently skipped.
        QTest::newRow("unknown column") << "groups" << RowMap{{"user_id", "m1"}, {"name", "x"}} << "42703";
        QTest::newRow("no date") << "installments" << RowMap{{"user_id", "m1"}, {"due_date", "next month"}}
                                 << "22007";
        // The text begins with digits, but it must be refused as a whole and not be read as 12.
        QTest::newRow("no number") << "installments" << RowMap{{"user_id", "m1"}, {"sale_price", "12a"}}
                                   << "22P02";
        // Boolean columns do take text, but only text that reads as a boolean.
        QTest::newRow("no boolean") << "delegates" << RowMap{{"user_id", "m1"}, {"isactive", "sometimes"}}
                                    << "22P02";
        // The fixture holds a merchant but no customers, so the foreign key finds nothing to point
        // to.
        QTest::newRow("no such customer")
            << "installments" << RowMap{{"user_id", "m1"}, {"customer_id", "nobody"}} << "23503";
        // A null that is sent differs from a column left out: a missing id is generated, while a
        // null id is refused with 23502.
        QTest::newRow("id of null") << "groups" << RowMap{{"id", QVariant()}, {"user_id", "m1"}} << "23502";
    }
    void refusedWrites()
    {
        QFETCH(QString, table);
        QFETCH(RowMap, row);
        QFETCH(QString, code);
        // The fixture is built again for each data row, so the count at the end starts from an
        // empty table.
        StoreFixture f{StoreFixture::Memory};
        f.merchant("m1");
        const auto result = f.run(f.from(table).insert(row));
        QCOMPARE(failure(result).code, code);
        // A refused insert must leave no row behind, not even one without the faulty value.
        QCOMPARE(f.rows(f.from(table).select("*")).size(), 0);
    }

    // The first row is valid and the second is not. The insert is one unit, so row "a" must
    // disappear along with the failing one.
    void aFailedRowUndoesTheWholeInsert()
    {
        StoreFixture f{StoreFixture::Memory};
        f.merchant("m1");
        const auto result =
            f.run(f.from("groups").insert(RowList{RowMap{{"user_id", "m1"}, {"group_name", "a"}},
                                                  RowMap{{"user_id", "m1"}, {"created_at", "never"}}}));
        // The code belongs to the second row, whose created_at is the text "never".
        QCOMPARE(failure(result).code, QStringLiteral("22007"));
        QCOMPARE(f.rows(f.from("groups").select("id")).size(), 0);
    }

    // Each case gives two rows that agree on one unique key. Where a table has two such keys, the
    // rows differ in the other, so the refusal proves the key the case is named after.
    void uniqueKeysAnswer23505_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<RowMap>("first");
        QTest::addColumn<RowMap>("second");
        // The customers differ, C1 and C2, so only the merchant and phone can clash.
        QTest::newRow("link phone per merchant")
            << "customer_links" << RowMap{{"user_id", "m1"}, {"customer_table_id", "C1"}, {"phone", "0770"}}
            << RowMap{{"user_id", "m1"}, {"customer_table_id", "C2"}, {"phone", "0770"}};
        // The reverse of the case above: the phones differ, 0770 and 0771, so only the shared
        // customer C1 can clash.
        QTest::newRow("link per customer row")
            << "customer_links" << RowMap{{"user_id", "m1"}, {"customer_table_id", "C1"}, {"phone", "0770"}}
            << RowMap{{"user_id", "m1"}, {"customer_table_id", "C1"}, {"phone", "0771"}};
        QTest::newRow("delegate name per merchant")
            << "delegates" << RowMap{{"user_id", "m1"}, {"username", "ahmed"}}
            << RowMap{{"user_id", "m1"}, {"username", "ahmed"}};
        QTest::newRow("archived payment") << "payments_delete" << RowMap{{"id", "P1"}, {"user_id", "m1"}}
                                          << RowMap{{"id", "P1"}, {"user_id", "m1"}};
        // user_id is the only value sent, so a merchant can have just one settings row.
        QTest::newRow("settings row")
            << "user_settings" << RowMap{{"user_id", "m1"}} << RowMap{{"user_id", "m1"}};
        QTest::newRow("portal account per phone")
            << "customer_accounts" << RowMap{{"user_id", "m1"}, {"username", "0770"}}
            << RowMap{{"user_id", "m1"}, {"username", "0770"}};
    }
    void uniqueKeysAnswer23505()
    {
        QFETCH(QString, table);
        QFETCH(RowMap, first);
        QFETCH(RowMap, second);
        StoreFixture f{StoreFixture::Memory};
        f.merchant("m1");
        // The links in the data rows name these ids, so both customers have to exist before the
        // first insert.
        for (const char* id : {"C1", "C2"})
            f.seed("customers", {{"id", id}, {"user_id", "m1"}});
        // Only the store's procedures write the archives.
        const Caller writer = table.endsWith("_delete") ? Caller::system() : Caller::user("m1");
        // The first row has to go in, otherwise the second would have nothing to collide with.
        QVERIFY(f.run(f.from(table).insert(first), writer).ok());
        QCOMPARE(failure(f.run(f.from(table).insert(second), writer)).code, QStringLiteral("23505"));
        // The same delegate name under another merchant is fine.
        if (table == "delegates") {
            // The second merchant must exist first, and the write is made as m2 because the row
            // belongs to m2. The key is the merchant and name together, so "ahmed" may appear once
            // under each.
            f.merchant("m2");
            QVERIFY(f.run(f.from(table).insert(RowMap{{"user_id", "m2"}, {"username", "ahmed"}}),
                          Caller::user("m2"))
                        .ok());
        }
    }

    void updateAndDeleteWithFiltersAndReturning()
    {
        StoreFixture f{StoreFixture::Memory};
        f.merchant("m1");
        const QString a = f.seed("groups", {{"user_id", "m1"}, {"group_name", "a"}});
        f.seed("groups", {{"user_id", "m1"}, {"group_name", "b"}});
        // Both filters have to hold for a row to change, and the select returns the values after
        // the update.
        const RowList renamed = f.rows(f.from("groups")
                                           .update(RowMap{{"group_name", "A"}})
                                           .eq("id", a)
                                           .eq("user_id", "m1")
                                           .select("id, group_name"));
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed.first().text("group_name"), QStringLiteral("A"));
        // An update that matches no row is not an error; it returns an empty list.
        QVERIFY(f.rows(f.from("groups").update(RowMap{{"group_name", "x"}}).eq("id", "none").select("*"))
                    .isEmpty());

        // A delete can still return what it removed: the row is read as it was before it went.
        const RowList gone = f.rows(f.from("groups").remove().eq("group_name", "b").select("group_name"));
        QCOMPARE(StoreFixture::texts(gone, "group_name"), QStringList{"b"});
        // The single name left is "A", which also shows that the update to "x" above touched
        // nothing.
        QCOMPARE(StoreFixture::texts(f.rows(f.from("groups").select("group_name")), "group_name"),
                 QStringList{"A"});
        // Updates check column names and values as inserts do, with the same codes: 42703 for the
        // unknown column here and 22007 for the bad date below.
        QCOMPARE(failure(f.run(f.from("groups").update(RowMap{{"colour", "red"}}).eq("id", a))).code,
                 QStringLiteral("42703"));
        QCOMPARE(
            failure(f.run(f.from("groups").update(RowMap{{"created_at", "yesterday"}}).eq("id", a))).code,
            QStringLiteral("22007"));
    }

    // The references are laid out so that each delete meets one rule: customer and group are named
    // by a contract, paidGroup only by a payment, and other by nothing until its link is added.
    void deletesTheStoreRefusesOrCascades()
    {
        StoreFixture f{StoreFixture::Memory};
        f.merchant("m1");
        const QString customer = f.seed("customers", {{"user_id", "m1"}, {"cust_name", "c"}});
        const QString other = f.seed("customers", {{"user_id", "m1"}, {"cust_name", "d"}});
        const QString group = f.seed("groups", {{"user_id", "m1"}, {"group_name", "g"}});
        const QString paidGroup = f.seed("groups", {{"user_id", "m1"}, {"group_name", "p"}});
        const QString contract =
            f.seed("installments", {{"user_id", "m1"}, {"customer_id", customer}, {"group_id", group}});
        // The payment names paidGroup although its contract is in group. That leaves paidGroup
        // without any contract.
        f.seed("payments", {{"user_id", "m1"},
                            {"installment_id", contract},
                            {"customer_id", customer},
                            {"group_id", paidGroup}});

        // A customer with contracts, or a group with contracts, stays.
        QCOMPARE(failure(f.run(f.from("customers").remove().eq("id", customer))).code,
                 QStringLiteral("23503"));
        QCOMPARE(failure(f.run(f.from("groups").remove().eq("id", group))).code, QStringLiteral("23503"));
        // Both customers are still there, so the refused delete removed nothing.
        QCOMPARE(f.rows(f.from("customers").select("id")).size(), 2);
        // A group that only payments name may go.
        QVERIFY(f.run(f.from("groups").remove().eq("id", paidGroup)).ok());
        // A customer's portal link goes with the customer.
        f.seed("customer_links", {{"user_id", "m1"}, {"customer_table_id", other}, {"phone", "0770"}});
        // This customer has no contract, so the delete is allowed and takes the link with it.
        QVERIFY(f.run(f.from("customers").remove().eq("id", other)).ok());
        QCOMPARE(f.rows(f.from("customer_links").select("id")).size(), 0);

        // A settled book takes its pages with it, and the pages their entries and payments.
        const QString book = f.seed("debt_books", {{"user_id", "m1"}, {"name", "b"}});
        // A second book with the same contents acts as the control: a cascade that reached too far
        // would empty it as well.
        const QString keptBook = f.seed("debt_books", {{"user_id", "m1"}, {"name", "k"}});
        // The pages can name customer because its delete was refused above and the row still
        // exists.
        const QString page =
            f.seed("debt_pages", {{"user_id", "m1"}, {"book_id", book}, {"client_id", customer}});
        const QString keptPage =
            f.seed("debt_pages", {{"user_id", "m1"}, {"book_id", keptBook}, {"client_id", customer}});
        // One entry and one payment per page make two of each, so the counts of 1 below mean that
        // exactly one page's rows went.
        for (const QString& p : {page, keptPage}) {
            f.seed("debt_entries", {{"user_id", "m1"}, {"page_id", p}, {"amount", 10}});
            f.seed("debt_payments",
                   {{"user_id", "m1"}, {"page_id", p}, {"client_id", customer}, {"amount_paid", 10}});
        }
        // Only the book is named. The delete has to travel two levels, from book to page and from
        // page to entries and payments.
        QVERIFY(f.run(f.from("debt_books").remove().eq("id", book)).ok());
        QCOMPARE(StoreFixture::texts(f.rows(f.from("debt_pages").select("id")), "id"), QStringList{keptPage});
        QCOMPARE(f.rows(f.from("debt_entries").select("page_id")).size(), 1);
        QCOMPARE(f.rows(f.from("debt_payments").select("page_id")).size(), 1);
        // Deleting a page directly starts the same cascade, without its book being removed.
        QVERIFY(f.run(f.from("debt_pages").remove().eq("id", keptPage)).ok());
        // Sizes are not negative, so a sum of 0 means that both tables are empty.
        QCOMPARE(f.rows(f.from("debt_entries").select("id")).size() +
                     f.rows(f.from("debt_payments").select("id")).size(),
                 0);
    }

    // The second argument of upsert names the columns that decide whether a row already exists.
    // These cases cover a key of one column, a key of two, a target that is no key, and a conflict
    // that is to be ignored.
    void upsertOnNamedColumns()
    {
        StoreFixture f{StoreFixture::Memory};
        f.merchant("m1");
        const Caller m1 = Caller::user("m1");
        // The print header: insert, then the same key updates the one row.
        RowList first = f.rows(f.from("print_settings")
                                   .upsert(RowMap{{"user_id", "m1"}, {"store_name", "A"}}, "user_id")
                                   .select("*"),
                               m1);
        RowList second =
            f.rows(f.from("print_settings")
                       .upsert(RowMap{{"user_id", "m1"}, {"store_name", "B"}, {"phone1", "0770"}}, "user_id")
                       .select("*"),
                   m1);
        QCOMPARE(second.size(), 1);
        // The id stays the same, so the row was changed in place and not deleted and inserted
        // again.
        QCOMPARE(second.first().text("id"), first.first().text("id"));
        QCOMPARE(second.first().text("store_name"), QStringLiteral("B"));
        QCOMPARE(f.rows(f.from("print_settings").select("id")).size(), 1);

        // Printer preferences per (user, platform): a partial write keeps what it does not send,
        // a full one replaces every column, other platforms stay.
        const RowMap bluetooth{{"user_id", "m1"},
                               {"platform", "android"},
                               {"method", "bluetooth"},
                               {"paper", "roll_58"},
                               {"device_name", "P-58"},
                               {"device_addr", "AA:BB"},
                               {"ip", QVariant()},
                               {"port", QVariant()},
                               {"extra", QVariantMap{{"source", "android-bluetooth"}}},
                               {"updated_at", "2025-07-15T10:00:00.000"}};
        // The key is the pair, so this android row and the windows row below are separate although
        // both belong to m1.
        QVERIFY(f.run(f.from("user_print_prefs").upsert(bluetooth, "user_id,platform"), m1));
        QVERIFY(f.run(f.from("user_print_prefs")
                          .upsert(RowMap{{"user_id", "m1"}, {"platform", "windows"}, {"method", "usb"}},
                                  "user_id,platform"),
                      m1));
        // device_name, device_addr and extra are left out on purpose; the checks below expect
        // their earlier values to survive.
        const RowMap wifi{{"user_id", "m1"},
                          {"platform", "android"},
                          {"method", "wifi"},
                          {"ip", "192.0.2.7"},
                          {"port", 9100},
                          {"paper", "roll_80"},
                          {"updated_at", "2025-07-15T11:00:00.000"}};
        // The conflict columns are given in the other order and with a space after the comma, and
        // must still match the same unique key.
        RowMap row =
            f.rows(f.from("user_print_prefs").upsert(wifi, "platform, user_id").select("*"), m1).first();
        QCOMPARE(row.text("method"), QStringLiteral("wifi"));
        QCOMPARE(row.text("device_name"), QStringLiteral("P-58"));
        // extra was written as a map and is read back as one, so its inner value can be reached by
        // name.
        QCOMPARE(row.embedded("extra").text("source"), QStringLiteral("android-bluetooth"));
        QCOMPARE(row.value("port"), QVariant(qint64(9100)));
        // The bluetooth row sends ip and port as null, which clears the values the wifi row
        // stored. Leaving them out would have kept them.
        row =
            f.rows(
                 f.from("user_print_prefs").upsert(bluetooth, "user_id,platform").select("ip, port, method"),
                 m1)
                .first();
        QVERIFY(row.value("ip").isNull() && row.value("port").isNull());
        // Three writes for android and one for windows leave two rows, one for each platform.
        QCOMPARE(f.rows(f.from("user_print_prefs").select("platform").eq("user_id", "m1")).size(), 2);

        // A conflict target that is no unique key, and a duplicate left alone on request.
        QCOMPARE(failure(f.run(f.from("user_print_prefs").upsert(bluetooth, "platform"), m1)).code,
                 QStringLiteral("42P10"));
        // The third argument asks for a conflict to be ignored. Nothing is written, so nothing is
        // returned, even with a select.
        QVERIFY(f.rows(f.from("print_settings")
                           .upsert(RowMap{{"user_id", "m1"}, {"store_name", "C"}}, "user_id", true)
                           .select("*"),
                       m1)
                    .isEmpty());
        // The stored name is still "B", so the "C" that was sent has been dropped.
        QCOMPARE(f.rows(f.from("print_settings").select("store_name")).first().text("store_name"),
                 QStringLiteral("B"));
    }

    // The link and the profile may be created in either order, and both orders must end with the
    // link holding the profile's id.
    void linksFindTheirPortalAccountByPhone()
    {
        StoreFixture f{StoreFixture::Memory};
        f.merchant("m1");
        const QString c1 = f.seed("customers", {{"user_id", "m1"}, {"cust_name", "a"}});
        const QString c2 = f.seed("customers", {{"user_id", "m1"}, {"cust_name", "b"}});
        // The stored form starts with +964. Without its spaces and leading 0, the typed 0770 111
        // 2222 gives 7701112222, the digits that follow that prefix.
        f.seed("Customer_full_profile", {{"id", "P1"}, {"phone", "+9647701112222"}});
        // The merchant's phone is as typed; the account is found by its stored form.
        const RowList linked = f.rows(
            f.from("customer_links")
                .insert(RowMap{{"user_id", "m1"}, {"customer_table_id", c1}, {"phone", "0770 111 2222"}})
                .select("customer_profile_id, phone"),
            Caller::user("m1"));
        QCOMPARE(linked.first().text("customer_profile_id"), QStringLiteral("P1"));
        // Only the lookup uses the stored form; the link keeps the phone with the spaces and the 0
        // as typed.
        QCOMPARE(linked.first().text("phone"), QStringLiteral("0770 111 2222"));
        // A link made before the customer signs up is claimed at sign-up.
        f.seed("customer_links", {{"user_id", "m1"}, {"customer_table_id", c2}, {"phone", "7703334444"}});
        // No profile has this phone yet. The link is accepted all the same, with an empty profile
        // id.
        QVERIFY(f.rows(f.from("customer_links").select("customer_profile_id").eq("customer_table_id", c2))
                    .first()
                    .value("customer_profile_id")
                    .isNull());
        // Adding the profile fills in the link that was waiting. That link's phone was typed
        // without a leading 0, so this form has to match too.
        f.seed("Customer_full_profile", {{"id", "P2"}, {"phone", "+9647703334444"}});
        QCOMPARE(f.rows(f.from("customer_links").select("customer_profile_id").eq("customer_table_id", c2))
                     .first()
                     .text("customer_profile_id"),
                 QStringLiteral("P2"));
        // The column is the backend's: a client does not set it.
        const auto forged = f.run(f.from("customer_links")
                                      .update(RowMap{{"customer_profile_id", "P1"}})
                                      .eq("customer_table_id", c2),
                                  Caller::user("m1"));
        // The link belongs to the merchant making the update, so the refusal is about the column
        // and not about whose row it is.
        QCOMPARE(failure(forged).code, QStringLiteral("42501"));
    }
};

QTEST_GUILESS_MAIN(QueryWriteTest)
#include "QueryWriteTest.moc"
