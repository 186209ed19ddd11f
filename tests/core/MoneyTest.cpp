/*
 * Checks how amounts are written, with grouping, rounding and an optional marked minus, and how
 * typed or shown texts are read back. The readers differ in strictness: parseDigits and
 * parseDecimal drop characters they do not want, while parseAmount and the readTypedNumber pair
 * refuse a text with foreign characters. On failure the parse functions give 0 and the readTyped
 * ones an empty optional, so only the latter tell a typed zero from an unreadable text. The last
 * tests tie the parts together, comparing isPlainDecimal with its pattern and reading formatted
 * amounts back.
 */
#include "core/Money.h"

#include "core/NumberText.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>

using namespace velto;

namespace {
// U+200E is the left-to-right mark. It has no width but keeps the minus on the left of the digits
// inside right-to-left text, so it counts when texts are compared.
const QString kMinus = QStringLiteral("\u200E-");
}

class MoneyTest : public QObject
{
    Q_OBJECT
private slots:
    void formatAmount_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("groups and rounds up") << 1234567.5 << "1,234,568";
        QTest::newRow("half rounds away from zero") << 0.5 << "1";
        QTest::newRow("negative half rounds away from zero") << -0.5 << kMinus + "1";
        // 2.5 is exact in binary and so a true tie; rounding half to even would give 2.
        QTest::newRow("2.5 is not rounded to even") << 2.5 << "3";
        QTest::newRow("-2.5 is not rounded to even") << -2.5 << kMinus + "3";
        QTest::newRow("just below half") << 1.4999 << "1";
        QTest::newRow("three digits stay ungrouped") << 999.0 << "999";
        QTest::newRow("first group") << 1000.0 << "1,000";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative thousands") << -1250000.0 << kMinus + "1,250,000";
        // The sign has to be decided after rounding: -0.4 becomes zero, and a sign taken from the
        // input would show as -0.
        QTest::newRow("rounds to zero without a sign") << -0.4 << "0";
        // A qint64 ends near 9.2e18, so this amount cannot be formatted by way of one.
        QTest::newRow("beyond 64-bit integers") << 1e20 << "100,000,000,000,000,000,000";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0";
    }
    void formatAmount()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        // The qualifier is needed: inside the class the slot of the same name hides the function
        // under test.
        QCOMPARE(velto::formatAmount(amount), text);
    }

    void formatNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("minusMark");
        QTest::addColumn<QString>("text");
        QTest::newRow("optional decimals dropped") << 1234.0 << "#,##0.##" << false << "1,234";
        QTest::newRow("one decimal kept") << 1234.5 << "#,##0.##" << false << "1,234.5";
        // 0.125 is a true tie at two decimals, being exact in binary, and goes away from zero to
        // 0.13.
        QTest::newRow("two decimals rounded") << 0.125 << "#,##0.##" << false << "0.13";
        QTest::newRow("three decimals") << 1234.5678 << "#,##0.###" << false << "1,234.568";
        QTest::newRow("trailing zero dropped") << 2.10 << "#,##0.###" << false << "2.1";
        QTest::newRow("fraction below one keeps its zero") << 0.5 << "#,##0.##" << false << "0.5";
        // This pattern demands no digit at all, yet the next row expects zero to show as 0 and not
        // as an empty text.
        QTest::newRow("push pattern") << 250000.0 << "#,###" << false << "250,000";
        QTest::newRow("push pattern zero") << 0.0 << "#,###" << false << "0";
        QTest::newRow("plain minus") << -1500.0 << "#,##0" << false << "-1,500";
        QTest::newRow("marked minus") << -1500.0 << "#,##0" << true << kMinus + "1,500";
        // Rounds to 0.00, which loses both its optional decimals and its sign.
        QTest::newRow("decimals rounding to zero") << -0.001 << "#,##0.##" << false << "0";
    }
    void formatNumber()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(bool, minusMark);
        QFETCH(QString, text);
        QCOMPARE(velto::formatNumber(value, pattern, minusMark), text);
    }

    void formatWholeNumberIsExact()
    {
        // A double would turn the last digits of these into others.
        QCOMPARE(formatWholeNumber(std::numeric_limits<qint64>::max(), "#,##0"),
                 QStringLiteral("9,223,372,036,854,775,807"));
        // The smallest qint64 has no positive counterpart, since 9,223,372,036,854,775,808 is one
        // past the largest. Negating it to get the digits would overflow.
        QCOMPARE(formatWholeNumber(std::numeric_limits<qint64>::min(), "#,##0", true),
                 kMinus + "9,223,372,036,854,775,808");
        // Doubles of this size are 256 apart, so a detour through one would show.
        QCOMPARE(formatWholeNumber(1234567890123456789, "#,##0"),
                 QStringLiteral("1,234,567,890,123,456,789"));
        QCOMPARE(formatWholeNumber(0, "#,###"), QStringLiteral("0"));
    }

    void parseDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("separators") << "1,250" << qint64(1250);
        QTest::newRow("sign dropped") << "-40" << qint64(40);
        QTest::newRow("blanks and currency") << " 15 000 د.ع" << qint64(15000);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("letters") << "abc" << qint64(0);
        QTest::newRow("largest 64-bit") << "9223372036854775807" << std::numeric_limits<qint64>::max();
        // Overflow gives 0; the value is neither wrapped nor held at the largest one.
        QTest::newRow("one past 64-bit") << "9223372036854775808" << qint64(0);
        QTest::newRow("20 digits") << "12345678901234567890" << qint64(0);
        // The limit is on the value, not on the number of digits: the text is longer than any
        // 64-bit number but still reads as 42.
        QTest::newRow("leading zeros still fit") << "000000000000000000000042" << qint64(42);
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("١٢٥٠") << qint64(1250);
        QTest::newRow("Eastern Arabic-Indic digits") << QStringLiteral("۱۲۵۰") << qint64(1250);
        QTest::newRow("Arabic-Indic mixed in") << QStringLiteral("1٢3") << qint64(123);
        // The two Devanagari digits are dropped like letters, which leaves only the 3.
        QTest::newRow("other scripts' digits do not count") << QStringLiteral("१२3") << qint64(3);
    }
    void parseDigits()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(velto::parseDigits(text), value);
    }

    void parseDecimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("separators") << "1,250.5" << 1250.5;
        QTest::newRow("negative") << "-300" << -300.0;
        // The sign is dropped without scaling: 12% is 12, not 0.12.
        QTest::newRow("percent sign") << "12%" << 12.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("trailing point") << "12." << 12.0;
        QTest::newRow("two points") << "1.2.3" << 0.0;
        QTest::newRow("lone minus") << "-" << 0.0;
        QTest::newRow("lone point") << "." << 0.0;
        // The minus is not dropped as a stray character, which would give 123; it spoils the whole
        // text.
        QTest::newRow("minus after digits") << "12-3" << 0.0;
        QTest::newRow("two minus signs") << "--5" << 0.0;
        QTest::newRow("exponent letters are dropped, not read") << "1e5" << 15.0;
        QTest::newRow("empty") << "" << 0.0;
        // A 1 with 400 zeros is past the largest double, about 1.8e308, and must not come back as
        // infinity.
        QTest::newRow("too large for a double") << "1" + QString(400, '0') << 0.0;
    }
    void parseDecimal()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(velto::parseDecimal(text), value);
    }

    // Every field's typed number: the Arabic scripts' digits and separators read as the Latin ones.
    void readTypedNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("number"); // null: does not read
        QTest::addColumn<QVariant>("whole");
        QTest::newRow("Latin, grouped") << "1,500" << QVariant(1500.0) << QVariant(qint64(1500));
        QTest::newRow("Arabic-Indic") << QStringLiteral("٥٠٠") << QVariant(500.0) << QVariant(qint64(500));
        QTest::newRow("Eastern Arabic-Indic")
            << QStringLiteral("۳۰") << QVariant(30.0) << QVariant(qint64(30));
        QTest::newRow("Arabic thousands separator")
            << QStringLiteral("١٬٢٥٠٬٠٠٠") << QVariant(1250000.0) << QVariant(qint64(1250000));
        // Reads as 2.5 but has no whole value, so readTypedWholeNumber refuses it rather than
        // rounding.
        QTest::newRow("Arabic decimal separator") << QStringLiteral("٢٫٥") << QVariant(2.5) << QVariant();
        QTest::newRow("mixed scripts")
            << QStringLiteral("1٬٥00") << QVariant(1500.0) << QVariant(qint64(1500));
        QTest::newRow("blanks around") << QStringLiteral(" ٧٥٠ ") << QVariant(750.0) << QVariant(qint64(750));
        // The formatter's own left-to-right mark has to be skipped, or a shown negative could not
        // be typed back.
        QTest::newRow("a shown negative amount")
            << kMinus + "1,000" << QVariant(-1000.0) << QVariant(qint64(-1000));
        // Blanks are trimmed at the ends only. Inside they make the text unreadable, where
        // parseDigits would drop them.
        QTest::newRow("a blank inside") << "1 500" << QVariant() << QVariant();
        QTest::newRow("currency") << QStringLiteral("٥٠٠ د.ع") << QVariant() << QVariant();
        QTest::newRow("empty") << "" << QVariant() << QVariant();
        QTest::newRow("lone minus") << "-" << QVariant() << QVariant();
        // As a double this is rounded up to 2^63, one past the largest qint64. The whole reading
        // must be exact, so it cannot go through the double.
        QTest::newRow("largest 64-bit") << "9,223,372,036,854,775,807" << QVariant(9223372036854775807.0)
                                        << QVariant(std::numeric_limits<qint64>::max());
    }
    void readTypedNumber()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, number);
        QFETCH(QVariant, whole);
        const std::optional<double> read = velto::readTypedNumber(text);
        QCOMPARE(read.has_value(), number.isValid());
        if (read)
            QCOMPARE(*read, number.toDouble());
        const std::optional<qint64> readWhole = velto::readTypedWholeNumber(text);
        QCOMPARE(readWhole.has_value(), whole.isValid());
        if (readWhole)
            QCOMPARE(*readWhole, whole.toLongLong());
    }

    void parseAmount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("grouped") << "1,500,000" << 1500000.0;
        QTest::newRow("decimals") << "1,234.5" << 1234.5;
        QTest::newRow("blanks around") << " 750 " << 750.0;
        QTest::newRow("a shown negative amount") << kMinus + "1,000" << -1000.0;
        // Unlike parseDigits, nothing is salvaged: one foreign character turns the whole amount
        // into 0.
        QTest::newRow("currency is unreadable") << "1,000 د.ع" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("exponent") << "1e3" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void parseAmount()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(velto::parseAmount(text), value);
    }

    // The plain-decimal test reads exactly the texts its pattern reads.
    void plainDecimalAsItsPattern()
    {
        // The second branch wants a digit after a leading point, so .5 matches and a lone point
        // does not. The $ also matches before one final newline, so "5\n" counts and "5\n\n" does
        // not; the hand-written test has to agree on both.
        const QRegularExpression pattern(QStringLiteral("^-?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
        const QStringList texts{"",    "-",   ".",     "-.",    "0",   "12",    "12.", "12.5", ".5",
                                "-.5", "-0",  "1.2.3", "1e5",   " 1",  "1 ",    "+1",  "--1",  "1-",
                                "١٢",  "5\n", "\n",    "5\n\n", "-5.", "0.000", "a1",  "1a",   "12,5"};
        for (const QString& text : texts)
            QVERIFY2(velto::numbertext::isPlainDecimal(text) == pattern.match(text).hasMatch(),
                     qPrintable(text));
    }

    void shownAmountReadsBack()
    {
        // Whole amounts only, because formatAmount rounds: 2.5 would come back as 3. The negative
        // one also carries the mark through the round trip.
        for (const double amount : {0.0, 7.0, 999.0, 1000.0, 1234567.0, -98765.0})
            QCOMPARE(velto::parseAmount(velto::formatAmount(amount)), amount);
    }
};

QTEST_GUILESS_MAIN(MoneyTest)
#include "MoneyTest.moc"
