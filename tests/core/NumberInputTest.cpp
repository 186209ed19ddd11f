/*
 * Feeds single edits to ThousandsSeparatorInputFormatter and checks the field value it returns. An
 * edit ends in one of three ways: refused, where the old value comes back untouched; emptied,
 * where the new value passes through as it is; or accepted, where the number is written anew with
 * the caret at its end. The Decimal variant refuses a text that does not read as a number, while
 * WholeNumber drops whatever is not a digit and refuses only what overflows. The last two tests
 * feed each result into the next edit, as a field does.
 */
#include "core/NumberInput.h"

#include <QTest>

using namespace velto;

using Variant = ThousandsSeparatorInputFormatter::Variant;
Q_DECLARE_METATYPE(Variant)

namespace {

// A field value as the user left it: caret somewhere in the middle and a composing range, so a
// refused edit can be told from one that was re-formatted.
TextEditingValue typed(const QString& text)
{
    // For "1,234" the caret is 2 and the composing range 0 to 5. A re-formatted value has its
    // caret at 5 and no composing range, so the two cannot be confused.
    const int caret = int(text.size() / 2);
    return TextEditingValue{text, caret, caret, 0, int(text.size())};
}

} // namespace

// One edit of the field: the text before and after the key press, and what the field then shows.
struct Edit
{
    // Member order matters: the designated initialisers below must follow it, and edits() unpacks
    // the struct by position. A member left out of a row is an empty text or false.
    Variant variant;
    QString pattern;
    QString before;
    QString after;
    QString shown; // empty with refused = true: the old value stays
    bool refused = false;
};
// Needed for addColumn and QFETCH, which carry an Edit through Qt's meta-type system.
Q_DECLARE_METATYPE(Edit)

class NumberInputTest : public QObject
{
    Q_OBJECT
private slots:
    void edits_data()
    {
        QTest::addColumn<Edit>("edit");

        const Variant dec = Variant::Decimal;
        const Variant whole = Variant::WholeNumber;
        const QString decimals = QStringLiteral("#,##0.##");
        const QString plain = QStringLiteral("#,##0");

        QTest::newRow("dec: typing 1234")
            << Edit{.variant = dec, .pattern = decimals, .before = "123", .after = "1234", .shown = "1,234"};
        // Old separators carry no meaning: 1,2345 is read as 12345 and grouped afresh.
        QTest::newRow("dec: fifth digit regroups") << Edit{
            .variant = dec, .pattern = decimals, .before = "1,234", .after = "1,2345", .shown = "12,345"};
        QTest::newRow("dec: digit typed in the middle") << Edit{
            .variant = dec, .pattern = decimals, .before = "1,234", .after = "1,2934", .shown = "12,934"};
        // 12. reads as the number 12, and the pattern writes no point without decimals after it.
        QTest::newRow("dec: point after 12 is dropped")
            << Edit{.variant = dec, .pattern = decimals, .before = "12", .after = "12.", .shown = "12"};
        QTest::newRow("dec: pasting 1234.5")
            << Edit{.variant = dec, .pattern = decimals, .after = "1234.5", .shown = "1,234.5"};
        // Extra decimals are rounded by the pattern, not refused: 1234.567 becomes 1,234.57.
        QTest::newRow("dec: third decimal rounds") << Edit{.variant = dec,
                                                           .pattern = decimals,
                                                           .before = "1,234.56",
                                                           .after = "1,234.567",
                                                           .shown = "1,234.57"};
        QTest::newRow("dec: negative")
            << Edit{.variant = dec, .pattern = decimals, .after = "-5", .shown = "-5"};
        QTest::newRow("dec: letter refused") << Edit{
            .variant = dec, .pattern = decimals, .before = "1,234", .after = "1,234a", .refused = true};
        // A minus alone holds no number, so the field stays as it was, here empty.
        QTest::newRow("dec: lone minus refused")
            << Edit{.variant = dec, .pattern = decimals, .after = "-", .refused = true};
        QTest::newRow("dec: minus after digits refused")
            << Edit{.variant = dec, .pattern = decimals, .before = "12", .after = "12-", .refused = true};
        QTest::newRow("dec: second point refused")
            << Edit{.variant = dec, .pattern = decimals, .before = "1.5", .after = "1.5.", .refused = true};
        QTest::newRow("dec: blank refused")
            << Edit{.variant = dec, .pattern = decimals, .before = "12", .after = "12 ", .refused = true};
        QTest::newRow("dec: exponent refused")
            << Edit{.variant = dec, .pattern = decimals, .before = "1", .after = "1e9", .refused = true};
        QTest::newRow("dec: Arabic-Indic digit read") << Edit{.variant = dec,
                                                              .pattern = decimals,
                                                              .before = "12",
                                                              .after = QStringLiteral("12٣"),
                                                              .shown = "123"};
        // Arabic separators are understood on the way in, but the result is written with Latin
        // digits and separators.
        QTest::newRow("dec: Arabic separators read") << Edit{.variant = dec,
                                                             .pattern = decimals,
                                                             .before = QStringLiteral("١٬٢٣٤"),
                                                             .after = QStringLiteral("١٬٢٣٤٫٥"),
                                                             .shown = "1,234.5"};
        QTest::newRow("dec: another script's digit refused") << Edit{.variant = dec,
                                                                     .pattern = decimals,
                                                                     .before = "12",
                                                                     .after = QStringLiteral("12३"),
                                                                     .refused = true};
        // Up to 2^53, which is 9,007,199,254,740,992, a double holds each whole number exactly.
        // One more digit gives 90,071,992,547,409,921, which a double cannot hold, so the last
        // digit would change under the user's hands.
        QTest::newRow("dec: beyond exact doubles refused") << Edit{.variant = dec,
                                                                   .pattern = decimals,
                                                                   .before = "9,007,199,254,740,992",
                                                                   .after = "90071992547409921",
                                                                   .refused = true};
        // With neither shown nor refused set, the row expects an empty field and the new value
        // passed through unchanged.
        QTest::newRow("dec: deleting everything") << Edit{.variant = dec, .pattern = decimals, .before = "5"};
        // Not a deletion, as the new text is not empty, but without its separators nothing is left
        // to format.
        QTest::newRow("dec: only separators left") << Edit{.variant = dec, .pattern = decimals, .after = ","};

        QTest::newRow("whole: regroups") << Edit{
            .variant = whole, .pattern = plain, .before = "1,234", .after = "1,2345", .shown = "12,345"};
        // The point is dropped like any other non-digit, not read as a decimal one, so 1,234.5-
        // becomes 12,345 and not 1,234.
        QTest::newRow("whole: non-digits dropped") << Edit{
            .variant = whole, .pattern = plain, .before = "1,234", .after = "1,234.5-", .shown = "12,345"};
        QTest::newRow("whole: Arabic-Indic digit read") << Edit{.variant = whole,
                                                                .pattern = plain,
                                                                .before = "1,2",
                                                                .after = QStringLiteral("1,2٣۴"),
                                                                .shown = "1,234"};
        // Decimal would refuse this letter; here it is dropped, and no digits remain to show.
        QTest::newRow("whole: only a letter typed") << Edit{.variant = whole, .pattern = plain, .after = "a"};
        QTest::newRow("whole: deleting the last digit")
            << Edit{.variant = whole, .pattern = plain, .before = "5"};
        // The result is the largest qint64. It is past 2^53, so this variant cannot compute
        // through a double.
        QTest::newRow("whole: 19 digits kept exactly") << Edit{.variant = whole,
                                                               .pattern = plain,
                                                               .before = "922,337,203,685,477,580",
                                                               .after = "922,337,203,685,477,5807",
                                                               .shown = "9,223,372,036,854,775,807"};
        QTest::newRow("whole: 20th digit refused") << Edit{.variant = whole,
                                                           .pattern = plain,
                                                           .before = "1,234,567,890,123,456,789",
                                                           .after = "1,234,567,890,123,456,7890",
                                                           .refused = true};
        // Same old text as in the 19-digit row, but an 8 in place of the 7 makes the number one
        // too large.
        QTest::newRow("whole: past 64-bit refused") << Edit{.variant = whole,
                                                            .pattern = plain,
                                                            .before = "922,337,203,685,477,580",
                                                            .after = "922,337,203,685,477,5808",
                                                            .refused = true};
    }
    void edits()
    {
        QFETCH(Edit, edit);
        const auto& [variant, pattern, before, after, shown, refused] = edit;

        const ThousandsSeparatorInputFormatter formatter(variant, pattern);
        const TextEditingValue oldValue = typed(before);
        const TextEditingValue newValue = typed(after);
        const TextEditingValue result = formatter.formatEditUpdate(oldValue, newValue);
        if (refused) {
            // Compares the whole value, so caret and composing range must also be those from
            // before the edit.
            QCOMPARE(result, oldValue);
            return;
        }
        QCOMPARE(result.text, shown);
        if (after.isEmpty()) {
            // A deletion keeps the field's own value.
            QCOMPARE(result, newValue);
            return;
        }
        QCOMPARE(result, TextEditingValue::caretAtEnd(shown));
        // States that no composing range is left, independently of what caretAtEnd sets.
        QCOMPARE(result.composingBase, -1);
    }

    void typingOneCharacterAtATime()
    {
        const ThousandsSeparatorInputFormatter formatter;
        TextEditingValue value;
        for (const QChar c : QStringLiteral("1234567")) {
            // Only the text grows, and it starts from the formatted result: after 1,234 the next
            // edit arrives as 1,2345.
            TextEditingValue next = value;
            next.text += c;
            value = formatter.formatEditUpdate(value, next);
        }
        QCOMPARE(value.text, QStringLiteral("1,234,567"));
        QCOMPARE(value.selectionBase, int(value.text.size()));
    }

    void markedNegativeCanBeEditedFurther()
    {
        // With the "ar" minus mark the formatter's own output must stay editable.
        const ThousandsSeparatorInputFormatter formatter(Variant::Decimal, QStringLiteral("#,##0"), true);
        // An unmarked minus goes in and a marked one comes out, which makes the next edit start
        // from the formatter's own output.
        TextEditingValue value = formatter.formatEditUpdate({}, TextEditingValue::caretAtEnd("-100"));
        QCOMPARE(value.text, QStringLiteral("\u200E-100"));
        TextEditingValue next = value;
        next.text += QLatin1Char('0');
        // The text now reads as mark, minus, 1000. Were the mark taken for a foreign character,
        // the edit would be refused and the field stuck at -100.
        value = formatter.formatEditUpdate(value, next);
        QCOMPARE(value.text, QStringLiteral("\u200E-1,000"));
    }
};

QTEST_GUILESS_MAIN(NumberInputTest)
#include "NumberInputTest.moc"
