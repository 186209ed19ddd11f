/*
 * Checks that an argument given with a table and column name comes out in the type of that column,
 * or is refused. One data-driven test runs six inputs against a shared ProcedureArguments, asking
 * twice for each; a second test overwrites the name buffers between calls. The column types come
 * from the schema instance, so no store is opened.
 */
#include "backend/local/services/ProcedureArguments.h"

#include "backend/local/store/Schema.h"

#include <QTest>

#include <cstring>

using namespace velto;
using namespace velto::local;

class ProcedureArgumentsTest : public QObject
{
    Q_OBJECT
private slots:
    // Each argument takes the type of the column it names, however often and in whatever order
    // the columns are asked for.
    void coercesForTheNamedColumn_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArray>("column");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("stored"); // invalid when an error is expected
        const QVariant none;
        QTest::newRow("amount") << QByteArray("payments") << QByteArray("amount_paid") << QVariant("1000")
                                << QVariant(qint64(1000));
        QTest::newRow("date") << QByteArray("payments") << QByteArray("payment_date")
                              << QVariant("2025-03-01") << QVariant("2025-03-01");
        QTest::newRow("a date is no amount")
            << QByteArray("payments") << QByteArray("amount_paid") << QVariant("2025-03-01") << none;
        QTest::newRow("the contract's amount") << QByteArray("installments") << QByteArray("remaining_amount")
                                               << QVariant("999000") << QVariant(qint64(999000));
        // The previous row shows remaining_amount on installments; payments has no such column. A
        // lookup by column name alone would wrongly accept "1" here.
        QTest::newRow("no such column")
            << QByteArray("payments") << QByteArray("remaining_amount") << QVariant("1") << none;
        QTest::newRow("no such table")
            << QByteArray("velto_none") << QByteArray("amount_paid") << QVariant("1") << none;
    }
    void coercesForTheNamedColumn()
    {
        QFETCH(QByteArray, table);
        QFETCH(QByteArray, column);
        QFETCH(QVariant, input);
        QFETCH(QVariant, stored);
        static const ProcedureArguments args(Schema::instance()); // one instance over every row
        // The second pass repeats the question, so an answer remembered from the first must match
        // it, refusals included.
        for (int again = 0; again < 2; ++again) {
            const Result<QVariant> value = args.coerced(table.constData(), column.constData(), input);
            QCOMPARE(value.ok(), stored.isValid());
            // A mismatch in the line above ends the test, so the value is read only from a
            // successful result.
            if (stored.isValid())
                QCOMPARE(*value, stored);
        }
    }

    // A name held in a buffer that later holds another name is looked up again, not answered
    // from what the first name found.
    void aReusedNameIsLookedUpAgain()
    {
        const ProcedureArguments args(Schema::instance());
        char column[32] = "amount_paid";
        // The refusal comes first: if it were remembered for this pointer, the same date would
        // fail for payment_date too.
        QVERIFY(!args.coerced("payments", column, QStringLiteral("2025-03-01")).ok());
        std::strcpy(column, "payment_date");
        const Result<QVariant> date = args.coerced("payments", column, QStringLiteral("2025-03-01"));
        QVERIFY(date.ok());
        QCOMPARE(*date, QVariant(QStringLiteral("2025-03-01")));
        // Now the table name changes while the column stays. The first call succeeds, so a
        // remembered answer would accept "5" for an unknown table.
        char table[32] = "payments";
        std::strcpy(column, "amount_paid");
        QVERIFY(args.coerced(table, column, QStringLiteral("5")).ok());
        std::strcpy(table, "velto_none");
        QVERIFY(!args.coerced(table, column, QStringLiteral("5")).ok());
    }
};

QTEST_GUILESS_MAIN(ProcedureArgumentsTest)
#include "ProcedureArgumentsTest.moc"
