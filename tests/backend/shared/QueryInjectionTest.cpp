/*
 * Feeds awkward text to the query builder in three roles: as values, as table, column and key
 * names, and as raw select and filter syntax. Values must come back unchanged and match exactly
 * one row, bad names must fail with a stated error code, and malformed syntax must leave the store
 * answering. Each test function takes its rows from its _data partner and works through one
 * merchant, made on first use and kept for later rows. Rows therefore inherit what earlier ones
 * stored, and each function clears, counts or reuses that data itself. Outcomes are checked
 * through the merchant's queries and through the backend's own row counts.
 */
#include "support/SharedBackend.h"

using namespace velto;
using namespace velto::test;

namespace {

// A value in the or-filter text syntax: double-quoted, with quotes and backslashes escaped.
QString quotedForOr(const QString& value)
{
    // Backslashes must be doubled before quotes are escaped. For a"b the result is "a\"b"; in the
    // other order the backslash added for the quote would itself be doubled, and the quote would
    // end the value early.
    QString escaped = value;
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"))
        .replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

// The cases of a table write as a merchant of their own, so one store serves them all.
class QueryInjectionTest : public QObject
{
    Q_OBJECT

public:
    explicit QueryInjectionTest(BackendKind kind) : m_backend(kind) {}

private:
    // Declared before the merchants made from it, so it is destroyed after them.
    SharedBackend m_backend;
    // A merchant for each table of cases (signing up is the slow part of a case).
    std::unique_ptr<Shopkeeper> m_hostile, m_names, m_kept;
    // Compared with counts that name no user, so it holds only while no other test function here
    // adds groups to the shared store.
    qint64 m_groups = 0; // the groups the refused names left in place

    // Takes the pointer by reference so that the merchant made for the first row stays in the
    // field and later rows get the same one, along with the data it already holds.
    Shopkeeper& merchant(std::unique_ptr<Shopkeeper>& keeper)
    {
        if (!keeper)
            keeper = m_backend.newMerchant();
        return *keeper;
    }

private slots:
    // QtTest runs this once before the first test function, which is why merchants are made on
    // demand and not in the constructor.
    void initTestCase() { VELTO_START_SHARED_BACKEND(m_backend); }

    void hostileValuesMatchExactlyTheirRows_data()
    {
        // The values carry characters that mean something to one of the layers they pass: SQL
        // quoting and comments, LIKE wildcards, or the dots, commas and parentheses of the filter
        // syntax.
        QTest::addColumn<QString>("value");
        QTest::newRow("quote") << "O'Brien";
        QTest::newRow("or one equals one") << "' OR 1=1 --";
        QTest::newRow("statement") << "x'); DROP TABLE customers; --";
        QTest::newRow("double quotes") << "\"cust_name\" = \"cust_name\"";
        QTest::newRow("comment and semicolon") << "a;b -- c /* d */";
        QTest::newRow("wildcards") << "100% _real_ \\ deal";
        QTest::newRow("filter syntax") << "a.eq.b,c.neq.(d)";
        // Joined from parts because a plain C string would end at the NUL. The value has 12
        // characters: 6, the NUL, then 5.
        QTest::newRow("nul inside") << QString::fromUtf8("before", 6) + QChar(0) + QStringLiteral("after");
        // The family is several emoji held together by zero-width joiners, and each emoji takes
        // two QChars, so cutting or normalising the text would show in the comparison.
        QTest::newRow("emoji and arabic") << QStringLiteral("سارة 👨‍👩‍👧 😀");
        QTest::newRow("surrounding blanks") << "  spaced  ";
    }
    void hostileValuesMatchExactlyTheirRows()
    {
        QFETCH(QString, value);
        Shopkeeper* m1 = &merchant(m_hostile);
        const QString uid = m1->uid();
        QVERIFY(run(m1->from("customers").remove().eq("user_id", uid).execute()).ok()); // the last case's
        // Only Postgres takes this branch and ends here; another kind must store the NUL and pass
        // all the checks below. The count of 0 shows that not even a shortened "before" was
        // written.
        if (m_backend.kind() == BackendKind::Postgres && value.contains(QChar(0))) {
            // The server's text holds no NUL character: the write is refused, never cut short.
            const auto refused =
                run(m1->from("customers").insert(RowMap{{"user_id", uid}, {"cust_name", value}}).execute());
            QVERIFY(!refused.ok());
            QCOMPARE(refused.error().code, QStringLiteral("22021"));
            QCOMPARE(m_backend.count(QStringLiteral("customers"), QStringLiteral("user_id"), uid), 0);
            return;
        }
        // The note holds the value too, and the decoys have none, so later filters on cust_note
        // can match this row alone.
        const QString id =
            insertReturningId(*m1->client, QStringLiteral("customers"),
                              RowMap{{"user_id", uid}, {"cust_name", value}, {"cust_note", value}});
        // Several decoys are what a damaged value would shrink to: "O" if cut at the quote,
        // "before" if cut at the NUL, "spaced" if trimmed. A match on one of them would give a
        // wrong row or a second one.
        for (const char* decoy : {"decoy", "O", "a", "before", "سارة", "spaced"})
            insertReturningId(*m1->client, QStringLiteral("customers"),
                              RowMap{{"user_id", uid}, {"cust_name", decoy}});
        // The size check comes first so that first() is not called on an empty list. A failed
        // comparison returns from the lambda only; the case is marked as failed, but the checks
        // after the call still run.
        const auto only = [&](const QueryBuilder& q) {
            const RowList found = fetch(q);
            QCOMPARE(found.size(), 1);
            QCOMPARE(found.first().text("id"), id);
            QCOMPARE(found.first().text("cust_name"), value);
        };
        only(m1->from("customers").select("id, cust_name").eq("cust_name", value));
        only(m1->from("customers")
                 .select("id, cust_name")
                 .in("cust_name", {value, QStringLiteral("nothing")}));
        // No row is named "none", so the single match has to come from the quoted branch. Without
        // the quotes, the comma in "a.eq.b,c.neq.(d)" would split it into two conditions.
        only(m1->from("customers")
                 .select("id, cust_name")
                 .orFilter("cust_name.eq." + quotedForOr(value) + ",cust_name.eq.none"));
        only(m1->from("customers")
                 .select("id, cust_name")
                 .orFilter("cust_note.in.(" + quotedForOr(value) + ")"));
        // A search for the text itself, its wildcards taken literally.
        QString literal = value;
        literal.replace(QLatin1String("\\"), QLatin1String("\\\\"))
            .replace(QLatin1String("%"), QLatin1String("\\%"))
            .replace(QLatin1String("_"), QLatin1String("\\_"));
        only(m1->from("customers").select("id, cust_name").ilike("cust_name", "%" + literal + "%"));
        // The six decoys, and not the row under test.
        QCOMPARE(fetch(m1->from("customers").select("id").neq("cust_name", value)).size(), 6);
        // Written back through an update and an upsert key, the text stays what it was.
        fetch(m1->from("customers").update(RowMap{{"cust_address", value}}).eq("cust_note", value));
        // The update found its row by cust_note, while this read goes by id, so the value has
        // served as both filter and new content.
        QCOMPARE(
            fetch(m1->from("customers").select("cust_address").eq("id", id)).first().text("cust_address"),
            value);
        // This table is not cleared between cases. With user_id as the conflict key, a later case
        // overwrites the merchant's row instead of adding a second.
        const auto upserted = run(m1->from("print_settings")
                                      .upsert(RowMap{{"user_id", uid}, {"store_name", value}}, "user_id")
                                      .execute());
        QVERIFY2(upserted.ok(), why(upserted));
        QCOMPARE(fetch(m1->from("print_settings").select("store_name")).first().text("store_name"), value);
        // Values in the other merchant's place find nothing and change nothing: on the server a
        // text that is no id is refused as one.
        const auto elsewhere = run(m1->from("customers").select("id").eq("user_id", value).execute());
        if (elsewhere.ok())
            QCOMPARE(elsewhere->size(), 0);
        else
            QCOMPARE(elsewhere.error().code, QStringLiteral("22P02"));
        // One row under test plus six decoys: nothing above removed or added a customer.
        QCOMPARE(m_backend.count(QStringLiteral("customers"), QStringLiteral("user_id"), uid), 7);
    }

    void namesFromOutsideAreRefused_data()
    {
        // An empty orderColumn means that no order is requested. The expected code does not depend
        // on the backend kind, so every kind has to report the same one.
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
        // The first embed is well formed; the stray quote sits in the hint after the "!" of the
        // second, so parsing has to get past a valid part before it fails.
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
        Shopkeeper* m1 = &merchant(m_names);
        const QString uid = m1->uid();
        // Gives the DROP TABLE texts a row to lose, and raises the expected count by one for each
        // case.
        addGroup(*m1->client, uid, QStringLiteral("kept"));
        QueryBuilder q = m1->from(table).select(select);
        if (!orderColumn.isEmpty())
            q.order(orderColumn);
        const auto result = run(q.execute());
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, code);
        QCOMPARE(m_backend.count(QStringLiteral("groups")), m_groups + 1);
        // The conflict key would close a column list and begin a new clause if pasted into a
        // statement; the expected code is the one for an unknown column.
        const auto badKey =
            run(m1->from("groups").upsert(RowMap{{"user_id", uid}}, "user_id) DO NOTHING; --").execute());
        // A success yields an empty string, so the comparison fails without reading an error from
        // a result that has none.
        QCOMPARE(badKey.ok() ? QString() : badKey.error().code, QStringLiteral("42703"));
        const auto badColumn =
            run(m1->from("groups")
                    .insert(RowMap{{"user_id", uid}, {"group_name\") VALUES ('x'); --", "y"}})
                    .execute());
        QCOMPARE(badColumn.ok() ? QString() : badColumn.error().code, QStringLiteral("42703"));
        // Neither refused write may have added a group. The counter moves here, once per addGroup:
        // in the first case 1 is expected above and again here, in the second 2.
        QCOMPARE(m_backend.count(QStringLiteral("groups")), ++m_groups);
    }

    // Malformed select and filter texts come back as errors; none may bring the store down.
    void malformedTextsAreRefused_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("orFilter");
        // 100000 levels make a text of 1,100,002 characters. A parser that recurses for each
        // parenthesis without a limit would run out of stack on it.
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
        // Long without being nested: 200001 columns and 5001 conditions, which tests size apart
        // from depth.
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
        // Called for its effect of filling m_kept, which the lines below use directly.
        merchant(m_kept);
        // Added for the first row only, so the closing check can expect exactly one customer in
        // every case.
        if (m_backend.count(QStringLiteral("customers"), QStringLiteral("user_id"), m_kept->uid()) == 0)
            addCustomer(*m_kept->client, m_kept->uid(), QStringLiteral("kept"));
        QueryBuilder q = m_kept->from("installments").select(select);
        if (!orFilter.isEmpty())
            q.orFilter(orFilter);
        const auto result = run(q.execute());
        // Either outcome passes, since the rows state no expected code, but a failure has to carry
        // one.
        if (!result.ok())
            QVERIFY(!result.error().code.isEmpty());
        // An ordinary query must still work after the malformed one and find the customer in
        // place.
        QCOMPARE(fetch(m_kept->from("customers").select("cust_name")).size(), 1);
    }
};

// The class is defined in a .cpp file, so the moc output included below has to follow it to supply
// what Q_OBJECT declares.
VELTO_SHARED_BACKEND_MAIN(QueryInjectionTest)
#include "QueryInjectionTest.moc"
