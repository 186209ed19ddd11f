/*
 * Runs select queries through the client API against a backend of the given kind and checks the
 * keys, value types, row order, embeds, paging and error codes that come back. The backend is
 * started and one shop seeded once, before the first test, and later tests read that shop through
 * m_shop and the ids in m_s. Table-driven tests come in pairs, where the _data slot lists the
 * cases and its partner builds one query per case. Queries meant to succeed mostly go through
 * fetch, while refusals are read from the result of attempt or run. Tests that need other data
 * create a further merchant on the same backend, so the seeded rows and the counts based on them
 * stay as they are.
 */
#include "support/SharedBackend.h"

#include <QCoro/QCoroTask>

#include <algorithm>

using namespace velto;
using namespace velto::test;

// The requests of the screens read one merchant's shop; the tests that write take a merchant of
// their own.
class QuerySelectTest : public QObject
{
    Q_OBJECT

public:
    explicit QuerySelectTest(BackendKind kind) : m_backend(kind) {}

private:
    // Declared before m_shop, so it is destroyed after it: the merchant goes while its backend
    // still exists.
    SharedBackend m_backend;
    // Null until initTestCase assigns it.
    std::unique_ptr<Shopkeeper> m_shop;
    // Ids of the seeded rows, such as phone, tv and sara, which tests use to address one known
    // row.
    Shop m_s;

    // Dereferences m_shop without a check, so it may be used only once initTestCase has created
    // the merchant.
    Shopkeeper& shop() { return *m_shop; }

private slots:
    // Qt Test calls this once before the other slots. The order inside matters: the backend has to
    // run before it can give a merchant, and seeding needs that merchant's client and uid.
    void initTestCase()
    {
        VELTO_START_SHARED_BACKEND(m_backend);
        m_shop = m_backend.newMerchant();
        m_s = seedShop(*m_shop->client, m_shop->uid());
    }

    void resultKeysFollowTheSelect_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("star is table order")
            << "groups"
            << "*" << QStringList{"id", "user_id", "group_name", "created_at"};
        QTest::newRow("listed order")
            << "groups"
            << "created_at, group_name,id" << QStringList{"created_at", "group_name", "id"};
        // The part before the colon becomes the key, so the result has "name" and no "group_name".
        QTest::newRow("alias") << "groups"
                               << "name:group_name" << QStringList{"name"};
        // A column listed again adds no second key; it keeps the place of its first mention, so
        // "id, group_name, id" gives id, then group_name.
        QTest::newRow("named twice") << "groups"
                                     << "id, group_name, id" << QStringList{"id", "group_name"};
        // The star expands in place to the ten columns of the table, and the embed's key follows
        // them because it is written after the star.
        QTest::newRow("star with embed")
            << "payments"
            << "*, installments(item_type)"
            << QStringList{"id",          "installment_id", "customer_id",  "group_id",
                           "delegate_id", "amount_paid",    "payment_date", "notes",
                           "user_id",     "created_at",     "installments"};
        // The star skips password_hash without an error, while naming that column outright is
        // refused in the "digest listed" case of namesAreChecked.
        QTest::newRow("digest left out of star") << "users_full_profile"
                                                 << "*" << QStringList{"id",         "email",
                                                                       "phone",      "display_name",
                                                                       "gender",     "city",
                                                                       "district",   "profile_image_base64",
                                                                       "created_at", "onesignal_player_id"};
    }
    void resultKeysFollowTheSelect()
    {
        QFETCH(QString, table);
        QFETCH(QString, select);
        QFETCH(QStringList, keys);
        const RowList rows = fetch(shop().from(table).select(select));
        // An empty result has to fail here, because first() below needs at least one row and the
        // loop would pass without checking anything.
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.first().keys(), keys);
        // One column list per result shape, not one per row.
        for (const RowMap& r : rows)
            QCOMPARE(r.columns().get(), rows.first().columns().get());
    }

    void valuesComeBackTyped()
    {
        const Shop& s = m_s;
        const RowMap phone = fetch(shop().from("installments").select("*").eq("id", s.phone)).first();
        QCOMPARE(phone.value("remaining_amount").metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(phone.value("remaining_amount").toLongLong(), 150000);
        QCOMPARE(phone.value("interest_rate").metaType().id(), int(QMetaType::Double));
        QCOMPARE(phone.value("interest_rate").toDouble(), 2.5);
        // A date column comes back as bare date text, whereas a timestamp ends in its UTC offset,
        // whose six characters the next check cuts off.
        QCOMPARE(phone.text("due_date"), QStringLiteral("2025-07-14"));
        QCOMPARE(phone.text("created_at").right(6), QStringLiteral("+00:00"));
        QCOMPARE(phone.value("id").metaType().id(), int(QMetaType::QString));
        // A column without a value is still read as null, not as an empty string.
        QVERIFY(phone.value("sponsor_name").isNull());

        // A link of a merchant of its own: the shop's customers have theirs in the embed tests.
        const auto own = m_backend.newMerchant();
        const QString customer = addCustomer(*own->client, own->uid());
        const QString link = own->seed("customer_links", {{"customer_table_id", customer}, {"phone", "1"}});
        const RowMap row = fetch(own->from("customer_links").select("is_active").eq("id", link)).first();
        // The seed call above does not set is_active. Since toBool() on a null is false too, only
        // the type check shows that a real boolean came back.
        QCOMPARE(row.value("is_active").metaType().id(), int(QMetaType::Bool));
        QCOMPARE(row.value("is_active").toBool(), false);
    }

    // The expected lists rest on four seeded contracts. Their remaining amounts are phone 150000,
    // oven 99.5, fridge 0 and tv null; phone is due on 2025-07-14, fridge on 2025-07-15, and tv
    // and oven later. Fridge is the one without a group. Changing the seed means working these
    // lists out again.
    void filters_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("op");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("items");
        // Operators are stored in the table as int and cast back to FilterOp in filters().
        const auto op = [](FilterOp o) { return int(o); };
        QTest::newRow("eq") << "item_type" << op(FilterOp::Eq) << QVariant("tv") << QStringList{"tv"};
        // Text is compared as a number when the column is numeric, so "99.5" finds the oven.
        QTest::newRow("eq number as text")
            << "remaining_amount" << op(FilterOp::Eq) << QVariant("99.5") << QStringList{"oven"};
        // Comparing null with 0 gives neither true nor false in SQL, so tv drops out along with
        // fridge, whose amount is 0.
        QTest::newRow("neq 0 leaves out null")
            << "remaining_amount" << op(FilterOp::Neq) << QVariant(0) << QStringList{"phone", "oven"};
        QTest::newRow("gt") << "remaining_amount" << op(FilterOp::Gt) << QVariant(99.5)
                            << QStringList{"phone"};
        QTest::newRow("gte") << "remaining_amount" << op(FilterOp::Gte) << QVariant(99.5)
                             << QStringList{"phone", "oven"};
        QTest::newRow("lt") << "remaining_amount" << op(FilterOp::Lt) << QVariant(100)
                            << QStringList{"fridge", "oven"};
        QTest::newRow("lte") << "remaining_amount" << op(FilterOp::Lte) << QVariant(0)
                             << QStringList{"fridge"};
        QTest::newRow("is null") << "remaining_amount" << op(FilterOp::Is) << QVariant() << QStringList{"tv"};
        // The text "null" means the same to Is as the empty QVariant of the case before.
        QTest::newRow("group is null")
            << "group_id" << op(FilterOp::Is) << QVariant("null") << QStringList{"fridge"};
        QTest::newRow("in") << "item_type" << op(FilterOp::In)
                            << QVariant(QVariantList{"tv", "oven", "radio"}) << QStringList{"tv", "oven"};
        // An empty list matches no row. Treating it as no filter would return the four contracts
        // instead.
        QTest::newRow("in nothing") << "item_type" << op(FilterOp::In) << QVariant(QVariantList{})
                                    << QStringList{};
        // The item names are lower case, so a capital O finds nothing here, while the same pattern
        // under ILike finds phone and oven.
        QTest::newRow("like is case-sensitive")
            << "item_type" << op(FilterOp::Like) << QVariant("%O%") << QStringList{};
        QTest::newRow("ilike") << "item_type" << op(FilterOp::ILike) << QVariant("%O%")
                               << QStringList{"phone", "oven"};
        // The underscore stands for exactly one character, so "_v" fits tv and none of the longer
        // names.
        QTest::newRow("like one character")
            << "item_type" << op(FilterOp::Like) << QVariant("_v") << QStringList{"tv"};
        // Before today, with "now" sent as a local date-time text.
        QTest::newRow("date lt now") << "due_date" << op(FilterOp::Lt) << QVariant("2025-07-15T10:00:00.000")
                                     << QStringList{"phone"};
        // A due date is compared by day. In the case above, the value 2025-07-15T10:00 finds phone
        // but not fridge, due on the 15th, so the time of day has been dropped; taken as midnight
        // against ten o'clock, fridge would have counted as earlier.
        QTest::newRow("date eq today")
            << "due_date" << op(FilterOp::Eq) << QVariant("2025-07-15") << QStringList{"fridge"};
        QTest::newRow("date gte with time")
            << "due_date" << op(FilterOp::Gte) << QVariant("2025-07-16T00:00:00.000")
            << QStringList{"tv", "oven"};
        // Or takes no column: the column is left empty and the value holds the whole condition,
        // with commas between the alternatives.
        QTest::newRow("or") << "" << op(FilterOp::Or)
                            << QVariant("item_type.eq.tv,remaining_amount.gt.100000")
                            << QStringList{"phone", "tv"};
        // The comma inside and(...) belongs to the inner group and must not split the outer list.
        // Only oven, at 99.5, lies between 0 and 1000; phone is above, fridge is not greater than
        // 0, and tv comes in through the second alternative.
        QTest::newRow("or with and")
            << "" << op(FilterOp::Or)
            << QVariant("and(remaining_amount.gt.0,remaining_amount.lt.1000),item_type.eq.tv")
            << QStringList{"tv", "oven"};
        // List items may be bare or quoted. The tv row satisfies both alternatives, by name and by
        // its null amount, and still comes back once.
        QTest::newRow("or with in and is")
            << "" << op(FilterOp::Or) << QVariant("item_type.in.(fridge,\"tv\"),remaining_amount.is.null")
            << QStringList{"fridge", "tv"};
        QTest::newRow("or with not") << "" << op(FilterOp::Or) << QVariant("not.item_type.in.(phone,tv,oven)")
                                     << QStringList{"fridge"};
    }
    void filters()
    {
        QFETCH(QString, column);
        QFETCH(int, op);
        QFETCH(QVariant, value);
        QFETCH(QStringList, items);
        // Without an order the rows come in none: the embedded store gives them as written, the
        // server as its pages hold them.
        const RowList rows =
            fetch(shop().from("installments").select("item_type").filter(column, FilterOp(op), value));
        QStringList found = StoreFixture::texts(rows, "item_type");
        // Sorting both sides compares contents without regard to order, while a row returned twice
        // would still make the lists differ.
        found.sort();
        items.sort();
        QCOMPARE(found, items);
    }

    void ordering_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("nulls");
        QTest::addColumn<QStringList>("items");
        // By default a null ranks above any number: last when ascending, after 0, 99.5 and 150000,
        // and first when descending. An explicit Nulls value overrides this, as the next cases
        // show.
        QTest::newRow("asc puts nulls last")
            << "remaining_amount" << int(SortOrder::Asc) << int(Nulls::Default)
            << QStringList{"fridge", "oven", "phone", "tv"};
        QTest::newRow("desc puts nulls first")
            << "remaining_amount" << int(SortOrder::Desc) << int(Nulls::Default)
            << QStringList{"tv", "phone", "oven", "fridge"};
        QTest::newRow("desc nulls last") << "remaining_amount" << int(SortOrder::Desc) << int(Nulls::Last)
                                         << QStringList{"phone", "oven", "fridge", "tv"};
        QTest::newRow("asc nulls first") << "remaining_amount" << int(SortOrder::Asc) << int(Nulls::First)
                                         << QStringList{"tv", "fridge", "oven", "phone"};
        // The contracts were created in the order phone, tv, fridge, oven, so this is that list
        // reversed.
        QTest::newRow("created desc") << "created_at" << int(SortOrder::Desc) << int(Nulls::Last)
                                      << QStringList{"oven", "fridge", "tv", "phone"};
        // The path names a column of the embedded customer but sorts the contracts themselves.
        // Ali's tv and oven come before the two of the other customer, and within each customer
        // the second order by created_at decides.
        QTest::newRow("by embedded to-one column")
            << "customers.cust_name" << int(SortOrder::Asc) << int(Nulls::Last)
            << QStringList{"tv", "oven", "phone", "fridge"};
    }
    // Calls to order() add up: the first is the main key and later ones break ties. For the
    // "created desc" case the second call names the same column again and must not undo the
    // descending order.
    void ordering()
    {
        QFETCH(QString, column);
        QFETCH(int, direction);
        QFETCH(int, nulls);
        QFETCH(QStringList, items);
        // Rows alike in the order's column come in the order of their writing.
        const RowList rows = fetch(shop()
                                       .from("installments")
                                       .select("item_type, customers(cust_name)")
                                       .order(column, SortOrder(direction), Nulls(nulls))
                                       .order("created_at"));
        QCOMPARE(StoreFixture::texts(rows, "item_type"), items);
    }

    // Nothing is assumed about which customer id sorts first, so positions are compared only
    // within a customer. Phone (150000) must precede fridge (0), and oven (99.5) must precede tv
    // (null).
    void orderOnSeveralColumns()
    {
        const RowList rows = fetch(shop()
                                       .from("installments")
                                       .select("item_type")
                                       .order("customer_id", SortOrder::Asc)
                                       .order("remaining_amount", SortOrder::Desc, Nulls::Last));
        const QStringList items = StoreFixture::texts(rows, "item_type");
        // Within each customer the larger remaining amount comes first, the unknown one last.
        QVERIFY(items.indexOf("phone") < items.indexOf("fridge"));
        QVERIFY(items.indexOf("oven") < items.indexOf("tv"));
        // Neighbouring positions show that customer_id is the main key; sorted by amount alone,
        // oven would stand between phone and fridge.
        QCOMPARE(qAbs(items.indexOf("phone") - items.indexOf("fridge")), 1);
    }

    void pagesAndNoImplicitCap()
    {
        const auto many = m_backend.newMerchant();
        RowList groups;
        // The seconds repeat every 60 rows, so each timestamp is shared by 41 or 42 groups. Newest
        // first, the first 989 rows cover seconds 59 down to 36, which puts the cut at 1000 inside
        // the ties of second 35. Pages therefore fit together only if ties are put in the same
        // order on each request.
        for (int i = 1; i <= 2500; ++i)
            groups.append(RowMap{
                {"user_id", many->uid()},
                {"group_name", QStringLiteral("g%1").arg(i)},
                {"created_at",
                 QStringLiteral("2025-01-01T00:00:%1.000+00:00").arg(i % 60, 2, 10, QLatin1Char('0'))}});
        QVERIFY(run(many->from("groups").insert(groups).execute()).ok());
        // Without a limit the full 2500 rows must arrive; a silent cap on the server or in the
        // client would show up here.
        QCOMPARE(fetch(many->from("groups").select("id")).size(), 2500);

        // Pages of 1000 newest first are the whole ordered list cut in pieces, ties included,
        // also when a page continues after the previous one's last row.
        const auto page = [&](int n) {
            // Both ends of range() are included, so page 1 asks for rows 1000 to 1999. Page 2 asks
            // for 2000 to 2999 and gets the 500 that are left.
            return StoreFixture::texts(fetch(many->from("groups")
                                                 .select("id")
                                                 .eq("user_id", many->uid())
                                                 .order("created_at", SortOrder::Desc, Nulls::Last)
                                                 .range(n * 1000, n * 1000 + 999)),
                                       "id");
        };
        const QStringList whole =
            StoreFixture::texts(fetch(many->from("groups")
                                          .select("id")
                                          .eq("user_id", many->uid())
                                          .order("created_at", SortOrder::Desc, Nulls::Last)),
                                "id");
        // Distinct ids are counted first, so that the list the pages are compared with is known to
        // hold no row twice and to miss none.
        QCOMPARE(QSet<QString>(whole.cbegin(), whole.cend()).size(), 2500);
        QCOMPARE(page(0) + page(1) + page(2), whole);
        // A write between two pages: the next page is the list as it now stands.
        QCOMPARE(page(0), whole.mid(0, 1000));
        // This row is newer than the others and goes to the front, moving each old row down by
        // one. Page 0 was read just before, so the next request for page 1 is the one that follows
        // it across a write.
        many->seed("groups", {{"group_name", "newest"}, {"created_at", "2026-01-01T00:00:00Z"}});
        // Position 1000 now holds what was at 999, so page 1 repeats the last row of the page read
        // before the write. Simply continuing after that row would start at the old position 1000
        // and fail here.
        QCOMPARE(page(1), whole.mid(999, 1000));
        QCOMPARE(fetch(many->from("groups").select("id").limit(1)).size(), 1);
        // With the added row there are 2501, so skipping 2498 leaves 3.
        QCOMPARE(fetch(many->from("groups").select("id").offset(2498)).size(), 3);
    }

    // Each case reaches a related row by another spelling: table, foreign key column or constraint
    // name. The key column holds the name the embed must get in the result: the alias if there is
    // one, otherwise the name written in the select, even when that is a column such as group_id.
    void embeds_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("inner");
        QTest::newRow("by table") << "item_type, customers(cust_name)"
                                  << "customers"
                                  << "cust_name";
        QTest::newRow("by column with alias") << "item_type, customers:customer_id(id, cust_name)"
                                              << "customers"
                                              << "cust_name";
        QTest::newRow("by constraint name") << "item_type, groups:fk_installments_group(group_name)"
                                            << "groups"
                                            << "group_name";
        // Both fk_installments_group and installments_group_id_fkey have to lead from a contract
        // to its group.
        QTest::newRow("by the other constraint name")
            << "item_type, groups!installments_group_id_fkey(group_name)"
            << "groups"
            << "group_name";
        QTest::newRow("alias, table and constraint")
            << "item_type, g:groups!fk_installments_group(group_name)"
            << "g"
            << "group_name";
        QTest::newRow("by column without alias") << "item_type, group_id(group_name)"
                                                 << "group_id"
                                                 << "group_name";
    }
    void embeds()
    {
        QFETCH(QString, select);
        QFETCH(QString, key);
        QFETCH(QString, inner);
        const RowList rows = fetch(shop().from("installments").select(select).order("created_at"));
        QCOMPARE(StoreFixture::texts(rows, "item_type"), (QStringList{"phone", "tv", "fridge", "oven"}));
        for (const RowMap& r : rows) {
            const QVariant embedded = r.value(key);
            // Fridge has a customer but no group, so null is expected for it only in the group
            // cases.
            if (r.text("item_type") == "fridge" && key != "customers") {
                QVERIFY(embedded.isNull()); // no group: null, not an empty map
                continue;
            }
            // A to-one embed must be a RowMap itself, not a list holding one row.
            QCOMPARE(embedded.metaType(), QMetaType::fromType<RowMap>());
            QVERIFY(!embedded.value<RowMap>().text(inner).isEmpty());
        }
        QCOMPARE(rows.at(0).embedded(key).text(inner),
                 key == "customers" ? QStringLiteral("سارة") : QStringLiteral("الأولى"));
    }

    void toManyAndNestedEmbeds()
    {
        const Shop& s = m_s;
        // to-many: a list, empty when there is none
        const RowList customers =
            fetch(shop()
                      .from("customers")
                      .select("cust_name, installments(item_type, payments(amount_paid))")
                      .order("cust_name")
                      .order("installments.created_at"));
        QCOMPARE(StoreFixture::texts(customers, "cust_name"), (QStringList{"Ali", "سارة"}));
        // Index 1 is the second customer by name. The order on "installments.created_at" sorts the
        // contracts inside each customer and leaves the customers' own order alone, which gives
        // phone before fridge.
        const RowList saraContracts = customers.at(1).embeddedList("installments");
        QCOMPARE(StoreFixture::texts(saraContracts, "item_type"), (QStringList{"phone", "fridge"}));
        const RowList paid = saraContracts.at(0).embeddedList("payments");
        QCOMPARE(paid.size(), 2);
        QList<double> amounts{paid.at(0).value("amount_paid").toDouble(),
                              paid.at(1).value("amount_paid").toDouble()};
        // No order was asked for the payments, so they are sorted here before comparing.
        std::sort(amounts.begin(), amounts.end());
        QCOMPARE(amounts, (QList<double>{25000.5, 50000}));
        // A contract without payments must carry an empty RowList; checking the type tells that
        // apart from a null.
        QCOMPARE(saraContracts.at(1).value("payments").metaType(), QMetaType::fromType<RowList>());
        QVERIFY(saraContracts.at(1).embeddedList("payments").isEmpty());

        // to-one inside to-one, and a column named twice
        const RowList payments = fetch(
            shop()
                .from("payments")
                .select(
                    "amount_paid, customers(cust_name), installments(item_type, remaining_amount, item_type, "
                    "groups!installments_group_id_fkey(group_name))")
                .order("payment_date"));
        QCOMPARE(payments.size(), 2);
        const RowMap contract = payments.first().embedded("installments");
        // item_type is listed twice in the embed but appears once, at its first place, just as in
        // a top-level select.
        QCOMPARE(contract.keys(), (QStringList{"item_type", "remaining_amount", "groups"}));
        QCOMPARE(contract.embedded("groups").text("group_name"), QStringLiteral("الأولى"));
        QCOMPARE(payments.first().embedded("customers").text("cust_name"), QStringLiteral("سارة"));

        // a unique foreign key from the other side is one row, not a list
        shop().seed("customer_links", {{"customer_table_id", s.sara}, {"phone", "07701112222"}});
        const RowList linked =
            fetch(shop().from("customers").select("cust_name, customer_links(phone)").order("cust_name"));
        // Ali has no link. Since the relation allows one row at most, its absence reads as null,
        // where a to-many embed would give an empty list.
        QVERIFY(linked.at(0).value("customer_links").isNull());
        QCOMPARE(linked.at(1).embedded("customer_links").text("phone"), QStringLiteral("07701112222"));
    }

    void debtBookEmbedsAndEmbeddedFilters()
    {
        // One client gets a page in each of two books. Page 1 has entries of 100 and 20.25 and a
        // payment of 30; page 2 has no entries and a payment of 5. The expectations below follow
        // from these figures.
        const auto books = m_backend.newMerchant();
        const QString client = books->seed("customers", {{"cust_name", "زبون"}});
        const QString book1 = books->seed("debt_books", {{"name", "الدفتر 1"}});
        const QString book2 = books->seed("debt_books", {{"name", "الدفتر 2"}});
        const QString page1 =
            books->seed("debt_pages", {{"book_id", book1}, {"client_id", client}, {"page_number", 1}});
        const QString page2 =
            books->seed("debt_pages", {{"book_id", book2}, {"client_id", client}, {"page_number", 2}});
        books->seed("debt_entries", {{"page_id", page1}, {"amount", 100}});
        books->seed("debt_entries", {{"page_id", page1}, {"amount", 20.25}});
        books->seed(
            "debt_payments",
            {{"page_id", page1}, {"client_id", client}, {"amount_paid", 30}, {"payment_date", "2025-07-15"}});
        // The time given here must not keep the payment out of the daily sheet: the later filter
        // on the bare date 2025-07-15 expects both payments.
        books->seed("debt_payments", {{"page_id", page2},
                                      {"client_id", client},
                                      {"amount_paid", 5},
                                      {"payment_date", "2025-07-15T09:30:00"}});

        const RowList pages = fetch(
            books->from("debt_pages")
                .select("page_number, customers:client_id(id, cust_name), entries:debt_entries(amount), "
                        "payments:debt_payments(amount_paid)")
                .order("page_number"));
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(0).embeddedList("entries").size(), 2);
        QCOMPARE(pages.at(0).embeddedList("payments").size(), 1);
        QCOMPARE(pages.at(1).embeddedList("entries").size(), 0);
        QCOMPARE(pages.at(1).embedded("customers").text("cust_name"), QStringLiteral("زبون"));

        // The daily payments sheet's nested embeds through constraint names.
        const RowList daily =
            fetch(books->from("debt_payments")
                      .select("amount_paid, customer:customers!debt_payments_client_id_fkey(cust_name), "
                              "page:debt_pages!debt_payments_page_id_fkey(id, page_name, page_number, "
                              "book:debt_books!debt_pages_book_id_fkey(name))")
                      .eq("payment_date", "2025-07-15")
                      .order("amount_paid", SortOrder::Desc));
        // Descending by amount, the 30 paid into the first book comes before the 5 paid into the
        // second.
        QCOMPARE(daily.size(), 2);
        QCOMPARE(daily.at(0).embedded("page").embedded("book").text("name"), QStringLiteral("الدفتر 1"));
        QCOMPARE(daily.at(1).embedded("customer").text("cust_name"), QStringLiteral("زبون"));

        // A filter on an embedded column restricts the embed only: the payment of the other
        // book stays, with its page null.
        const RowList ofBook1 = fetch(
            books->from("debt_payments")
                .select(
                    "amount_paid, debt_pages(id, page_number, book_id, client_id, customers(id, cust_name))")
                .eq("debt_pages.book_id", book1)
                .order("amount_paid", SortOrder::Desc));
        QCOMPARE(ofBook1.size(), 2);
        QCOMPARE(ofBook1.at(0).embedded("debt_pages").text("book_id"), book1);
        QCOMPARE(ofBook1.at(0).embedded("debt_pages").embedded("customers").text("cust_name"),
                 QStringLiteral("زبون"));
        QVERIFY(ofBook1.at(1).value("debt_pages").isNull());

        // On a to-many embed it narrows the list, and an order there orders the list.
        const RowList big = fetch(books->from("debt_pages")
                                      .select("page_number, entries:debt_entries(amount)")
                                      .gte("entries.amount", 50)
                                      .order("page_number"));
        // At least 50 keeps the entry of 100 and drops 20.25 on page 1. Page 2 has no entries at
        // all and is still returned, since the filter does not apply to the pages.
        QCOMPARE(big.size(), 2);
        QCOMPARE(big.at(0).embeddedList("entries").size(), 1);
        const RowList sorted = fetch(books->from("debt_pages")
                                         .select("page_number, entries:debt_entries(amount)")
                                         .eq("page_number", 1)
                                         .order("entries.amount", SortOrder::Asc));
        // The smaller entry was written second, so finding it first shows that the order reached
        // the embedded list.
        QCOMPARE(sorted.first().embeddedList("entries").at(0).value("amount").toDouble(), 20.25);
    }

    // Expected codes tell the kinds of mistake apart: 42P01 for a table, 42703 for a column, 42501
    // for a column that may not be read, PGRST200 for a relation that cannot be found and PGRST100
    // for a request that cannot be parsed or resolved. An empty filterColumn means the case adds
    // no filter.
    void namesAreChecked_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("filterColumn");
        QTest::addColumn<QString>("code");
        QTest::newRow("unknown table") << "installment"
                                       << "*"
                                       << ""
                                       << "42P01";
        // This name gets the same code as a table that does not exist.
        QTest::newRow("internal table") << "auth_users"
                                        << "*"
                                        << ""
                                        << "42P01";
        QTest::newRow("unknown column") << "installments"
                                        << "id, amount"
                                        << ""
                                        << "42703";
        QTest::newRow("unknown embedded column") << "installments"
                                                 << "customers(name)"
                                                 << ""
                                                 << "42703";
        QTest::newRow("unknown relation") << "installments"
                                          << "delegates(username)"
                                          << ""
                                          << "PGRST200";
        QTest::newRow("unknown constraint") << "installments"
                                            << "groups!fk_nothing(group_name)"
                                            << ""
                                            << "PGRST200";
        QTest::newRow("malformed select") << "installments"
                                          << "id, customers(cust_name"
                                          << ""
                                          << "PGRST100";
        QTest::newRow("cast") << "installments"
                              << "id::text"
                              << ""
                              << "PGRST100";
        QTest::newRow("unknown filter column") << "installments"
                                               << "id"
                                               << "amount"
                                               << "42703";
        // Groups can be embedded from installments, but this select does not do so, so the filter
        // path has nothing to refer to.
        QTest::newRow("filter on a missing embed") << "installments"
                                                   << "id"
                                                   << "groups.group_name"
                                                   << "PGRST100";
        QTest::newRow("digest listed") << "users_full_profile"
                                       << "id, password_hash"
                                       << ""
                                       << "42501";
    }
    void namesAreChecked()
    {
        QFETCH(QString, table);
        QFETCH(QString, select);
        QFETCH(QString, filterColumn);
        QFETCH(QString, code);
        // The builder is kept in a variable so that the filter can be added conditionally; eq()
        // changes it in place, and its return value is not needed.
        QueryBuilder q = shop().from(table).select(select);
        if (!filterColumn.isEmpty())
            q.eq(filterColumn, "x");
        const auto result = attempt(q);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, code);
    }

    void badValuesInFilters_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("code");
        QTest::newRow("no date") << "due_date" << QVariant("tomorrow") << "22007";
        // Well formed but not a real day: February 2025 ends on the 28th. Checking the pattern
        // alone would let it through.
        QTest::newRow("no day") << "due_date" << QVariant("2025-02-30") << "22007";
        QTest::newRow("no number") << "remaining_amount" << QVariant("12a") << "22P02";
        // A thousands separator is refused rather than skipped or read as a decimal sign, although
        // plain number text such as "99.5" is accepted in filters().
        QTest::newRow("grouped number") << "remaining_amount" << QVariant("1,500") << "22P02";
    }
    void badValuesInFilters()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, code);
        const auto result = attempt(shop().from("installments").select("id").eq(column, value));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, code);
    }

    // Both calls refuse more than one row with PGRST116. They differ when nothing matches:
    // single() gives that same error, whereas maybeSingle() succeeds with an empty optional.
    void singleAndMaybeSingle()
    {
        const Shop& s = m_s;
        BackendClient& client = *shop().client;
        const auto one = run(client.from("installments").select("item_type").eq("id", s.tv).single());
        QVERIFY(one.ok());
        QCOMPARE(one->text("item_type"), QStringLiteral("tv"));
        const auto none = run(client.from("installments").select("id").eq("item_type", "radio").single());
        QVERIFY(!none.ok());
        QCOMPARE(none.error().code, QStringLiteral("PGRST116"));
        // With no filter the four contracts match, which is too many even for maybeSingle().
        const auto many = run(client.from("installments").select("id").maybeSingle());
        QVERIFY(!many.ok());
        QCOMPARE(many.error().code, QStringLiteral("PGRST116"));
        const auto absent =
            run(client.from("installments").select("id").eq("item_type", "radio").maybeSingle());
        QVERIFY(absent.ok());
        // Two levels are checked: the request itself succeeded, and the optional inside its result
        // holds no row.
        QVERIFY(!absent->has_value());
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included here,
// after the definition, for its meta-object code to be built.
VELTO_SHARED_BACKEND_MAIN(QuerySelectTest)
#include "QuerySelectTest.moc"
