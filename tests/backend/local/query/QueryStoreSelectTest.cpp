// What only the embedded store's own side reaches: rows the operator writes read as the store
// itself, and a schema of the test's own.
#include "backend/local/store/Schema.h"
#include "support/StoreFixture.h"

using namespace velto;
using namespace velto::test;
using local::Caller;

// Each slot builds its own fixture and so starts from its own rows.
class QueryStoreSelectTest : public QObject
{
    Q_OBJECT
private slots:
    // The three rows hold true, the text "false" and null. Each filter must pick its row whichever
    // form the value was written in.
    void booleanFilters()
    {
        StoreFixture f{StoreFixture::Memory};
        f.seed("news", {{"title", "a"}, {"is_public", true}});
        f.seed("news", {{"title", "b"}, {"is_public", "false"}});
        f.seed("news", {{"title", "c"}, {"is_public", QVariant()}});
        QCOMPARE(StoreFixture::texts(f.rows(f.from("news").select("title").is("is_public", true)), "title"),
                 QStringList{"a"});
        // Only b comes back: its text "false" counts as the boolean, and c stays out because null
        // is not false.
        QCOMPARE(StoreFixture::texts(f.rows(f.from("news").select("title").is("is_public", false)), "title"),
                 QStringList{"b"});
        QCOMPARE(StoreFixture::texts(f.rows(f.from("news").select("title").eq("is_public", "true")), "title"),
                 QStringList{"a"});
        // Row a passes by the first condition and c by the second. The null in c makes the first
        // condition unmet but does not drop the row from the whole "or".
        QCOMPARE(
            StoreFixture::texts(
                f.rows(f.from("news").select("title").orFilter("is_public.eq.true,title.eq.c")), "title"),
            (QStringList{"a", "c"}));
    }

    void ambiguousRelationNamesTheConstraint()
    {
        // Two foreign keys from one table to another: the embed must say which one.
        local::Schema schema{local::Schema::Empty{}};
        local::TableDef people;
        people.name = "people";
        people.columns = {{"id", local::ColumnType::Uuid, false, local::ColumnDefault::GenUuid}, {"name"}};
        local::TableDef transfers;
        transfers.name = "transfers";
        transfers.columns = {{"id", local::ColumnType::Uuid, false, local::ColumnDefault::GenUuid},
                             {"sender_id"},
                             {"receiver_id"}};
        transfers.foreignKeys = {{"transfers_sender_fkey", {}, "sender_id", "people"},
                                 {"transfers_receiver_fkey", {}, "receiver_id", "people"}};
        schema.addTable(people);
        schema.addTable(transfers);
        StoreFixture f{StoreFixture::Memory};
        QVERIFY(local::createTables(f.db, schema, false).ok());
        // The engine gets the address of schema, which is declared earlier in this function and so
        // is destroyed after the engine.
        local::QueryEngine engine(f.db, f.clock, {QString(), &schema});
        // Queries built by the fixture are executed on this engine, which knows the two test
        // tables, and as the system caller.
        const auto run = [&](const QueryBuilder& q) { return engine.execute(q.query(), Caller::system()); };

        const auto a = run(f.from("people").insert(RowMap{{"name", "a"}}).select("id"));
        const auto b = run(f.from("people").insert(RowMap{{"name", "b"}}).select("id"));
        // Both results must hold rows before their ids are read below as the foreign key values.
        QVERIFY(a && b);
        QVERIFY(run(f.from("transfers")
                        .insert(RowMap{{"sender_id", a->first().text("id")},
                                       {"receiver_id", b->first().text("id")}})));

        // people(name) fits both sender_id and receiver_id, so the query is refused instead of one
        // key being picked.
        const auto ambiguous = run(f.from("transfers").select("id, people(name)"));
        QVERIFY(!ambiguous.ok());
        QCOMPARE(ambiguous.error().code, QStringLiteral("PGRST201"));
        // Both ways of naming the key are used: the constraint name after "!", and the column name
        // in place of the table. The aliases from and to keep the two embedded people apart.
        const auto named =
            run(f.from("transfers").select("from:people!transfers_sender_fkey(name), to:receiver_id(name)"));
        // The error is read for the message only when the query failed.
        QVERIFY2(named.ok(), qPrintable(named ? QString() : named.error().toString()));
        QCOMPARE(named->first().embedded("from").text("name"), QStringLiteral("a"));
        QCOMPARE(named->first().embedded("to").text("name"), QStringLiteral("b"));
    }
};

QTEST_GUILESS_MAIN(QueryStoreSelectTest)
#include "QueryStoreSelectTest.moc"
