/*
 * Runs inserts, updates, deletes and upserts through a merchant's client and checks three things:
 * the rows handed back, the rows left in the store, and the error code of a refused write. fetch
 * gives the rows of a request that is expected to succeed, while attempt keeps the Result so that
 * failure can take its error for comparison. The cases share one backend, started in initTestCase
 * before any merchant is made, and stay apart by working under separate merchants. Table-driven
 * cases name their rows with short ids, which withIds swaps for the real ones just before the
 * write.
 */
#include "support/SharedBackend.h"

using namespace velto;
using namespace velto::test;

namespace {

// Gives an empty Error when the request succeeded, so a write that should have been refused shows
// up as a mismatch between an empty code and the expected one, and error() is not read on a
// success.
Error failure(const Result<RowList>& result)
{
    return result ? Error{} : result.error();
}

// A customer id no row has.
constexpr auto Nobody = "00000000-0000-4000-8000-000000000000";

// The cases' rows name the merchant "m1" and its customers "C1", "C2": the test's own ids.
RowMap withIds(RowMap row, const QHash<QString, QString>& ids)
{
    // The match is on a value's whole text, whatever its column: with m1 mapped, {"user_id": "m1",
    // "phone": "0770"} gets a real user_id and keeps its phone. Replacing a value under a key the
    // row already has adds no key. A short id missing from the map goes to the store as it stands.
    for (const QString& key : row.keys())
        if (ids.contains(row.text(key)))
            row.insert(key, ids.value(row.text(key)));
    return row;
}

} // namespace

// Each test writes as a merchant of its own.
class QueryWriteTest : public QObject
{
    Q_OBJECT

public:
    explicit QueryWriteTest(BackendKind kind) : m_backend(kind) {}

private:
    // One backend serves all cases of the class, so its tables also hold rows of other cases'
    // merchants. A count has to be narrowed to one merchant to mean anything.
    SharedBackend m_backend;
    std::unique_ptr<Shopkeeper> m_refused; // the merchant of the refused writes

    // Counts through the backend rather than through the merchant's own client, and for this
    // merchant's user_id alone, so rows other cases left in the table don't matter.
    qint64 rowsOf(const Shopkeeper& k, const QString& table)
    {
        return m_backend.count(table, QStringLiteral("user_id"), k.uid());
    }

private slots:
    // Qt Test calls this slot once, ahead of the test functions, which all rely on the started
    // backend.
    void initTestCase() { VELTO_START_SHARED_BACKEND(m_backend); }

    void insertFillsDefaultsAndReturnsTheSelectShape()
    {
        // The two rows of the insert carry different columns: the second leaves out start_date and
        // remaining_amount. The case then checks the order of the returned rows, the order of
        // their columns, how values are converted, and the embedded customer.
        const auto m1 = m_backend.newMerchant();
        const QString uid = m1->uid();
        const QString customer = m1->seed("customers", {{"cust_name", "سارة"}});
        // One second of slack here, and one more at the upper bound below, allows for a small
        // difference between the store's clock and the test's when the two are not the same.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const RowList rows = fetch(
            m1->from("installments")
                .insert(RowList{RowMap{{"user_id", uid},
                                       {"customer_id", customer},
                                       {"item_type", "tv"},
                                       {"start_date", "2025-07-15T10:22:05.123456"},
                                       {"remaining_amount", "1200"}},
                                RowMap{{"user_id", uid}, {"customer_id", customer}, {"item_type", "oven"}}})
                .select("item_type, start_date, remaining_amount, created_at, id, customers(cust_name)"));
        QCOMPARE(StoreFixture::texts(rows, "item_type"), (QStringList{"tv", "oven"}));
        // The keys must come in the order the select names them, not in the order of the insert or
        // of the table, with the embedded customer under its table's name.
        QCOMPARE(rows.first().keys(), (QStringList{"item_type", "start_date", "remaining_amount",
                                                   "created_at", "id", "customers"}));
        // The time of day sent with start_date is dropped: "2025-07-15T10:22:05.123456" is stored
        // as the plain date.
        QCOMPARE(rows.first().text("start_date"), QStringLiteral("2025-07-15"));
        // The amount was sent as the text "1200" and is read back as a number.
        QCOMPARE(rows.first().value("remaining_amount"), QVariant(qint64(1200)));
        QCOMPARE(rows.first().embedded("customers").text("cust_name"), QStringLiteral("سارة"));
        // The moment of the write by the store's clock: the embedded store's is the test's.
        const QDateTime created = QDateTime::fromString(rows.first().text("created_at"), Qt::ISODateWithMs);
        // With a test clock the moment can be compared exactly, as that clock gives the same time
        // to the store and to the test. Without one, only a window around the write can be
        // checked.
        if (FakeClock* clock = m_backend.clock())
            QCOMPARE(created, clock->now());
        else
            QVERIFY2(created >= before && created <= QDateTime::currentDateTimeUtc().addSecs(1),
                     qPrintable(rows.first().text("created_at")));
        // 36 characters is a UUID in text form without braces: 32 hex digits and 4 hyphens. The
        // insert sent no id, so the store made it.
        QCOMPARE(rows.first().text("id").size(), 36);
        QVERIFY(rows.first().text("id") != rows.last().text("id"));
        // Without a select nothing comes back.
        QVERIFY(fetch(m1->from("groups").insert(RowMap{{"user_id", uid}, {"group_name", "g"}})).isEmpty());
        // Defaults of the settings row (the sign-up wrote one; a second merchant's is new).
        QVERIFY(attempt(m1->from("user_settings").remove().eq("user_id", uid)).ok());
        // The insert names user_id alone, so the two values read back can only be defaults.
        const RowMap settings = fetch(m1->from("user_settings")
                                          .insert(RowMap{{"user_id", uid}})
                                          .select("keep_due_days_enabled, keep_due_days_value"))
                                    .first();
        QCOMPARE(settings.value("keep_due_days_enabled"), QVariant(false));
        QCOMPARE(settings.value("keep_due_days_value"), QVariant(qint64(0)));
    }

    void refusedWrites_data()
    {
        // The codes are PostgreSQL's SQLSTATE values, and the embedded store has to answer with
        // the same ones. Each row has a single fault, so its code points to one check.
        QTest::addColumn<QString>("table");
        QTest::addColumn<RowMap>("row");
        QTest::addColumn<QString>("code");
        // 42703 is an undefined column; a group's name is kept in group_name.
        QTest::newRow("unknown column") << "groups" << RowMap{{"user_id", "m1"}, {"name", "x"}} << "42703";
        QTest::newRow("no date") << "installments" << RowMap{{"user_id", "m1"}, {"due_date", "next month"}}
                                 << "22007";
        // "12a" starts with digits, so a parser that stops at the first bad character would take
        // it as 12. The whole text has to be a number.
        QTest::newRow("no number") << "installments" << RowMap{{"user_id", "m1"}, {"sale_price", "12a"}}
                                   << "22P02";
        QTest::newRow("no boolean") << "delegates" << RowMap{{"user_id", "m1"}, {"isactive", "sometimes"}}
                                    << "22P02";
        QTest::newRow("no such customer")
            << "installments" << RowMap{{"user_id", "m1"}, {"customer_id", Nobody}} << "23503";
        // A null that is sent is not the same as a column left out: a missing id is filled by the
        // store, while an explicit null is refused with 23502, the not-null violation.
        QTest::newRow("id of null") << "groups" << RowMap{{"id", QVariant()}, {"user_id", "m1"}} << "23502";
    }
    void refusedWrites()
    {
        QFETCH(QString, table);
        QFETCH(RowMap, row);
        QFETCH(QString, code);
        // Made for the first data row and kept for the later ones. They can share a merchant
        // because a refused write leaves nothing behind, which the count at the end checks for
        // each row.
        if (!m_refused)
            m_refused = m_backend.newMerchant();
        const qint64 before = rowsOf(*m_refused, table);
        const auto result = attempt(m_refused->from(table).insert(withIds(row, {{"m1", m_refused->uid()}})));
        QCOMPARE(failure(result).code, code);
        QCOMPARE(rowsOf(*m_refused, table), before);
    }

    void aFailedRowUndoesTheWholeInsert()
    {
        const auto m1 = m_backend.newMerchant();
        const QString uid = m1->uid();
        // The first row is valid on its own and only the second is faulty, with "never" as a
        // timestamp. A count of 0 afterwards therefore shows that the first row was not kept
        // either.
        const auto result =
            attempt(m1->from("groups").insert(RowList{RowMap{{"user_id", uid}, {"group_name", "a"}},
                                                      RowMap{{"user_id", uid}, {"created_at", "never"}}}));
        QCOMPARE(failure(result).code, QStringLiteral("22007"));
        QCOMPARE(rowsOf(*m1, "groups"), 0);
    }

    void uniqueKeysAnswer23505_data()
    {
        // In each case the first row is accepted and the second repeats one unique key of it;
        // 23505 is PostgreSQL's unique violation.
        QTest::addColumn<QString>("table");
        QTest::addColumn<RowMap>("first");
        QTest::addColumn<RowMap>("second");
        // The customers differ, so the clash can only come from the phone within one merchant.
        QTest::newRow("link phone per merchant")
            << "customer_links" << RowMap{{"user_id", "m1"}, {"customer_table_id", "C1"}, {"phone", "0770"}}
            << RowMap{{"user_id", "m1"}, {"customer_table_id", "C2"}, {"phone", "0770"}};
        // The reverse of the case above: the phones differ and the customer is the same, so the
        // clash is on customer_table_id.
        QTest::newRow("link per customer row")
            << "customer_links" << RowMap{{"user_id", "m1"}, {"customer_table_id", "C1"}, {"phone", "0770"}}
            << RowMap{{"user_id", "m1"}, {"customer_table_id", "C1"}, {"phone", "0771"}};
        QTest::newRow("delegate name per merchant")
            << "delegates" << RowMap{{"user_id", "m1"}, {"username", "ahmed"}}
            << RowMap{{"user_id", "m1"}, {"username", "ahmed"}};
        QTest::newRow("archived payment") << "payments_delete" << RowMap{{"id", "P1"}, {"user_id", "m1"}}
                                          << RowMap{{"id", "P1"}, {"user_id", "m1"}};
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
        // Only the store's procedures write the archives, so only the embedded store's own side
        // writes one here; the server's key on them is its own tests' (tests/db).
        if (table.endsWith("_delete") && m_backend.kind() == BackendKind::Postgres)
            QSKIP("the archives take no client writes");
        StoreFixture* store = nullptr;
        std::unique_ptr<StoreFixture> own;
        // The archive case runs on a memory store of its own, where the merchant's id is literally
        // "m1". The rows therefore go in without withIds, and the case returns before a shared
        // merchant is made.
        if (table.endsWith("_delete")) {
            own = std::make_unique<StoreFixture>(StoreFixture::Memory);
            store = own.get();
            store->merchant("m1");
            QVERIFY(store->run(store->from(table).insert(first)).ok());
            QCOMPARE(failure(store->run(store->from(table).insert(second))).code, QStringLiteral("23505"));
            return;
        }
        const auto m1 = m_backend.newMerchant();
        // Both customers are made for every table, used or not, since a link's customer_table_id
        // has to name a stored customer.
        const QHash<QString, QString> ids{{"m1", m1->uid()},
                                          {"C1", addCustomer(*m1->client, m1->uid())},
                                          {"C2", addCustomer(*m1->client, m1->uid())}};
        // Left in place, that row would make the first insert clash, and the case would fail
        // before it reached the second.
        if (table == "user_settings") // the sign-up wrote the merchant's
            QVERIFY(attempt(m1->from(table).remove().eq("user_id", m1->uid())).ok());
        const auto written = attempt(m1->from(table).insert(withIds(first, ids)));
        // The first write has to be seen to succeed; otherwise the error of the second would prove
        // nothing about the repeated key.
        QVERIFY2(written.ok(), why(written));
        QCOMPARE(failure(attempt(m1->from(table).insert(withIds(second, ids)))).code,
                 QStringLiteral("23505"));
        // The same delegate name under another merchant is fine.
        if (table == "delegates") {
            const auto m2 = m_backend.newMerchant();
            QVERIFY(
                attempt(m2->from(table).insert(RowMap{{"user_id", m2->uid()}, {"username", "ahmed"}})).ok());
        }
    }

    void updateAndDeleteWithFiltersAndReturning()
    {
        const auto m1 = m_backend.newMerchant();
        const QString uid = m1->uid();
        const QString a = m1->seed("groups", {{"group_name", "a"}});
        m1->seed("groups", {{"group_name", "b"}});
        // The returned row shows the values after the update, so group_name already reads "A".
        const RowList renamed = fetch(m1->from("groups")
                                          .update(RowMap{{"group_name", "A"}})
                                          .eq("id", a)
                                          .eq("user_id", uid)
                                          .select("id, group_name"));
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed.first().text("group_name"), QStringLiteral("A"));
        // An update that matches no row is no error: it succeeds and returns an empty list.
        QVERIFY(fetch(m1->from("groups").update(RowMap{{"group_name", "x"}}).eq("id", Nobody).select("*"))
                    .isEmpty());

        // A delete with a select returns the removed rows as they were, although they are gone
        // from the table by then.
        const RowList gone = fetch(m1->from("groups").remove().eq("group_name", "b").select("group_name"));
        QCOMPARE(StoreFixture::texts(gone, "group_name"), QStringList{"b"});
        // The read has no merchant filter, while another case adds a group for its own merchant on
        // the same backend. Only this merchant's remaining group may come back.
        QCOMPARE(StoreFixture::texts(fetch(m1->from("groups").select("group_name")), "group_name"),
                 QStringList{"A"});
        QCOMPARE(failure(attempt(m1->from("groups").update(RowMap{{"colour", "red"}}).eq("id", a))).code,
                 QStringLiteral("42703"));
        QCOMPARE(
            failure(attempt(m1->from("groups").update(RowMap{{"created_at", "yesterday"}}).eq("id", a))).code,
            QStringLiteral("22007"));
    }

    void deletesTheStoreRefusesOrCascades()
    {
        const auto m1 = m_backend.newMerchant();
        const QString uid = m1->uid();
        const QString customer = m1->seed("customers", {{"cust_name", "c"}});
        const QString other = m1->seed("customers", {{"cust_name", "d"}});
        const QString group = m1->seed("groups", {{"group_name", "g"}});
        const QString paidGroup = m1->seed("groups", {{"group_name", "p"}});
        // The contract ties down both customer and group. The payment below names paidGroup
        // instead, so that group is held by a payment alone and the two kinds of reference can be
        // told apart.
        const QString contract = m1->seed("installments", {{"customer_id", customer}, {"group_id", group}});
        m1->seed("payments",
                 {{"installment_id", contract}, {"customer_id", customer}, {"group_id", paidGroup}});

        // A customer with contracts, or a group with contracts, stays.
        QCOMPARE(failure(attempt(m1->from("customers").remove().eq("id", customer))).code,
                 QStringLiteral("23503"));
        QCOMPARE(failure(attempt(m1->from("groups").remove().eq("id", group))).code, QStringLiteral("23503"));
        // Both customers are still there, so the refused delete removed nothing.
        QCOMPARE(fetch(m1->from("customers").select("id")).size(), 2);
        // A group that only payments name may go.
        QVERIFY(attempt(m1->from("groups").remove().eq("id", paidGroup)).ok());
        // A customer's portal link goes with the customer.
        m1->seed("customer_links", {{"customer_table_id", other}, {"phone", "0770"}});
        // This customer has no contract, so unlike the first one it may be deleted, and its link
        // must not hold it back.
        QVERIFY(attempt(m1->from("customers").remove().eq("id", other)).ok());
        QCOMPARE(fetch(m1->from("customer_links").select("id")).size(), 0);

        // A settled book takes its pages with it, and the pages their entries and payments.
        const QString book = m1->seed("debt_books", {{"name", "b"}});
        // The second book has the same customer and the same amounts as the first, so a cascade
        // that reached too far, by customer for instance, would be noticed.
        const QString keptBook = m1->seed("debt_books", {{"name", "k"}});
        const QString page = m1->seed("debt_pages", {{"book_id", book}, {"client_id", customer}});
        const QString keptPage = m1->seed("debt_pages", {{"book_id", keptBook}, {"client_id", customer}});
        for (const QString& p : {page, keptPage}) {
            // An entry of 10 and a payment of 10 leave the page owing 0, which is what makes its
            // book settled.
            m1->seed("debt_entries", {{"page_id", p}, {"amount", 10}});
            m1->seed("debt_payments", {{"page_id", p}, {"client_id", customer}, {"amount_paid", 10}});
        }
        QVERIFY(attempt(m1->from("debt_books").remove().eq("id", book)).ok());
        QCOMPARE(StoreFixture::texts(fetch(m1->from("debt_pages").select("id")), "id"),
                 QStringList{keptPage});
        // Two entries and two payments were written, one of each per page. One of each is left,
        // and it belongs to the kept page.
        QCOMPARE(fetch(m1->from("debt_entries").select("page_id")).size(), 1);
        QCOMPARE(fetch(m1->from("debt_payments").select("page_id")).size(), 1);
        // Deleting a page directly, without its book, has to clear its entries and payments as
        // well, so the two counts add up to 0.
        QVERIFY(attempt(m1->from("debt_pages").remove().eq("id", keptPage)).ok());
        QCOMPARE(fetch(m1->from("debt_entries").select("id")).size() +
                     fetch(m1->from("debt_payments").select("id")).size(),
                 0);
    }

    void upsertOnNamedColumns()
    {
        const auto m1 = m_backend.newMerchant();
        const QString uid = m1->uid();
        // The print header: insert, then the same key updates the one row.
        RowList first = fetch(m1->from("print_settings")
                                  .upsert(RowMap{{"user_id", uid}, {"store_name", "A"}}, "user_id")
                                  .select("*"));
        RowList second =
            fetch(m1->from("print_settings")
                      .upsert(RowMap{{"user_id", uid}, {"store_name", "B"}, {"phone1", "0770"}}, "user_id")
                      .select("*"));
        QCOMPARE(second.size(), 1);
        // The same id shows that the stored row was updated in place, not deleted and written
        // anew.
        QCOMPARE(second.first().text("id"), first.first().text("id"));
        QCOMPARE(second.first().text("store_name"), QStringLiteral("B"));
        QCOMPARE(fetch(m1->from("print_settings").select("id")).size(), 1);

        // Printer preferences per (user, platform): a partial write keeps what it does not send,
        // a full one replaces every column, other platforms stay.
        const RowMap bluetooth{{"user_id", uid},
                               {"platform", "android"},
                               {"method", "bluetooth"},
                               {"paper", "roll_58"},
                               {"device_name", "P-58"},
                               {"device_addr", "AA:BB"},
                               {"ip", QVariant()},
                               {"port", QVariant()},
                               {"extra", QVariantMap{{"source", "android-bluetooth"}}},
                               {"updated_at", "2025-07-15T10:00:00.000"}};
        QVERIFY(attempt(m1->from("user_print_prefs").upsert(bluetooth, "user_id,platform")));
        QVERIFY(attempt(m1->from("user_print_prefs")
                            .upsert(RowMap{{"user_id", uid}, {"platform", "windows"}, {"method", "usb"}},
                                    "user_id,platform")));
        // device_name, device_addr and extra are left out on purpose: they must keep the values
        // the bluetooth write stored.
        const RowMap wifi{{"user_id", uid},
                          {"platform", "android"},
                          {"method", "wifi"},
                          {"ip", "192.0.2.7"},
                          {"port", 9100},
                          {"paper", "roll_80"},
                          {"updated_at", "2025-07-15T11:00:00.000"}};
        // The conflict columns come in the other order and with a space after the comma. They
        // still name the same unique key, so the android row is updated.
        RowMap row =
            fetch(m1->from("user_print_prefs").upsert(wifi, "platform, user_id").select("*")).first();
        QCOMPARE(row.text("method"), QStringLiteral("wifi"));
        QCOMPARE(row.text("device_name"), QStringLiteral("P-58"));
        QCOMPARE(row.embedded("extra").text("source"), QStringLiteral("android-bluetooth"));
        QCOMPARE(row.value("port"), QVariant(qint64(9100)));
        row =
            fetch(
                m1->from("user_print_prefs").upsert(bluetooth, "user_id,platform").select("ip, port, method"))
                .first();
        QVERIFY(row.value("ip").isNull() && row.value("port").isNull());
        // Three upserts for android and one for windows leave two rows, one per platform.
        QCOMPARE(fetch(m1->from("user_print_prefs").select("platform").eq("user_id", uid)).size(), 2);

        // A conflict target that is no unique key, and a duplicate left alone on request.
        QCOMPARE(failure(attempt(m1->from("user_print_prefs").upsert(bluetooth, "platform"))).code,
                 QStringLiteral("42P10"));
        // With true as the last argument a duplicate is skipped instead of updated. The request
        // succeeds, returns no row, and the stored name stays "B" rather than becoming "C".
        QVERIFY(fetch(m1->from("print_settings")
                          .upsert(RowMap{{"user_id", uid}, {"store_name", "C"}}, "user_id", true)
                          .select("*"))
                    .isEmpty());
        QCOMPARE(fetch(m1->from("print_settings").select("store_name")).first().text("store_name"),
                 QStringLiteral("B"));
    }

    void linksFindTheirPortalAccountByPhone()
    {
        const auto m1 = m_backend.newMerchant();
        const QString c1 = m1->seed("customers", {{"cust_name", "a"}});
        const QString c2 = m1->seed("customers", {{"cust_name", "b"}});
        // Declared before the client that is opened with it, so it is destroyed after that client.
        FakePreferenceStore prefs;
        auto device = m_backend.openClient(prefs);
        const Account p1 = signUpPortalCustomer(*device, QStringLiteral("7701112222"));
        // The merchant's phone is as typed; the account is found by its stored form.
        const RowList linked = fetch(
            m1->from("customer_links")
                .insert(RowMap{{"user_id", m1->uid()}, {"customer_table_id", c1}, {"phone", "0770 111 2222"}})
                .select("customer_profile_id, phone"));
        // The account signed up as 7701112222 and the link says "0770 111 2222". They meet
        // although the leading zero and the spaces differ, and the link keeps its phone as it was
        // typed.
        QCOMPARE(linked.first().text("customer_profile_id"), p1.id);
        QCOMPARE(linked.first().text("phone"), QStringLiteral("0770 111 2222"));
        // A link made before the customer signs up is claimed at sign-up.
        m1->seed("customer_links", {{"customer_table_id", c2}, {"phone", "7703334444"}});
        // No account has this phone yet. The link is accepted all the same, with a null profile
        // until the sign-up below fills it.
        QVERIFY(fetch(m1->from("customer_links").select("customer_profile_id").eq("customer_table_id", c2))
                    .first()
                    .value("customer_profile_id")
                    .isNull());
        // The same device signs up the second customer, so the first one's session is ended first.
        QVERIFY(run(device->auth().signOut()).ok());
        const Account p2 = signUpPortalCustomer(*device, QStringLiteral("7703334444"));
        QCOMPARE(fetch(m1->from("customer_links").select("customer_profile_id").eq("customer_table_id", c2))
                     .first()
                     .text("customer_profile_id"),
                 p2.id);
        // The column is the backend's: a client does not set it.
        const auto forged = attempt(m1->from("customer_links")
                                        .update(RowMap{{"customer_profile_id", p1.id}})
                                        .eq("customer_table_id", c2));
        QCOMPARE(failure(forged).code, QStringLiteral("42501"));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the output of moc has to be included here, after
// the class definition, or the program will not link.
VELTO_SHARED_BACKEND_MAIN(QueryWriteTest)
#include "QueryWriteTest.moc"
