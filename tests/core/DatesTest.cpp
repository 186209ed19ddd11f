/*
 * Runs the date helpers over tables of input and expected result: storedDay for strict day texts,
 * _safeParseDate for whatever value a row may hold, isoDate for writing a day back. Where a slot
 * has a partner ending in _data, Qt Test runs it once per row and fetches the columns by name, so
 * names and types must match in both. _safeParseDate takes a clock because a value it cannot read
 * comes back as that clock's now. The clock is therefore a FakeClock, given a set moment only
 * where the fallback itself is tested.
 */
#include "core/Dates.h"

#include "support/FakePlatform.h"

#include <QTest>
#include <QTimeZone>

using namespace velto;

class DatesTest : public QObject
{
    Q_OBJECT
private slots:
    // A stored day is read as the day it names, an impossible one as invalid; any other form is
    // left to the caller.
    void storedDays_data()
    {
        QTest::addColumn<QString>("text");
        // Two results are kept apart: read says whether storedDay returns a value at all, day
        // which date it holds. True with a null QDate means the form was right but names no day.
        QTest::addColumn<bool>("read");
        QTest::addColumn<QDate>("day");
        QTest::newRow("a day") << "2025-07-15" << true << QDate(2025, 7, 15);
        QTest::newRow("a leap day") << "2024-02-29" << true << QDate(2024, 2, 29);
        QTest::newRow("no such day") << "2025-02-30" << true << QDate();
        QTest::newRow("a month 13") << "2025-13-01" << true << QDate();
        QTest::newRow("short") << "2025-7-15" << false << QDate();
        // The first ten characters are a good day, so this row fails if only a prefix is checked.
        QTest::newRow("a moment") << "2025-07-15T10:00" << false << QDate();
        QTest::newRow("a letter") << "2025-07-1x" << false << QDate();
        // Arabic-Indic digits count as digits in Unicode, so a check with QChar::isDigit would let
        // them through.
        QTest::newRow("other digits") << QString::fromUtf8("٢٠٢٥-07-15") << false << QDate();
        QTest::newRow("empty") << "" << false << QDate();
    }
    void storedDays()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(QDate, day);
        const std::optional<QDate> stored = storedDay(text);
        QCOMPARE(stored.has_value(), read);
        // An empty optional must not be dereferenced. For 2025-02-30 both sides are the invalid
        // QDate.
        if (read)
            QCOMPARE(*stored, day);
        // Where it reads a day, the ISO reading agrees.
        if (read)
            QCOMPARE(*stored, QDate::fromString(text, Qt::ISODate));
    }

    void localTexts_data()
    {
        QTest::addColumn<QString>("text");
        // Built without a zone, so the expected values are local time on whatever machine runs the
        // test.
        QTest::addColumn<QDateTime>("local");
        const QDate day(2025, 3, 5);
        QTest::newRow("calendar date") << "2025-03-05" << QDateTime(day, QTime(0, 0));
        QTest::newRow("date-time") << "2025-03-05T14:30:00" << QDateTime(day, QTime(14, 30));
        QTest::newRow("without seconds") << "2025-03-05T14:30" << QDateTime(day, QTime(14, 30));
        QTest::newRow("SQL blank separator") << "2025-03-05 14:30:09" << QDateTime(day, QTime(14, 30, 9));
        QTest::newRow("milliseconds") << "2025-03-05T14:30:00.250" << QDateTime(day, QTime(14, 30, 0, 250));
        // QTime holds milliseconds, so of .123456 only 123 remains.
        QTest::newRow("microseconds")
            << "2025-03-05T14:30:00.123456" << QDateTime(day, QTime(14, 30, 0, 123));
        // The digits are a decimal fraction: .5 is 500 milliseconds, not 5.
        QTest::newRow("one fraction digit")
            << "2025-03-05T14:30:00.5" << QDateTime(day, QTime(14, 30, 0, 500));
        QTest::newRow("blanks around") << " 2025-03-05 " << QDateTime(day, QTime(0, 0));
    }
    void localTexts()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, local);
        const test::FakeClock clock;
        const QDateTime parsed = _safeParseDate(text, clock);
        QCOMPARE(parsed, local);
        // QDateTime compares moments, so an equal value held in UTC would pass the line above; the
        // spec needs its own check.
        QCOMPARE(parsed.timeSpec(), Qt::LocalTime);
    }

    void zonedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("utc");
        // Each row names this one moment: 01:30 on 5 March at +03:00 and 19:30 on 4 March at
        // -03:00 are both 22:30 UTC on 4 March. Ignoring the offset would shift the time and, for
        // +03:00, the day.
        const QDateTime evening(QDate(2025, 3, 4), QTime(22, 30), Qt::UTC);
        QTest::newRow("offset with colon") << "2025-03-05T01:30:00+03:00" << evening;
        QTest::newRow("offset without colon") << "2025-03-05T01:30:00+0300" << evening;
        QTest::newRow("hours only") << "2025-03-05T01:30:00+03" << evening;
        QTest::newRow("Z") << "2025-03-04T22:30:00Z" << evening;
        QTest::newRow("backend timestamp") << "2025-03-04T22:30:00.000000+00:00" << evening;
        QTest::newRow("negative offset") << "2025-03-04T19:30:00-03:00" << evening;
    }
    void zonedTexts()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, utc);
        const test::FakeClock clock;
        const QDateTime parsed = _safeParseDate(text, clock);
        QCOMPARE(parsed.toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
        // Shown and compared as the device's own calendar day.
        QCOMPARE(parsed.timeSpec(), Qt::LocalTime);
        // The expected day depends on the machine: 4 March in UTC, 5 March at +03:00.
        QCOMPARE(parsed.date(), utc.toLocalTime().date());
    }

    void valuesThatAreDates()
    {
        const test::FakeClock clock;
        const QDateTime moment(QDate(2024, 12, 31), QTime(23, 59), Qt::UTC);
        QCOMPARE(_safeParseDate(moment, clock), moment);
        // A bare day becomes its local midnight, as the text form of a day does.
        QCOMPARE(_safeParseDate(QDate(2024, 1, 2), clock), QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
    }

    void anythingElseIsNow_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("null") << QVariant();
        QTest::newRow("empty text") << QVariant(QString());
        QTest::newRow("words") << QVariant(QStringLiteral("غير محدد"));
        // storedDay reads this kind of text as an invalid day; here it falls back to now, so the
        // caller gets a usable moment.
        QTest::newRow("day that does not exist") << QVariant(QStringLiteral("2025-02-30"));
        QTest::newRow("hour 25") << QVariant(QStringLiteral("2025-03-05T25:00:00"));
        QTest::newRow("shown form") << QVariant(QStringLiteral("2025/03/05"));
        QTest::newRow("unpadded") << QVariant(QStringLiteral("2025-3-5"));
        QTest::newRow("trailing junk") << QVariant(QStringLiteral("2025-03-05x"));
        QTest::newRow("Arabic-Indic digits") << QVariant(QStringLiteral("٢٠٢٥-٠٣-٠٥"));
        QTest::newRow("a number") << QVariant(20250305);
        // A QVariant holding an invalid QDate is itself valid, so the date inside has to be
        // checked as well as the type.
        QTest::newRow("invalid date value") << QVariant(QDate());
    }
    void anythingElseIsNow()
    {
        QFETCH(QVariant, value);
        // No row names this moment, so a match can only come from the clock.
        const test::FakeClock clock(QDateTime(QDate(2025, 7, 15), QTime(10, 0)));
        QCOMPARE(_safeParseDate(value, clock), clock.now());
    }

    void isoDateText()
    {
        QCOMPARE(isoDate(QDate(2025, 7, 5)), QStringLiteral("2025-07-05"));
        QCOMPARE(isoDate(QDate(2000, 12, 31)), QStringLiteral("2000-12-31"));
        // Written by hand: the same text as Qt's pattern, at the edges of four digits and past them.
        for (const QDate& day : {QDate(1, 1, 1), QDate(999, 2, 3), QDate(1000, 10, 9), QDate(9999, 12, 31),
                                 QDate(10'000, 1, 1), QDate(-5, 6, 7), QDate()})
            QCOMPARE(isoDate(day), day.toString(QStringLiteral("yyyy-MM-dd")));
        // Round trip with the parser.
        const test::FakeClock clock;
        // Only the day is compared, since the parser adds midnight to it.
        QCOMPARE(_safeParseDate(isoDate(QDate(2100, 1, 1)), clock).date(), QDate(2100, 1, 1));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(DatesTest)
#include "DatesTest.moc"
