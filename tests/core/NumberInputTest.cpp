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
    const int caret = int(text.size() / 2);
    return TextEditingValue{text, caret, caret, 0, int(text.size())};
}

} // namespace

class NumberInputTest : public QObject
{
    Q_OBJECT
private slots:
    void edits_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("shown"); // empty with refused = true: the old value stays
        QTest::addColumn<bool>("refused");

        const Variant dec = Variant::Decimal;
        const Variant whole = Variant::WholeNumber;
        const QString decimals = QStringLiteral("#,##0.##");
        const QString plain = QStringLiteral("#,##0");

        QTest::newRow("dec: typing 1234") << dec << decimals << "123"
                                          << "1234"
                                          << "1,234" << false;
        QTest::newRow("dec: fifth digit regroups") << dec << decimals << "1,234"
                                                   << "1,2345"
                                                   << "12,345" << false;
        QTest::newRow("dec: digit typed in the middle") << dec << decimals << "1,234"
                                                        << "1,2934"
                                                        << "12,934" << false;
        QTest::newRow("dec: point after 12 is dropped") << dec << decimals << "12"
                                                        << "12."
                                                        << "12" << false;
        QTest::newRow("dec: pasting 1234.5") << dec << decimals << ""
                                             << "1234.5"
                                             << "1,234.5" << false;
        QTest::newRow("dec: third decimal rounds") << dec << decimals << "1,234.56"
                                                   << "1,234.567"
                                                   << "1,234.57" << false;
        QTest::newRow("dec: negative") << dec << decimals << ""
                                       << "-5"
                                       << "-5" << false;
        QTest::newRow("dec: letter refused") << dec << decimals << "1,234"
                                             << "1,234a"
                                             << "" << true;
        QTest::newRow("dec: lone minus refused") << dec << decimals << ""
                                                 << "-"
                                                 << "" << true;
        QTest::newRow("dec: minus after digits refused") << dec << decimals << "12"
                                                         << "12-"
                                                         << "" << true;
        QTest::newRow("dec: second point refused") << dec << decimals << "1.5"
                                                   << "1.5."
                                                   << "" << true;
        QTest::newRow("dec: blank refused") << dec << decimals << "12"
                                            << "12 "
                                            << "" << true;
        QTest::newRow("dec: exponent refused") << dec << decimals << "1"
                                               << "1e9"
                                               << "" << true;
        QTest::newRow("dec: Arabic-Indic digit refused")
            << dec << decimals << "12" << QStringLiteral("12٣") << "" << true;
        QTest::newRow("dec: beyond exact doubles refused") << dec << decimals << "9,007,199,254,740,992"
                                                           << "90071992547409921"
                                                           << "" << true;
        QTest::newRow("dec: deleting everything") << dec << decimals << "5"
                                                  << ""
                                                  << "" << false;
        QTest::newRow("dec: only separators left") << dec << decimals << ""
                                                   << ","
                                                   << "" << false;

        QTest::newRow("whole: regroups") << whole << plain << "1,234"
                                         << "1,2345"
                                         << "12,345" << false;
        QTest::newRow("whole: non-digits dropped") << whole << plain << "1,234"
                                                   << "1,234.5-"
                                                   << "12,345" << false;
        QTest::newRow("whole: Arabic-Indic digit dropped")
            << whole << plain << "12" << QStringLiteral("12٣") << "12" << false;
        QTest::newRow("whole: only a letter typed") << whole << plain << ""
                                                    << "a"
                                                    << "" << false;
        QTest::newRow("whole: deleting the last digit") << whole << plain << "5"
                                                        << ""
                                                        << "" << false;
        QTest::newRow("whole: 19 digits kept exactly") << whole << plain << "922,337,203,685,477,580"
                                                       << "922,337,203,685,477,5807"
                                                       << "9,223,372,036,854,775,807" << false;
        QTest::newRow("whole: 20th digit refused") << whole << plain << "1,234,567,890,123,456,789"
                                                   << "1,234,567,890,123,456,7890"
                                                   << "" << true;
        QTest::newRow("whole: past 64-bit refused") << whole << plain << "922,337,203,685,477,580"
                                                    << "922,337,203,685,477,5808"
                                                    << "" << true;
    }
    void edits()
    {
        QFETCH(Variant, variant);
        QFETCH(QString, pattern);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, shown);
        QFETCH(bool, refused);

        const ThousandsSeparatorInputFormatter formatter(variant, pattern);
        const TextEditingValue oldValue = typed(before);
        const TextEditingValue newValue = typed(after);
        const TextEditingValue result = formatter.formatEditUpdate(oldValue, newValue);
        if (refused) {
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
        QCOMPARE(result.composingBase, -1);
    }

    void typingOneCharacterAtATime()
    {
        const ThousandsSeparatorInputFormatter formatter;
        TextEditingValue value;
        for (const QChar c : QStringLiteral("1234567")) {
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
        TextEditingValue value = formatter.formatEditUpdate({}, TextEditingValue::caretAtEnd("-100"));
        QCOMPARE(value.text, QStringLiteral("\u200E-100"));
        TextEditingValue next = value;
        next.text += QLatin1Char('0');
        value = formatter.formatEditUpdate(value, next);
        QCOMPARE(value.text, QStringLiteral("\u200E-1,000"));
    }
};

QTEST_GUILESS_MAIN(NumberInputTest)
#include "NumberInputTest.moc"
