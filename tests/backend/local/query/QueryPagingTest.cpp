#include "support/StoreFixture.h"

#include <iterator>
#include <limits>

using namespace velto;
using namespace velto::test;

namespace {

// What happens to the store between the second page of a list and the third.
enum class Write
{
    Nothing,
    NewestAdded,        // through the engine: a row that sorts before every other
    FirstPageRowGone,   // through the engine: a row already read is deleted
    NextRowMovedToEnd,  // through the engine: the first row of the next page takes the last place
    AddedByOtherClient, // another connection to the file adds a row that sorts first
};

struct PagedListCase
{
    const char* name;
    const char* column; // created_at: never empty; due_date: empty on some rows
    bool descending;
    Write write;
};

const PagedListCase pagedListCases[] = {
    {"newest first", "created_at", true, Write::Nothing},
    {"oldest first", "created_at", false, Write::Nothing},
    {"by a day with gaps, latest first", "due_date", true, Write::Nothing},
    {"by a day with gaps, earliest first", "due_date", false, Write::Nothing},
    {"newest first, a row added before the third page", "created_at", true, Write::NewestAdded},
    {"oldest first, a row added before the third page", "created_at", false, Write::NewestAdded},
    {"newest first, a read row deleted", "created_at", true, Write::FirstPageRowGone},
    {"oldest first, a read row deleted", "created_at", false, Write::FirstPageRowGone},
    {"newest first, the next row moved to the end", "created_at", true, Write::NextRowMovedToEnd},
    {"oldest first, the next row moved to the end", "created_at", false, Write::NextRowMovedToEnd},
    {"by a day, the next row moved to the end", "due_date", true, Write::NextRowMovedToEnd},
    {"newest first, a row added by another client", "created_at", true, Write::AddedByOtherClient},
    {"oldest first, a row added by another client", "created_at", false, Write::AddedByOtherClient},
    {"by a day, a row added by another client", "due_date", false, Write::AddedByOtherClient},
};

} // namespace

// A page is rows from..to inclusive: the ends of the number range neither wrap around nor
// start before the first row.
class QueryPagingTest : public QObject
{
    Q_OBJECT
private slots:
    // Every page of a list read page after page is the slice of the whole list, as the store
    // holds it when the page is asked for, that its range names: with ties on the order, empty
    // values last, in both directions, and whoever writes between two pages.
    void eachPageIsTheSliceOfTheListItNames_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(pagedListCases)); ++i)
            QTest::newRow(pagedListCases[i].name) << i;
    }
    void eachPageIsTheSliceOfTheListItNames()
    {
        QFETCH(int, index);
        const PagedListCase& c = pagedListCases[index];
        StoreFixture f{StoreFixture::File};
        f.merchant(QStringLiteral("m1"));
        const QString customer = f.seed("customers", {{"user_id", "m1"}, {"cust_name", "سارة"}});
        // Three contracts share each moment; the days repeat and every fourth one is empty.
        for (int i = 0; i < 23; ++i)
            f.seed(
                "installments",
                {{"user_id", "m1"},
                 {"customer_id", customer},
                 {"created_at", QStringLiteral("2025-01-01T00:00:%1").arg(10 + i / 3)},
                 {"due_date", i % 4 == 3 ? QVariant() : QVariant(QStringLiteral("2025-07-1%1").arg(i % 3))}});
        const QString column = QString::fromLatin1(c.column);
        const auto list = [&] {
            return f.from("installments")
                .select("id, customers(cust_name)")
                .eq("user_id", "m1")
                .order(column, c.descending ? SortOrder::Desc : SortOrder::Asc, Nulls::Last);
        };
        constexpr qint64 PageSize = 4;
        QStringList read;
        for (qint64 page = 0;; ++page) {
            if (page == 2) {
                const QString lastMoment = c.descending ? QStringLiteral("2025-01-01T00:00:00")
                                                        : QStringLiteral("2025-01-01T00:00:59");
                const RowMap added{{"user_id", "m1"},
                                   {"customer_id", customer},
                                   {"created_at", c.descending ? QStringLiteral("2025-01-01T00:00:59")
                                                               : QStringLiteral("2025-01-01T00:00:00")},
                                   {"due_date", c.descending ? "2025-07-19" : "2025-07-01"}};
                switch (c.write) {
                case Write::Nothing:
                    break;
                case Write::NewestAdded:
                    f.rows(f.from("installments").insert(added));
                    break;
                case Write::FirstPageRowGone:
                    f.rows(f.from("installments").remove().eq("id", read.at(1)));
                    break;
                case Write::NextRowMovedToEnd: {
                    const QString next = StoreFixture::texts(f.rows(list()), "id").value(2 * PageSize);
                    QVERIFY(!next.isEmpty());
                    const QVariant last =
                        column == QLatin1String("due_date") ? QVariant() : QVariant(lastMoment);
                    f.rows(f.from("installments").update({{column, last}}).eq("id", next));
                    break;
                }
                case Write::AddedByOtherClient: {
                    local::Database other;
                    must(other.open(f.path()), "open a second connection");
                    must(other.exec(
                             QStringLiteral("INSERT INTO installments (user_id, customer_id, created_at, "
                                            "due_date) VALUES ('m1', %1, %2, %3)")
                                 .arg(local::sqlLiteral(customer),
                                      local::sqlLiteral(added.text(QStringLiteral("created_at"))),
                                      local::sqlLiteral(added.text(QStringLiteral("due_date"))))),
                         "add a row from the second connection");
                    break;
                }
                }
            }
            const qint64 from = page * PageSize;
            const QStringList whole = StoreFixture::texts(f.rows(list()), "id");
            const RowList rows = f.rows(list().range(from, from + PageSize - 1));
            QCOMPARE(StoreFixture::texts(rows, "id"), whole.mid(from, PageSize));
            for (const RowMap& r : rows)
                QCOMPARE(r.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")),
                         QStringLiteral("سارة"));
            read += StoreFixture::texts(rows, "id");
            if (rows.size() < PageSize)
                break;
        }
        QVERIFY(read.size() >= 20);
    }

    void rangesAtTheEndsOfTheNumbers_data()
    {
        constexpr qint64 Max = std::numeric_limits<qint64>::max();
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<QStringList>("names"); // the page
        QTest::addColumn<QString>("error");
        QTest::newRow("all of them") << qint64(0) << Max << QStringList{"a", "b", "c"} << "";
        QTest::newRow("all but the first") << qint64(1) << Max << QStringList{"b", "c"} << "";
        QTest::newRow("past the last") << Max << Max << QStringList{} << "";
        QTest::newRow("one before the largest") << Max - 1 << Max << QStringList{} << "";
        QTest::newRow("an empty span") << qint64(2) << qint64(1) << QStringList{} << "";
        QTest::newRow("the middle one") << qint64(1) << qint64(1) << QStringList{"b"} << "";
        QTest::newRow("a negative start to the largest") << qint64(-1) << Max << QStringList{} << "PGRST103";
        QTest::newRow("a negative start") << qint64(-1) << qint64(1) << QStringList{} << "PGRST103";
        QTest::newRow("the smallest start")
            << std::numeric_limits<qint64>::min() << Max << QStringList{} << "PGRST103";
    }
    void rangesAtTheEndsOfTheNumbers()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(QStringList, names);
        QFETCH(QString, error);
        StoreFixture f{StoreFixture::Memory};
        for (const char* name : {"a", "b", "c"})
            f.seed("groups", {{"user_id", "m1"}, {"group_name", name}});
        const auto page = f.run(f.from("groups").select("group_name").order("group_name").range(from, to));
        QCOMPARE(page.ok() ? QString() : page.error().code, error);
        if (page.ok())
            QCOMPARE(StoreFixture::texts(*page, "group_name"), names);
        // A negative offset on its own is refused alike.
        if (from < 0)
            QCOMPARE(f.run(f.from("groups").select("id").offset(from)).error().code, error);
    }
    // The pages of one list share the rows they embed; a write between two pages is seen by the
    // next page, and a row that changes what it embeds changes only itself.
    void pagesShareTheirEmbedsOnlyWhileNothingIsWritten()
    {
        StoreFixture f{StoreFixture::Memory};
        f.merchant(QStringLiteral("m1"));
        const QString customer = f.seed("customers", {{"user_id", "m1"}, {"cust_name", "سارة"}});
        for (const char* created :
             {"2025-01-01T00:00:01", "2025-01-01T00:00:02", "2025-01-01T00:00:03", "2025-01-01T00:00:04"})
            f.seed("installments", {{"user_id", "m1"}, {"customer_id", customer}, {"created_at", created}});
        const auto page = [&](qint64 from) {
            return f.rows(f.from("installments")
                              .select("id, customers(cust_name)")
                              .eq("user_id", "m1")
                              .order("created_at", SortOrder::Desc)
                              .range(from, from + 1));
        };
        const auto names = [](const RowList& rows) {
            QStringList out;
            for (const RowMap& r : rows)
                out << r.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name"));
            return out;
        };
        RowList first = page(0);
        QCOMPARE(names(first), (QStringList{"سارة", "سارة"}));
        f.rows(f.from("customers").update({{"cust_name", "سارة علي"}}).eq("id", customer));
        QCOMPARE(names(page(2)), (QStringList{"سارة علي", "سارة علي"}));

        RowMap mine = first.first().embedded(QStringLiteral("customers"));
        mine.insert(QStringLiteral("cust_name"), QStringLiteral("غيرها"));
        first.first().insert(QStringLiteral("customers"), QVariant::fromValue(mine));
        QCOMPARE(names(first), (QStringList{"غيرها", "سارة"}));
    }

    // Texts that repeat down a long list (the customer of each contract, its notes) and texts that
    // never repeat (the item of each) come back as stored on every row of every page, whatever the
    // number of distinct values a page met before; a row that changes one changes only itself.
    void repeatedAndDistinctTextsKeepTheirRows()
    {
        StoreFixture f{StoreFixture::Memory};
        f.merchant(QStringLiteral("m1"));
        must(f.db.exec(QStringLiteral(R"sql(
INSERT INTO customers (id, user_id, cust_name) VALUES ('c-0', 'm1', 'a'), ('c-1', 'm1', 'b'), ('c-2', 'm1', 'c');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000)
INSERT INTO installments (user_id, customer_id, item_type, notes, created_at)
  SELECT 'm1', printf('c-%d', i % 3), 'item ' || i,
         CASE WHEN i % 4 = 0 THEN NULL WHEN i % 4 = 1 THEN 'item 7' ELSE printf('c-%d', i % 2) END,
         strftime('%Y-%m-%dT%H:%M:%f+00:00', '2025-01-01', '+' || i || ' seconds')
  FROM n;)sql")),
             "seed the contracts");
        const auto list = [&] {
            return f.from("installments")
                .select("customer_id, item_type, notes")
                .eq("user_id", "m1")
                .order("created_at", SortOrder::Asc);
        };
        RowList paged;
        for (qint64 from = 0; from < 9000; from += 1000)
            paged += f.rows(list().range(from, from + 999));
        QCOMPARE(paged.size(), 9000);
        for (int i = 1; i <= 9000; ++i) {
            const RowMap& row = paged.at(i - 1);
            QCOMPARE(row.text(QStringLiteral("customer_id")), QStringLiteral("c-%1").arg(i % 3));
            QCOMPARE(row.text(QStringLiteral("item_type")), QStringLiteral("item %1").arg(i));
            const QVariant notes = row.value(QStringLiteral("notes"));
            if (i % 4 == 0)
                QVERIFY(notes.isNull());
            else
                QCOMPARE(notes.toString(),
                         i % 4 == 1 ? QStringLiteral("item 7") : QStringLiteral("c-%1").arg(i % 2));
        }
        paged[0].insert(QStringLiteral("customer_id"), QStringLiteral("c-9"));
        QCOMPARE(paged.at(0).text(QStringLiteral("customer_id")), QStringLiteral("c-9"));
        QCOMPARE(paged.at(3).text(QStringLiteral("customer_id")), QStringLiteral("c-1"));
        QCOMPARE(f.rows(list().range(3, 3)).first().text(QStringLiteral("customer_id")),
                 QStringLiteral("c-1"));
    }

    // The key each row embeds its customer by comes back as stored on every row of every page,
    // whether the embed found its row or not (a filter on the embed keeps some out); a row that
    // changes its key changes only itself.
    void theKeyOfAnEmbedKeepsItsRows()
    {
        StoreFixture f{StoreFixture::Memory};
        f.merchant(QStringLiteral("m1"));
        must(f.db.exec(QStringLiteral(R"sql(
INSERT INTO customers (id, user_id, cust_name) VALUES ('c-0', 'm1', 'a'), ('c-1', 'm1', 'b'), ('c-2', 'm1', 'c');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)
INSERT INTO installments (user_id, customer_id, created_at)
  SELECT 'm1', printf('c-%d', i % 3), strftime('%Y-%m-%dT%H:%M:%f+00:00', '2025-01-01', '+' || i || ' seconds')
  FROM n;)sql")),
             "seed the contracts");
        RowList paged;
        for (qint64 from = 0; from < 30; from += 7)
            paged += f.rows(f.from("installments")
                                .select("customer_id, customers(cust_name)")
                                .eq("user_id", "m1")
                                .eq("customers.cust_name", "a")
                                .order("created_at", SortOrder::Asc)
                                .range(from, from + 6));
        QCOMPARE(paged.size(), 30);
        for (int i = 1; i <= 30; ++i) {
            const RowMap& row = paged.at(i - 1);
            QCOMPARE(row.text(QStringLiteral("customer_id")), QStringLiteral("c-%1").arg(i % 3));
            QCOMPARE(row.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")),
                     i % 3 == 0 ? QStringLiteral("a") : QString());
        }
        paged[2].insert(QStringLiteral("customer_id"), QStringLiteral("c-9"));
        QCOMPARE(paged.at(2).text(QStringLiteral("customer_id")), QStringLiteral("c-9"));
        QCOMPARE(paged.at(5).text(QStringLiteral("customer_id")), QStringLiteral("c-0"));
    }

    // A list long enough that its pages stop holding every row they embed (more contracts and
    // customers than they keep): each row of every page still embeds its own contract, the
    // contract's group and its customer, whether a key comes back while its row is still held,
    // after it went, or is new; a row that changes what it embeds changes only itself.
    void aLongListEmbedsItsRowsOnEveryPage()
    {
        StoreFixture f{StoreFixture::Memory};
        f.merchant(QStringLiteral("m1"));
        // Payment j pays contract j % 16000 (every contract twice, 16,000 payments apart); contract
        // k belongs to customer k % 6000 and to group k % 10, none for every seventh.
        must(f.db.exec(QStringLiteral(R"sql(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5999)
INSERT INTO customers (id, user_id, cust_name) SELECT printf('c-%d', i), 'm1', 'customer ' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9)
INSERT INTO groups (id, user_id, group_name) SELECT printf('g-%d', i), 'm1', 'group ' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 15999)
INSERT INTO installments (id, user_id, customer_id, group_id, item_type, created_at)
  SELECT printf('k-%d', i), 'm1', printf('c-%d', i % 6000),
         CASE WHEN i % 7 = 0 THEN NULL ELSE printf('g-%d', i % 10) END, 'item ' || i,
         '2025-01-01T00:00:00+00:00' FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 31999)
INSERT INTO payments (user_id, installment_id, customer_id, amount_paid, created_at)
  SELECT 'm1', printf('k-%d', i % 16000), printf('c-%d', (i % 16000) % 6000), i,
         strftime('%Y-%m-%dT%H:%M:%f+00:00', '2025-01-01', '+' || i || ' seconds') FROM n;)sql")),
             "seed the payments");
        RowList paged;
        for (qint64 from = 0; from < 33000; from += 1000)
            paged +=
                f.rows(f.from("payments")
                           .select("amount_paid, customers(cust_name), "
                                   "installments(item_type, groups!installments_group_id_fkey(group_name))")
                           .eq("user_id", "m1")
                           .order("created_at", SortOrder::Asc)
                           .range(from, from + 999));
        QCOMPARE(paged.size(), 32000);
        for (int j = 0; j < paged.size(); ++j) {
            const RowMap& row = paged.at(j);
            const int k = j % 16000;
            QCOMPARE(row.value(QStringLiteral("amount_paid")).toLongLong(), qint64(j));
            QCOMPARE(row.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")),
                     QStringLiteral("customer %1").arg(k % 6000));
            const RowMap contract = row.embedded(QStringLiteral("installments"));
            QCOMPARE(contract.text(QStringLiteral("item_type")), QStringLiteral("item %1").arg(k));
            QCOMPARE(contract.embedded(QStringLiteral("groups")).text(QStringLiteral("group_name")),
                     k % 7 == 0 ? QString() : QStringLiteral("group %1").arg(k % 10));
        }
        RowMap mine = paged.at(20001).embedded(QStringLiteral("customers"));
        mine.insert(QStringLiteral("cust_name"), QStringLiteral("another"));
        paged[20001].insert(QStringLiteral("customers"), QVariant::fromValue(mine));
        QCOMPARE(paged.at(4001).embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")),
                 QStringLiteral("customer 4001"));
        QCOMPARE(paged.at(10001).embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")),
                 QStringLiteral("customer 4001"));
    }

    // A day comes back as it is stored on every row of every page, whether it is stored in the
    // store's own form or in another one an older file may hold; a row that changes its day
    // changes only itself.
    void daysComeBackAsStored()
    {
        StoreFixture f{StoreFixture::Memory};
        f.merchant(QStringLiteral("m1"));
        const QStringList stored{"2025-07-15", "2025-07-16", "2025-7-15",  "2025-07-15T10:00:00",
                                 "",           "2025-07-1x", "٢٠٢٥-٠٧-١٥", "20250715",
                                 "2025/07/15", "2025-07-15"};
        for (int i = 0; i < stored.size() * 3; ++i)
            must(f.db.exec(QStringLiteral("INSERT INTO installments (user_id, due_date, created_at) VALUES "
                                          "('m1', %1, '2025-01-01T00:00:%2')")
                               .arg(i % 4 == 3 ? QStringLiteral("NULL") : local::sqlLiteral(stored.at(i / 3)))
                               .arg(i, 2, 10, QLatin1Char('0'))),
                 "seed a contract");
        RowList paged;
        for (qint64 from = 0; from < stored.size() * 3; from += 4)
            paged += f.rows(f.from("installments")
                                .select("due_date")
                                .eq("user_id", "m1")
                                .order("created_at", SortOrder::Asc)
                                .range(from, from + 3));
        QCOMPARE(paged.size(), stored.size() * 3);
        for (int i = 0; i < paged.size(); ++i) {
            const QVariant day = paged.at(i).value(QStringLiteral("due_date"));
            if (i % 4 == 3)
                QVERIFY2(day.isNull(), qPrintable(day.toString()));
            else
                QCOMPARE(day.toString(), stored.at(i / 3));
        }
        paged[0].insert(QStringLiteral("due_date"), QStringLiteral("2026-01-01"));
        QCOMPARE(paged.at(1).text(QStringLiteral("due_date")), QStringLiteral("2025-07-15"));
        QCOMPARE(paged.at(28).text(QStringLiteral("due_date")), QStringLiteral("2025-07-15"));
    }

    // Two requests that read the same rows but name an embed's column differently are two
    // lists: a page of one never continues the other's, nor takes the rows it embeds.
    void aPageContinuesOnlyItsOwnRequest()
    {
        StoreFixture f{StoreFixture::Memory};
        f.merchant(QStringLiteral("m1"));
        const QString customer = f.seed("customers", {{"user_id", "m1"}, {"cust_name", "سارة"}});
        for (int i = 0; i < 6; ++i)
            f.seed("installments", {{"user_id", "m1"},
                                    {"customer_id", customer},
                                    {"created_at", QStringLiteral("2025-01-01T00:00:0%1").arg(i)}});
        const auto page = [&](const char* select, qint64 from) {
            return f.rows(f.from("installments")
                              .select(select)
                              .eq("user_id", "m1")
                              .order("created_at", SortOrder::Desc)
                              .range(from, from + 1));
        };
        QStringList ids;
        for (qint64 from = 0; from < 6; from += 2) {
            const char* select = from == 2 ? "id, customers(name:cust_name)" : "id, customers(cust_name)";
            const RowList rows = page(select, from);
            QCOMPARE(rows.size(), 2);
            for (const RowMap& r : rows) {
                const RowMap embedded = r.embedded(QStringLiteral("customers"));
                QCOMPARE(embedded.keys(), QStringList{QString::fromLatin1(from == 2 ? "name" : "cust_name")});
                ids << r.text(QStringLiteral("id"));
            }
        }
        QCOMPARE(ids, StoreFixture::texts(f.rows(f.from("installments")
                                                     .select("id")
                                                     .eq("user_id", "m1")
                                                     .order("created_at", SortOrder::Desc)),
                                          "id"));
    }

    // Read page after page, a list holds the rows of one read in the same order, whether an
    // index walks the order or not, with ties on the order, and with two lists paged in turn.
    void pagesHoldTheRowsOfOneRead_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("descending");
        QTest::newRow("newest first") << "created_at" << true;
        QTest::newRow("oldest first") << "created_at" << false;
        QTest::newRow("an order no index walks") << "sale_price" << false;
        QTest::newRow("an order no index walks, descending") << "sale_price" << true;
    }
    void pagesHoldTheRowsOfOneRead()
    {
        QFETCH(QString, column);
        QFETCH(bool, descending);
        StoreFixture f{StoreFixture::Memory};
        f.merchant(QStringLiteral("m1"));
        const QStringList customers{f.seed("customers", {{"user_id", "m1"}, {"cust_name", "سارة"}}),
                                    f.seed("customers", {{"user_id", "m1"}, {"cust_name", "علي"}})};
        // Ties on both orders: three contracts share each moment and price.
        for (int i = 0; i < 11; ++i)
            f.seed("installments",
                   {{"user_id", "m1"},
                    {"customer_id", customers.at(i % 2)},
                    {"created_at", QStringLiteral("2025-01-01T00:00:%1").arg(i / 3, 2, 10, QLatin1Char('0'))},
                    {"sale_price", (i * 7) % 4 * 1000}});
        const auto list = [&](const QString& customer) {
            return f.from("installments")
                .select("id, customers(cust_name)")
                .eq("user_id", "m1")
                .eq("customer_id", customer)
                .order(column, descending ? SortOrder::Desc : SortOrder::Asc);
        };
        QList<QStringList> paged(2);
        for (qint64 from = 0; from < 8; from += 2)
            for (int c = 0; c < 2; ++c)
                paged[c] += StoreFixture::texts(f.rows(list(customers.at(c)).range(from, from + 1)), "id");
        for (int c = 0; c < 2; ++c) {
            const QStringList whole = StoreFixture::texts(f.rows(list(customers.at(c))), "id");
            QCOMPARE(whole.size(), c == 0 ? 6 : 5);
            QCOMPARE(paged.at(c), whole);
        }
    }

    // A day's payments found by their day and paged in the order of their entry: the pages, each
    // chosen by its offset since the rows are sorted anyway, hold the rows of one read.
    void aDaysPaymentsPageInTheOrderOfTheirEntry()
    {
        StoreFixture f{StoreFixture::Memory};
        f.merchant(QStringLiteral("m1"));
        for (int i = 0; i < 14; ++i)
            f.seed("payments", {{"user_id", "m1"},
                                {"amount_paid", 100 + i},
                                {"payment_date", QStringLiteral("2025-07-%1").arg(14 + i % 3)},
                                {"created_at",
                                 QStringLiteral("2025-01-01T00:00:%1").arg(i / 2, 2, 10, QLatin1Char('0'))}});
        const auto day = [&] {
            return f.from("payments")
                .select("id, amount_paid")
                .eq("user_id", "m1")
                .gte("payment_date", "2025-07-15T00:00:00.000")
                .lt("payment_date", "2025-07-16T00:00:00.000")
                .order("created_at", SortOrder::Desc);
        };
        QStringList paged;
        for (qint64 from = 0; from < 8; from += 2)
            paged += StoreFixture::texts(f.rows(day().range(from, from + 1)), "id");
        const QStringList whole = StoreFixture::texts(f.rows(day()), "id");
        QCOMPARE(whole.size(), 5);
        QCOMPARE(paged, whole);
    }
};

QTEST_GUILESS_MAIN(QueryPagingTest)
#include "QueryPagingTest.moc"
