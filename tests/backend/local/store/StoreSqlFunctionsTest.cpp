/*
 * Runs SELECTs that call velto_json_object against one in-memory store, with no table involved, so
 * the rows can run in any order. The first test evaluates the same expression through SQLite's
 * json_object and wants identical text. The other two pin down what json_object has no counterpart
 * for here: unnamed pairs, going on from an earlier object, and arguments that must fail.
 */
#include "backend/local/store/Database.h"
#include "support/StoreFixture.h"

#include <QTest>

using namespace velto;
using namespace velto::test;
using local::Database;

// The change log's rows are written by the store's own JSON function: readers parse them with
// the same code as json_object's text, so the two must agree on every value a row can hold.
class StoreSqlFunctionsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { must(m_db.open(QStringLiteral(":memory:")), "open the store"); }

    void aValueIsWrittenAsJsonObjectWritesIt_data()
    {
        // The column holds an SQL expression, not the value itself, so text carries its own single
        // quotes and is pasted into both calls.
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("'ثلاجة بالأقساط'");
        QTest::newRow("empty") << QStringLiteral("''");
        QTest::newRow("quote and backslash") << QStringLiteral("'a \"b\" \\ c'");
        QTest::newRow("controls") << QStringLiteral("char(10, 9, 8, 12, 13, 1, 31, 127)");
        // Escapes on either side of every eight-character boundary.
        QTest::newRow("escape at 7") << QStringLiteral("'1234567\"9abcdefghijklmnop'");
        // Counting from 0, the eight digits fill places 0 to 7, so the quote opens the second
        // block; in the row above it closes the first.
        QTest::newRow("escape at 8") << QStringLiteral("'12345678\"abcdefghijklmnop'");
        QTest::newRow("escape at 16") << QStringLiteral("'123456789abcdefg' || char(10) || 'xyz'");
        // The backslash is at place 15, the end of both the second block and the text.
        QTest::newRow("escape last") << QStringLiteral("'123456789abcdef\\'");
        // The smallest 64-bit integer: its positive counterpart does not fit, so code that negates
        // before printing would overflow.
        QTest::newRow("integer") << QStringLiteral("-9223372036854775808");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("decimal") << QStringLiteral("1250000.5");
        QTest::newRow("tenth") << QStringLiteral("0.1");
        QTest::newRow("large") << QStringLiteral("1e300");
        QTest::newRow("null") << QStringLiteral("NULL");
        QTest::newRow("json") << QStringLiteral("json('{\"a\": [1, \"x\"]}')");
        QTest::newRow("object") << QStringLiteral("velto_json_object('x', 'y\"')");
    }
    void aValueIsWrittenAsJsonObjectWritesIt()
    {
        QFETCH(QString, value);
        // The pair after the tested value shows that the value was closed properly and a comma
        // follows it.
        const QString ours =
            must(m_db.scalar(QStringLiteral("SELECT velto_json_object('k', %1, 'n', 1)").arg(value)), "ours")
                .toString();
        const QString sqlites =
            must(m_db.scalar(QStringLiteral("SELECT json_object('k', %1, 'n', 1)").arg(value)), "json_object")
                .toString();
        QCOMPARE(ours, sqlites);
    }

    void aPairWithoutANameIsLeftOutAndAnObjectIsContinued_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("text");
        QTest::newRow("unnamed pairs")
            << QStringLiteral("velto_json_object(NULL, 1, 'a', 2, NULL, 3)") << QStringLiteral("{\"a\":2}");
        QTest::newRow("no pair named")
            << QStringLiteral("velto_json_object(NULL, 1)") << QStringLiteral("{}");
        // An odd count of arguments: the first is the object to go on from, the rest are pairs.
        QTest::newRow("continued") << QStringLiteral(
                                          "velto_json_object(velto_json_object('a', 1), 'b', 'x', NULL, 2)")
                                   << QStringLiteral("{\"a\":1,\"b\":\"x\"}");
        // Going on from {} must not leave a comma before the first pair.
        QTest::newRow("continued from empty")
            << QStringLiteral("velto_json_object(velto_json_object(NULL, 1), 'b', 2)")
            << QStringLiteral("{\"b\":2}");
        QTest::newRow("nested object stays an object")
            << QStringLiteral("velto_json_object('o', velto_json_object('x', 1))")
            << QStringLiteral("{\"o\":{\"x\":1}}");
    }
    void aPairWithoutANameIsLeftOutAndAnObjectIsContinued()
    {
        QFETCH(QString, call);
        QFETCH(QString, text);
        QCOMPARE(must(m_db.scalar(QStringLiteral("SELECT ") + call), "call").toString(), text);
    }

    void whatJsonCannotHoldIsAnError_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("blob") << QStringLiteral("velto_json_object('a', x'00ff')");
        QTest::newRow("number as name") << QStringLiteral("velto_json_object(1, 'a')");
        // Three arguments again, but the first is plain text, so there is no object to continue.
        QTest::newRow("continued from no object") << QStringLiteral("velto_json_object('a', 'b', 1)");
    }
    void whatJsonCannotHoldIsAnError()
    {
        QFETCH(QString, call);
        QVERIFY(!m_db.scalar(QStringLiteral("SELECT ") + call));
    }

private:
    Database m_db;
};

QTEST_GUILESS_MAIN(StoreSqlFunctionsTest)
#include "StoreSqlFunctionsTest.moc"
