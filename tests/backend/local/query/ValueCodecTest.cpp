/*
 * Checks how values are turned into the form a local column stores, and how stored forms are read
 * back. A table of cases gives coerceForColumn a column type and an input, and expects either a
 * stored value of an exact type or an error code. Two further tests cover times without a zone,
 * where coerceForColumn and storedNow must agree on one moment, and reading back through
 * decodeStored and decodeJson. No store is opened: the functions work on a ColumnDef and a value.
 */
#include "backend/local/query/ValueCodec.h"

#include "core/RowMap.h"

#include <QTest>
#include <QTimeZone>

using namespace velto;
using namespace velto::local;

Q_DECLARE_METATYPE(velto::local::ColumnType)

class ValueCodecTest : public QObject
{
    Q_OBJECT
private slots:
    void coercesAsPostgresWould_data()
    {
        QTest::addColumn<ColumnType>("type");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("stored"); // invalid when an error is expected
        QTest::addColumn<QString>("code");
        using T = ColumnType;
        // An invalid QVariant marks the rows that must fail. The last row expects one too, yet
        // succeeds, so the test goes by the code column and not by this value.
        const QVariant none;
        QTest::newRow("date") << T::Date << QVariant("2025-07-15") << QVariant("2025-07-15") << "";
        QTest::newRow("date from date-time")
            << T::Date << QVariant("2025-07-15T00:00:00.000") << QVariant("2025-07-15") << "";
        // The day is taken as written: at +04:00 the same moment is already 00:30 on 16 July.
        QTest::newRow("date from date-time with zone")
            << T::Date << QVariant("2025-07-15T23:30:00+03:00") << QVariant("2025-07-15") << "";
        QTest::newRow("date from QDate")
            << T::Date << QVariant(QDate(2025, 1, 2)) << QVariant("2025-01-02") << "";
        QTest::newRow("no date") << T::Date << QVariant("15/07/2025") << none << "22007";
        QTest::newRow("date out of the calendar") << T::Date << QVariant("2025-13-01") << none << "22007";
        QTest::newRow("date of a day the month lacks")
            << T::Date << QVariant("2025-02-30") << none << "22007";
        QTest::newRow("date with blanks around")
            << T::Date << QVariant(" 2025-07-15 ") << QVariant("2025-07-15") << "";
        QTest::newRow("date in Arabic-Indic digits")
            << T::Date << QVariant(QStringLiteral("٢٠٢٥-٠٧-١٥")) << none << "22007";
        // QString::toInt reads "+7" as 7, so converting the field alone would not catch the sign.
        QTest::newRow("date with a sign in a field") << T::Date << QVariant("2025-+7-15") << none << "22007";
        // A bare day means local midnight. The expected text is worked out in the zone of the
        // machine that runs the test: at +03:00 it is 2025-07-14T21:00:00.000+00:00.
        QTest::newRow("timestamptz of a day")
            << T::TimestampTz << QVariant("2025-07-15")
            << QVariant(QDateTime(QDate(2025, 7, 15), QTime(0, 0))
                            .toUTC()
                            .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
                        QStringLiteral("+00:00"))
            << "";
        QTest::newRow("timestamptz from a moment")
            << T::TimestampTz << QVariant(QDateTime(QDate(2025, 7, 15), QTime(10, 0, 0, 5), Qt::UTC))
            << QVariant("2025-07-15T10:00:00.005+00:00") << "";
        // The two years just outside 1000 to 9999: 999 has to be padded to 0999, and 10'000 takes
        // a fifth digit.
        for (const int year : {999, 10'000}) {
            const QDateTime early(QDate(year, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
            QTest::addRow("timestamptz in the year %d", year)
                << T::TimestampTz << QVariant(early)
                << QVariant(early.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
                            QStringLiteral("+00:00"))
                << "";
        }
        QTest::newRow("date from number") << T::Date << QVariant(20250715) << none << "22007";
        // QDateTime keeps milliseconds, so a trip through it would cut .123456 to .123; the text
        // itself has to survive.
        QTest::newRow("timestamp kept as written") << T::Timestamp << QVariant("2025-03-14T10:22:05.123456")
                                                   << QVariant("2025-03-14T10:22:05.123456") << "";
        QTest::newRow("timestamp garbage") << T::Timestamp << QVariant("soon") << none << "22007";
        // Moments are stored in UTC with three decimals: 10:00 at +03:00 becomes 07:00, and .5 in
        // the next row becomes .500.
        QTest::newRow("timestamptz with offset") << T::TimestampTz << QVariant("2025-07-15T10:00:00+03:00")
                                                 << QVariant("2025-07-15T07:00:00.000+00:00") << "";
        QTest::newRow("timestamptz utc") << T::TimestampTz << QVariant("2025-07-15T10:00:00.5Z")
                                         << QVariant("2025-07-15T10:00:00.500+00:00") << "";
        QTest::newRow("whole number") << T::Numeric << QVariant("150000") << QVariant(qint64(150000)) << "";
        // A double without a fraction is stored as an integer, 12.0 as 12, while 2.5 below stays a
        // double.
        QTest::newRow("whole double is whole") << T::Numeric << QVariant(12.0) << QVariant(qint64(12)) << "";
        QTest::newRow("decimal") << T::Numeric << QVariant(" 2.5 ") << QVariant(2.5) << "";
        QTest::newRow("negative decimal") << T::Numeric << QVariant("-0.25") << QVariant(-0.25) << "";
        QTest::newRow("number with letters") << T::Numeric << QVariant("12a") << none << "22P02";
        QTest::newRow("empty number") << T::Numeric << QVariant("") << none << "22P02";
        QTest::newRow("bool into number") << T::Numeric << QVariant(true) << none << "22P02";
        QTest::newRow("integer") << T::Integer << QVariant("42") << QVariant(qint64(42)) << "";
        QTest::newRow("integer with fraction") << T::Integer << QVariant(1.5) << none << "22P02";
        // 2 to the power of 40 is over the 32-bit limit of 2147483647. It is a proper number out
        // of range, hence 22003 and not the 22P02 of malformed input.
        QTest::newRow("integer too big") << T::Integer << QVariant(qint64(1) << 40) << none << "22003";
        QTest::newRow("bool true") << T::Boolean << QVariant(true) << QVariant(true) << "";
        QTest::newRow("bool text") << T::Boolean << QVariant("false") << QVariant(false) << "";
        QTest::newRow("bool one") << T::Boolean << QVariant(1) << QVariant(true) << "";
        QTest::newRow("bool zero") << T::Boolean << QVariant(0) << QVariant(false) << "";
        QTest::newRow("bool two") << T::Boolean << QVariant(2) << none << "22P02";
        QTest::newRow("bool word") << T::Boolean << QVariant("maybe") << none << "22P02";
        QTest::newRow("text from number") << T::Text << QVariant(7) << QVariant("7") << "";
        QTest::newRow("json object") << T::Json << QVariant(QVariantMap{{"source", "windows"}})
                                     << QVariant("{\"source\":\"windows\"}") << "";
        // JSON text is parsed and written out again in compact form, which is why the blank after
        // the colon goes. Text that does not parse, as in the next row, is stored as a JSON string
        // with its quotes.
        QTest::newRow("json text of an object") << T::Json << QVariant("{\"note\": \"raw tcp 9100 default\"}")
                                                << QVariant("{\"note\":\"raw tcp 9100 default\"}") << "";
        QTest::newRow("json plain text") << T::Json << QVariant("hello") << QVariant("\"hello\"") << "";
        QTest::newRow("null stays null") << T::Numeric << QVariant() << QVariant() << "";
    }
    void coercesAsPostgresWould()
    {
        QFETCH(ColumnType, type);
        QFETCH(QVariant, input);
        QFETCH(QVariant, stored);
        QFETCH(QString, code);
        ColumnDef column{QStringLiteral("c"), type};
        const auto result = coerceForColumn(column, input);
        if (!code.isEmpty()) {
            QVERIFY(!result.ok());
            QCOMPARE(result.error().code, code);
            return;
        }
        QVERIFY2(result.ok(), qPrintable(result ? QString() : result.error().toString()));
        // QVariant compares numbers by value across types, so 12.0 would pass for the integer 12
        // in the next check; the types have to be compared as well.
        QCOMPARE(result->metaType(), stored.metaType());
        QCOMPARE(*result, stored);
    }

    void timestampWithoutZoneIsLocalTime()
    {
        ColumnDef column{QStringLiteral("created_at"), ColumnType::TimestampTz};
        const QDateTime local(QDate(2025, 7, 15), QTime(10, 0));
        const auto result = coerceForColumn(column, QStringLiteral("2025-07-15T10:00:00"));
        QVERIFY(result.ok());
        // QDateTime equality is about the moment, so the stored UTC text equals the local time it
        // came from, in whatever zone the test runs.
        QCOMPARE(QDateTime::fromString(result->toString(), Qt::ISODateWithMs), local);
        QCOMPARE(storedNow(column, local), *result);
    }

    void decodesStoredValues()
    {
        const ColumnDef numeric{QStringLiteral("n"), ColumnType::Numeric};
        QCOMPARE(decodeStored(numeric, qint64(5)).metaType().id(), int(QMetaType::LongLong));
        // A whole number comes back as an integer whether the store held it as 5 or 5.0. The type
        // is checked, since the values alone would compare equal.
        QCOMPARE(decodeStored(numeric, 5.0).metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(decodeStored(numeric, 5.25).toDouble(), 5.25);
        const ColumnDef flag{QStringLiteral("b"), ColumnType::Boolean};
        QCOMPARE(decodeStored(flag, qint64(1)), QVariant(true));
        const ColumnDef json{QStringLiteral("j"), ColumnType::Json};
        const QVariant object = decodeStored(json, QStringLiteral("{\"source\":\"x\",\"n\":2}"));
        QCOMPARE(object.metaType(), QMetaType::fromType<RowMap>());
        QCOMPARE(object.value<RowMap>().value("n").toLongLong(), 2);
        // the change log holds json values as their text
        QCOMPARE(decodeJson(json, QJsonValue(QStringLiteral("{\"a\":true}"))).value<RowMap>().value("a"),
                 QVariant(true));
        QCOMPARE(decodeJson(flag, QJsonValue(1)), QVariant(true));
        // Null passes through as null and does not turn into 0.
        QVERIFY(decodeStored(numeric, QVariant()).isNull());
    }
};

QTEST_GUILESS_MAIN(ValueCodecTest)
#include "ValueCodecTest.moc"
