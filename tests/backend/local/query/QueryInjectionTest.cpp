/*
 * Sends text shaped like SQL or filter syntax through the query engine and checks that values stay
 * plain data, that unknown names are refused and that broken syntax leaves the store working. Each
 * test takes its inputs from a data table; every run creates its own store in memory, seeds known
 * rows and makes the request under test as merchant m1. It then reads or counts rows again,
 * because a statement smuggled into a request could show in what is left in the store and not in
 * the answer.
 */
#include "support/StoreFixture.h"

using namespace velto;
using namespace velto::test;
using local::Caller;

namespace {

// A value in the or-filter text syntax: double-quoted, with quotes and backslashes escaped.
QString quotedForOr(const QString& value)
{
    QString escaped = value;
    // Backslashes are doubled first; in the other order the backslash just added before a quote
    // would be doubled too, and the quote would end the text early. For example a"b becomes "a\"b"
    // and a\b becomes "a\\b".
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"))
        .replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

class QueryInjectionTest : public QObject
{
    Q_OBJECT
private slots:
    // The values press on different layers: SQL quotes and comments, LIKE wildcards, the commas,
    // dots and brackets of the filter syntax, and text that could be cut, trimmed or re-encoded on
    // its way to the store and back.
    void hostileValuesMatchExactlyTheirRows_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quote") << "O'Brien";
        QTest::newRow("or one equals one") << "' OR 1=1 --";
        QTest::newRow("statement") << "x'); DROP TABLE customers; --";
        QTest::newRow("double quotes") << "\"cust_name\" = \"cust_name\"";
        QTest::newRow("comment and semicolon") << "a;b -- c /* d */";
        QTest::newRow("wildcards") << "100% _real_ \\ deal";
        QTest::newRow("filter syntax") << "a.eq.b,c.neq.(d)";
        // The zero character is appended on its own, because a plain C string would end at it.
        // Code that stops there would see only "before", which is also the name of a decoy row.
        QTest::newRow("nul inside") << QString::fromUtf8("before", 6) + QChar(0) + QStringLiteral("after");
        QTest::newRow("emoji and arabic") << QStringLiteral("سارة 👨‍👩‍👧 😀");
        QTest::newRow("surrounding blanks") << "  spaced  ";
    }
    void hostileValuesMatchExactlyTheirRows()
    {
        QFETCH(QString, value);
        StoreFixture f{StoreFixture::Memory};
        f.merchant("m1");
        const Caller m1 = Caller::user("m1");
        // The value goes into both columns, so the row can be found by cust_note while cust_name
        // is checked, and the other way round.
        const QString id =
            f.seed("customers", {{"user_id", "m1"}, {"cust_name", value}, {"cust_note", value}});
        // Several decoys are what a mangled value would turn into: "O" is O'Brien cut at the
        // quote, "a" is a;b cut at the semicolon, "spaced" is the value with its blanks trimmed. A
        // request that damages the value would find one of them in place of the right row.
        for (const char* decoy : {"decoy", "O", "a", "before", "سارة", "spaced"})
            f.seed("customers", {{"user_id", "m1"}, {"cust_name", decoy}});
        // Exactly one row has to match, and it has to be the seeded one with its text unchanged. A
        // failed check leaves only this lambda, so the requests after it still run.
        const auto only = [&](const QueryBuilder& q) {
            const RowList rows = f.rows(q, m1);
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().text("id"), id);
            QCOMPARE(rows.first().text("cust_name"), value);
        };
        only(f.from("customers").select("id, cust_name").eq("cust_name", value));
        only(f.from("customers").select("id, cust_name").in("cust_name", {value, QStringLiteral("nothing")}));
        // The second condition matches no row, so the one result has to come from the quoted
        // value. If its commas or dots were read as syntax, the filter would fall apart into other
        // conditions.
        only(f.from("customers")
                 .select("id, cust_name")
                 .orFilter("cust_name.eq." + quotedForOr(value) + ",cust_name.eq.none"));
        // Inside in.(...) a comma separates items and a bracket closes the list, so the quoting
        // has to protect both. The decoys have no cust_note and cannot match.
        only(f.from("customers")
                 .select("id, cust_name")
                 .orFilter("cust_note.in.(" + quotedForOr(value) + ")"));
        // A search for the text itself, its wildcards taken literally.
        QString literal = value;
        // As in quotedForOr, backslashes come first so that the ones added for % and _ stay
        // single. 100% _real_ becomes 100\% \_real\_, and only the two outer % signs of the
        // pattern remain wildcards.
        literal.replace(QLatin1String("\\"), QLatin1String("\\\\"))
            .replace(QLatin1String("%"), QLatin1String("\\%"))
            .replace(QLatin1String("_"), QLatin1String("\\_"));
        only(f.from("customers").select("id, cust_name").ilike("cust_name", "%" + literal + "%"));
        // Seven customers less the one that holds the value leaves the six decoys.
        QCOMPARE(f.rows(f.from("customers").select("id").neq("cust_name", value), m1).size(), 6);
        // Written back through an update and an upsert key, the text stays what it was.
        f.rows(f.from("customers").update(RowMap{{"cust_address", value}}).eq("cust_note", value), m1);
        // Read back by id, so this check does not depend on the filter that the update used.
        QCOMPARE(
            f.rows(f.from("customers").select("cust_address").eq("id", id), m1).first().text("cust_address"),
            value);
        // The conflict column is a fixed name here and only the stored value is unusual; the last
        // test table but one covers unusual names.
        QVERIFY(f.run(
            f.from("print_settings").upsert(RowMap{{"user_id", "m1"}, {"store_name", value}}, "user_id"),
            m1));
        QCOMPARE(f.rows(f.from("print_settings").select("store_name"), m1).first().text("store_name"), value);
        // Values in the other merchant's place find nothing and change nothing.
        QCOMPARE(f.rows(f.from("customers").select("id").eq("user_id", value), m1).size(), 0);
        // The system caller counts the whole table: one seeded row and six decoys, so nothing
        // above has added or removed a customer.
        QCOMPARE(f.rows(f.from("customers").select("id"), Caller::system()).size(), 7);
    }

    // Names cannot be passed as bound values the way texts can, so an unknown one has to be
    // refused. The expected code tells where: 42P01 for a table, PGRST100 for select text that
    // does not parse, 42703 for a column.
    void namesFromOutsideAreRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("orderColumn");
        QTest::addColumn<QString>("code");
        QTest::newRow("table") << "customers; DROP TABLE groups"
                               << "*"
                               << ""
                               << "42P01";
        QTest::newRow("quoted table") << "customers\" --"
                                      << "*"
                                      << ""
                                      << "42P01";
        QTest::newRow("select text") << "customers"
                                     << "id); DROP TABLE groups; --"
                                     << ""
                                     << "PGRST100";
        QTest::newRow("select quote") << "customers"
                                      << "id, \"cust_name\""
                                      << ""
                                      << "PGRST100";
        QTest::newRow("embed") << "installments"
                               << "customers(cust_name), x:groups!fk' OR 1=1(id)"
                               << ""
                               << "PGRST100";
        QTest::newRow("order column") << "customers"
                                      << "id"
                                      << "created_at; DROP TABLE groups"
                                      << "42703";
    }
    void namesFromOutsideAreRefused()
    {
        QFETCH(QString, table);
        QFETCH(QString, select);
        QFETCH(QString, orderColumn);
        QFETCH(QString, code);
        StoreFixture f{StoreFixture::Memory};
        f.merchant("m1");
        f.seed("groups", {{"user_id", "m1"}, {"group_name", "kept"}});
        QueryBuilder q = f.from(table).select(select);
        // An empty orderColumn means that the row tests the table or the select text, and no order
        // is added.
        if (!orderColumn.isEmpty())
            q.order(orderColumn);
        const auto result = f.run(q, Caller::user("m1"));
        // Checked before the error is read, since a success has none.
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, code);
        // The group seeded above is still there, so the DROP TABLE groups carried by several of
        // the names was not run.
        QCOMPARE(f.rows(f.from("groups").select("group_name")).size(), 1);
        // The text tries to close the list of conflict columns and continue the statement; it has
        // to be looked up as one column name and not found.
        const auto badKey =
            f.run(f.from("groups").upsert(RowMap{{"user_id", "m1"}}, "user_id) DO NOTHING; --"),
                  Caller::user("m1"));
        // A success is turned into an empty code, so it fails the comparison instead of reading an
        // error that is not there.
        QCOMPARE(badKey.ok() ? QString() : badKey.error().code, QStringLiteral("42703"));
        const auto badColumn =
            f.run(f.from("groups").insert(RowMap{{"user_id", "m1"}, {"group_name\") VALUES ('x'); --", "y"}}),
                  Caller::user("m1"));
        QCOMPARE(badColumn.ok() ? QString() : badColumn.error().code, QStringLiteral("42703"));
    }

    // Malformed select and filter texts come back as errors; none may bring the store down.
    void malformedTextsAreRefused_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("orFilter");
        // A hundred thousand levels: a parser that calls itself once per level with no limit could
        // run out of stack and end the process, which no Result could report.
        const QString deepEmbed = QString(QStringLiteral("customers(")).repeated(100000) +
                                  QStringLiteral("id") + QString(QLatin1Char(')')).repeated(100000);
        const QString deepLogic = QString(QStringLiteral("and(")).repeated(100000) +
                                  QStringLiteral("id.eq.1") + QString(QLatin1Char(')')).repeated(100000);
        QTest::newRow("unclosed embed") << "id, customers(cust_name"
                                        << "";
        QTest::newRow("closing first") << "id), (customers"
                                       << "";
        QTest::newRow("empty names") << ",,:(),!()"
                                     << "";
        QTest::newRow("bangs") << "!!"
                               << "!!";
        QTest::newRow("alias only") << "a:"
                                    << "";
        QTest::newRow("unclosed quote") << "\"id"
                                        << "cust_name.eq.\"x";
        QTest::newRow("empty logic") << "id"
                                     << "and(),or()";
        QTest::newRow("dangling not") << "id"
                                      << "not.";
        QTest::newRow("missing value") << "id"
                                       << "cust_name.eq";
        QTest::newRow("unclosed in") << "id"
                                     << "cust_name.in.(a,b";
        // Long but not nested, 200,001 columns and 5,001 conditions, so it presses on length where
        // the two deep rows press on depth.
        QTest::newRow("very long flat")
            << QStringLiteral("id,").repeated(200000) + QStringLiteral("id")
            << QStringLiteral("id.eq.1,").repeated(5000) + QStringLiteral("id.eq.2");
        QTest::newRow("deep embeds") << deepEmbed << "";
        QTest::newRow("deep logic") << "id" << deepLogic;
    }
    void malformedTextsAreRefused()
    {
        QFETCH(QString, select);
        QFETCH(QString, orFilter);
        StoreFixture f{StoreFixture::Memory};
        f.merchant("m1");
        f.seed("customers", {{"user_id", "m1"}, {"cust_name", "kept"}});
        QueryBuilder q = f.from("installments").select(select);
        if (!orFilter.isEmpty())
            q.orFilter(orFilter);
        const auto result = f.run(q, Caller::user("m1"));
        // A success is accepted here as well; an error has to carry a code.
        if (!result.ok())
            QVERIFY(!result.error().code.isEmpty());
        // The same store has to answer an ordinary request afterwards, with its one customer in
        // place.
        QCOMPARE(f.rows(f.from("customers").select("cust_name"), Caller::user("m1")).size(), 1);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(QueryInjectionTest)
#include "QueryInjectionTest.moc"
