#include "backend/local/query/QueryCompiler.h"
#include "support/StoreFixture.h"

#include <iterator>

using namespace velto;
using namespace velto::test;

namespace {

// Four contracts of merchant m1, oldest first: two of one customer (one without a group), one
// of another, and one whose customer has since gone to another merchant.
struct Contracts
{
    QStringList ids;
    QStringList customers;
};

Contracts seedContracts(StoreFixture& f)
{
    f.merchant(QStringLiteral("m1"));
    f.merchant(QStringLiteral("m2"));
    const QString sara =
        f.seed("customers", {{"user_id", "m1"}, {"cust_name", "سارة"}, {"cust_phone", "+9647700000001"}});
    const QString ali =
        f.seed("customers", {{"user_id", "m1"}, {"cust_name", "علي"}, {"cust_phone", "+9647700000002"}});
    const QString moved = f.seed("customers", {{"user_id", "m1"}, {"cust_name", "زبون منقول"}});
    const QString group = f.seed("groups", {{"user_id", "m1"}, {"group_name", "الأولى"}});
    Contracts c;
    c.customers = {sara, sara, ali, moved};
    const QVariant groups[] = {group, QVariant(), group, QVariant()};
    for (int i = 0; i < 4; ++i)
        c.ids << f.seed("installments", {{"user_id", "m1"},
                                         {"customer_id", c.customers.at(i)},
                                         {"group_id", groups[i]},
                                         {"created_at", QStringLiteral("2025-01-0%1T08:00:00").arg(i + 1)}});
    must(f.database().run(QStringLiteral("UPDATE customers SET user_id = 'm2' WHERE id = ?"), {moved}),
         "move a customer to another merchant");
    return c;
}

struct EmbedCase
{
    const char* name;
    const char* select;
    const char* embed;  // key of the to-one embed in each row
    const char* column; // its column the case reads
    // By contract, oldest first: the embedded column's text, "-" where the embed is null.
    QStringList expected;
    const char* filterColumn = nullptr; // an eq filter, when the case has one
    const char* filterValue = nullptr;
    const char* orderColumn = "created_at";
    bool asStore = false; // the store itself, which sees every row, else merchant m1
};

const QStringList names{"سارة", "سارة", "علي", "-"};
const QStringList phones{"+9647700000001", "+9647700000001", "+9647700000002", "-"};

// clang-format off
const EmbedCase embedCases[] = {
    {"a customer named by several rows", "id, customers(cust_name)", "customers", "cust_name", names},
    {"a row without a key", "id, groups:fk_installments_group(group_name)", "groups", "group_name",
     {"الأولى", "-", "الأولى", "-"}},
    {"the store sees the moved customer", "id, customers(cust_name)", "customers", "cust_name",
     {"سارة", "سارة", "علي", "زبون منقول"}, nullptr, nullptr, "created_at", true},
    {"a filter on the embed restricts the embed only", "id, customers(cust_name)", "customers", "cust_name",
     {"-", "-", "علي", "-"}, "customers.cust_name", "علي"},
    {"the key selected beside the embed", "customer_id, id, customers(cust_phone)", "customers", "cust_phone",
     phones},
    {"ordered by the embed", "id, customers(cust_name)", "customers", "cust_name", names, nullptr, nullptr,
     "customers.cust_name"},
    {"two embeds through one key", "id, customers(cust_name), phone:customers(cust_phone)", "phone",
     "cust_phone", phones},
};
// clang-format on

} // namespace

// A to-one embed is the row its key names, as the caller may see it, or null: whichever rows
// name the same key, lack one, or name a row the caller may not see, and however the request
// filters or orders them.
class QueryEmbedTest : public QObject
{
    Q_OBJECT
private slots:
    void toOneEmbedIsTheRowItsKeyNames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("paged");
        for (int i = 0; i < int(std::size(embedCases)); ++i) {
            QTest::addRow("%s", embedCases[i].name) << i << false;
            QTest::addRow("%s, in pages of two", embedCases[i].name) << i << true;
        }
    }
    void toOneEmbedIsTheRowItsKeyNames()
    {
        QFETCH(int, index);
        QFETCH(bool, paged);
        const EmbedCase& c = embedCases[index];
        StoreFixture f{StoreFixture::Memory};
        const Contracts shop = seedContracts(f);
        const local::Caller caller =
            c.asStore ? local::Caller::system() : local::Caller::user(QStringLiteral("m1"));
        const auto request = [&] {
            QueryBuilder q = f.from("installments").select(QString::fromUtf8(c.select)).eq("user_id", "m1");
            if (c.filterColumn)
                q.eq(QString::fromUtf8(c.filterColumn), QString::fromUtf8(c.filterValue));
            return q.order(QString::fromUtf8(c.orderColumn));
        };
        RowList rows;
        if (!paged)
            rows = f.rows(request(), caller);
        for (qint64 from = 0; paged; from += 2) {
            const RowList page = f.rows(request().range(from, from + 1), caller);
            rows += page;
            paged = page.size() == 2;
        }
        QCOMPARE(rows.size(), 4);
        QStringList embedded(4);
        for (const RowMap& r : rows) {
            const qsizetype at = shop.ids.indexOf(r.text(QStringLiteral("id")));
            QVERIFY(at >= 0);
            const QVariant value = r.value(QString::fromUtf8(c.embed));
            QVERIFY2(value.isNull() || value.metaType() == QMetaType::fromType<RowMap>(), value.typeName());
            embedded[at] = value.isNull() ? QStringLiteral("-")
                                          : value.value<RowMap>().text(QString::fromUtf8(c.column));
            if (r.contains(QStringLiteral("customer_id")))
                QCOMPARE(r.text(QStringLiteral("customer_id")), shop.customers.at(at));
        }
        QCOMPARE(embedded, c.expected);
    }

    // An embed of the embedded row, to-one or to-many, hangs on that row as on any other; the
    // row the caller may not see brings none of its own.
    void embedsOfAnEmbeddedRow()
    {
        StoreFixture f{StoreFixture::Memory};
        const Contracts shop = seedContracts(f);
        const RowList rows = f.rows(f.from("installments")
                                        .select("id, customers(cust_name, installments(id, "
                                                "groups:fk_installments_group(group_name)))")
                                        .eq("user_id", "m1")
                                        .order("created_at"),
                                    local::Caller::user(QStringLiteral("m1")));
        QCOMPARE(StoreFixture::texts(rows, "id"), shop.ids);
        for (int i = 0; i < 3; ++i) {
            const RowList contracts =
                rows.at(i).embedded(QStringLiteral("customers")).embeddedList("installments");
            const QStringList own = i < 2 ? shop.ids.mid(0, 2) : shop.ids.mid(2, 1);
            QCOMPARE(StoreFixture::texts(contracts, "id"), own);
            for (const RowMap& c : contracts)
                QCOMPARE(c.value(QStringLiteral("groups")).isNull(),
                         c.text(QStringLiteral("id")) == shop.ids.at(1));
        }
        QVERIFY(rows.at(3).value(QStringLiteral("customers")).isNull());
    }

    // The statement of an embed read by key finds each key's row by its unique index, however
    // many keys it takes: the rule's own index (the merchant's rows) would walk all of them.
    void anEmbedFindsItsRowsByTheirKey_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("index");
        QTest::addColumn<int>("keys");
        for (const int keys : {8, 512}) {
            QTest::addRow("a contract's customer, %d keys", keys) << "id, customers(cust_name)"
                                                                  << "sqlite_autoindex_customers_1" << keys;
            QTest::addRow("a payment's contract, %d keys", keys) << "installments(item_type)"
                                                                 << "sqlite_autoindex_installments_1" << keys;
        }
    }
    void anEmbedFindsItsRowsByTheirKey()
    {
        QFETCH(QString, select);
        QFETCH(QString, index);
        QFETCH(int, keys);
        StoreFixture f{StoreFixture::Memory};
        const QString table = select.startsWith(QLatin1String("id")) ? "installments" : "payments";
        // A later page: the first joins its embeds.
        Query q =
            f.from(table).select(select).eq("user_id", "m1").order("created_at").range(1000, 1999).query();
        local::QueryCompiler compiler(local::Schema::instance(), local::Caller::user(QStringLiteral("m1")),
                                      {});
        const auto plan = compiler.compileSelect(*local::Schema::instance().table(table), q);
        QVERIFY2(plan.ok(), why(plan));
        QCOMPARE(plan->toOneByKey.size(), 1);
        QVariantList values;
        for (int i = 0; i < keys; ++i)
            values << QStringLiteral("k-%1").arg(i);
        const local::SqlText statement = plan->toOneByKey.first().plan->byKeys(values);
        auto explain = f.database().prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + statement.sql);
        QVERIFY2(explain.ok(), why(explain));
        explain->bindAll(statement.params);
        QStringList lines;
        while (explain->next())
            lines << explain->text(3);
        QVERIFY2(lines.filter(QStringLiteral("SEARCH t0 USING INDEX ") + index).size() == 1,
                 qPrintable(lines.join(QStringLiteral(" | "))));
    }

    // More keys than one statement of the embed takes: every row still finds its own. The first
    // page (joined) is short, so the next ones read their keys.
    void aPageNamingManyKeys()
    {
        StoreFixture f{StoreFixture::Memory};
        f.merchant(QStringLiteral("m1"));
        constexpr int Customers = 1300;
        must(f.database().exec(QStringLiteral(R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO customers (id, user_id, cust_name) SELECT printf('c-%05d', i), 'm1', 'زبون ' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO installments (user_id, customer_id, created_at)
  SELECT 'm1', CASE WHEN i % 100 = 0 THEN NULL ELSE printf('c-%05d', i) END,
         printf('2025-01-01T00:%02d:%02d', i / 60, i % 60) FROM n;
)sql")
                                   .arg(Customers)),
             "seed the customers and their contracts");
        const local::Caller merchant = local::Caller::user(QStringLiteral("m1"));
        constexpr qint64 FirstPage = 100;
        for (const qint64 pageSize : {qint64(Customers - FirstPage), qint64(1000)}) {
            RowList rows;
            for (qint64 from = 0;;) {
                const qint64 size = from == 0 ? FirstPage : pageSize;
                const RowList page = f.rows(f.from("installments")
                                                .select("customer_id, customers(id, cust_name)")
                                                .eq("user_id", "m1")
                                                .order("created_at")
                                                .range(from, from + size - 1),
                                            merchant);
                rows += page;
                from += size;
                if (page.size() < size)
                    break;
            }
            QCOMPARE(rows.size(), Customers);
            for (int i = 0; i < Customers; ++i) {
                const RowMap& r = rows.at(i);
                if ((i + 1) % 100 == 0) {
                    QVERIFY(r.value(QStringLiteral("customers")).isNull());
                    continue;
                }
                const RowMap customer = r.embedded(QStringLiteral("customers"));
                QCOMPARE(customer.text(QStringLiteral("id")), r.text(QStringLiteral("customer_id")));
                QCOMPARE(customer.text(QStringLiteral("cust_name")), QStringLiteral("زبون %1").arg(i + 1));
            }
        }
    }
};

QTEST_GUILESS_MAIN(QueryEmbedTest)
#include "QueryEmbedTest.moc"
