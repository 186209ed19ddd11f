/*
 * Types into line edits that have a formatter attached and compares the text and caret that come
 * out. Field joins one edit to a ThousandsSeparatorInputFormatter, and the tests feed it through
 * typeText, single key clicks or a paste. The formatter runs again after each edit, so an expected
 * string follows from the whole sequence of edits and can differ from what formatting the final
 * input once would give. The last test attaches a lambda instead, which takes the value before and
 * after an edit and returns the one to keep.
 */
#include "ui/LineEditFormatter.h"

#include "support/TestWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

using namespace velto;
using namespace velto::ui;

using velto::test::typeText;

namespace {

using Variant = ThousandsSeparatorInputFormatter::Variant;

struct Field
{
    QLineEdit edit;
    explicit Field(Variant variant, const QString& pattern)
    {
        LineEditFormatter::attach(&edit, ThousandsSeparatorInputFormatter(variant, pattern));
        edit.show();
        // The edit has no parent and is a window of its own; it is made active first because the
        // keyboard focus goes to a widget of the active window.
        QApplication::setActiveWindow(&edit);
        edit.setFocus();
    }
};

} // namespace

class LineEditFormatterTest : public QObject
{
    Q_OBJECT
private slots:
    void typedCharByChar_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const int dec = int(Variant::Decimal);
        const int whole = int(Variant::WholeNumber);
        QTest::newRow("decimal groups") << dec << "#,##0.##"
                                        << "1234"
                                        << "1,234";
        // Each key regroups the whole text: a 5 typed after "1,234" makes "1,2345", which becomes
        // "12,345" before the 6 arrives.
        QTest::newRow("decimal millions") << dec << "#,##0.##"
                                          << "1234567"
                                          << "1,234,567";
        // The point alone is dropped by the re-formatting, so the next digit joins the whole part.
        QTest::newRow("decimal point after 12") << dec << "#,##0.##"
                                                << "12."
                                                << "12";
        QTest::newRow("decimal point then digit") << dec << "#,##0.##"
                                                  << "12.5"
                                                  << "125";
        QTest::newRow("decimal refuses a letter") << dec << "#,##0.##"
                                                  << "12a"
                                                  << "12";
        QTest::newRow("decimal refuses a lone minus") << dec << "#,##0.##"
                                                      << "-"
                                                      << "";
        // The + binds tighter than <<, so the typed column is one string, a Latin 5 followed by
        // three Arabic digits. The field shows Latin digits for both kinds.
        QTest::newRow("decimal reads Arabic digits") << dec << "#,##0.##"
                                                     << "5" + QString::fromUtf8("٣٠٠") << "5,300";
        QTest::newRow("whole groups") << whole << "#,##0"
                                      << "12345"
                                      << "12,345";
        QTest::newRow("whole drops letters and signs") << whole << "#,##0"
                                                       << "1-2x3"
                                                       << "123";
        QTest::newRow("whole reads Arabic-Indic digits")
            << whole << "#,##0" << QString::fromUtf8("1٢3٤5") << "12,345";
        QTest::newRow("whole only Eastern Arabic-Indic digits")
            << whole << "#,##0" << QString::fromUtf8("۱۲۳۴") << "1,234";
        // The first 19 digits fit a signed 64-bit integer, whose largest value is
        // 9,223,372,036,854,775,807. The twentieth would exceed it, so that key leaves the text as
        // it was.
        QTest::newRow("whole refuses a 20th digit") << whole << "#,##0"
                                                    << "12345678901234567890"
                                                    << "1,234,567,890,123,456,789";
    }

    void typedCharByChar()
    {
        QFETCH(int, variant);
        QFETCH(QString, pattern);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Field field(Variant(variant), pattern);
        typeText(&field.edit, typed);
        QCOMPARE(field.edit.text(), shown);
        // Every accepted edit leaves the caret at the end.
        QCOMPARE(field.edit.cursorPosition(), int(shown.size()));
    }

    void refusedEditRestoresTextAndCursor()
    {
        Field field(Variant::Decimal, "#,##0.##");
        typeText(&field.edit, "1234");
        QCOMPARE(field.edit.text(), QStringLiteral("1,234"));
        // Put the caret after "1," and type a letter there: refused, the caret stays put.
        field.edit.setCursorPosition(2);
        typeText(&field.edit, "x");
        QCOMPARE(field.edit.text(), QStringLiteral("1,234"));
        QCOMPARE(field.edit.cursorPosition(), 2);
        // A digit in the middle is taken in; the caret then jumps to the end.
        typeText(&field.edit, "9");
        // The 9 goes in at the caret and makes "1,9234"; regrouped, this is "19,234", six
        // characters long.
        QCOMPARE(field.edit.text(), QStringLiteral("19,234"));
        QCOMPARE(field.edit.cursorPosition(), 6);
    }

    void deletingAndPasting()
    {
        Field whole(Variant::WholeNumber, "#,##0");
        typeText(&whole.edit, "1000");
        QCOMPARE(whole.edit.text(), QStringLiteral("1,000"));
        QTest::keyClick(&whole.edit, Qt::Key_Backspace);
        // Backspace takes the last 0 and leaves "1,00", which regroups to "100". Three more empty
        // the field, with no 0 left behind.
        QCOMPARE(whole.edit.text(), QStringLiteral("100"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&whole.edit, Qt::Key_Backspace);
        QCOMPARE(whole.edit.text(), QString());

        Field decimal(Variant::Decimal, "#,##0.##");
        QApplication::clipboard()->setText(QStringLiteral("1234.5"));
        // A paste is one edit, so the point already has its digit behind it and is kept, unlike in
        // the row that types "12.5" key by key.
        QTest::keySequence(&decimal.edit, QKeySequence::Paste);
        QCOMPARE(decimal.edit.text(), QStringLiteral("1,234.5"));
        // Select all and delete: the field empties.
        decimal.edit.selectAll();
        QTest::keyClick(&decimal.edit, Qt::Key_Delete);
        QCOMPARE(decimal.edit.text(), QString());
    }

    void textSetByCodeIsLeftAlone()
    {
        Field field(Variant::WholeNumber, "#,##0");
        // For setText() QLineEdit emits textChanged() but not textEdited(), so a change made by
        // code can be told from one made by the user.
        field.edit.setText(QStringLiteral("1,2345"));
        QCOMPARE(field.edit.text(), QStringLiteral("1,2345"));
        // The next keystroke starts from that text.
        field.edit.end(false);
        typeText(&field.edit, "6");
        // The 6 makes "1,23456", and regrouping then puts right the comma that setText() had left
        // in the wrong place.
        QCOMPARE(field.edit.text(), QStringLiteral("123,456"));
    }

    void anyFormatterFunction()
    {
        QLineEdit edit;
        // At most four characters, as a length-limiting formatter would.
        LineEditFormatter::attach(&edit, [](const TextEditingValue& before, const TextEditingValue& after) {
            // The name fills the four places; the space and each letter after it would make five,
            // so the value from before the edit is returned.
            return after.text.size() > 4 ? before : after;
        });
        edit.show();
        typeText(&edit, QString::fromUtf8("سارة علي"));
        QCOMPARE(edit.text(), QString::fromUtf8("سارة"));
    }
};

QTEST_MAIN(LineEditFormatterTest)
#include "LineEditFormatterTest.moc"
