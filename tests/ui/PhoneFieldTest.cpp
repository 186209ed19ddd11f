/*
 * Sends real key and paste events to a phone field and compares its text and caret, then checks
 * where its prefix is placed and how a number is laid out inside right-to-left text. Each row of
 * typedAndPasted_data is one edit that typedAndPasted replays on a new field, so no row depends on
 * another. The bidirectional test measures drawn positions, because the order of characters in a
 * string does not tell where they appear.
 */
#include "ui/PhoneField.h"

#include "support/TestWindow.h"
#include "ui/LabelledField.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextLayout>

using namespace velto;
using namespace velto::ui;

namespace {

// One edit of a phone field: the text before it, what is typed or pasted at the caret (the end
// unless `caret` says otherwise), and what the field shows afterwards.
struct PhoneEdit
{
    // Passed to makePhoneField. The rows that leave it at 0 expect a leading 0 or 964 to stay; the
    // rows with 10 expect the bare national number.
    int maxLength = 0;
    QString before;
    QString input;
    bool paste = true;
    QString shown;
    int caret = -1;
    int caretAfter = -1; // -1: at the end
};

} // namespace
// The macro specialises a Qt template, so it has to stand at global scope, after the struct is
// complete.
Q_DECLARE_METATYPE(PhoneEdit)

class PhoneFieldTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Theme::installFonts(); }

    void typedAndPasted_data()
    {
        QTest::addColumn<PhoneEdit>("edit");
        const QString national = QStringLiteral("7701234567");
        QTest::newRow("login: display form with blanks")
            << PhoneEdit{.input = "0770 123 4567", .shown = "07701234567"};
        QTest::newRow("login: stored form") << PhoneEdit{.input = "+9647701234567", .shown = "9647701234567"};
        QTest::newRow("login: brackets and dashes")
            << PhoneEdit{.input = "(0770) 123-4567", .shown = "07701234567"};
        QTest::newRow("login: letters typed are dropped")
            << PhoneEdit{.input = "7a7+", .paste = false, .shown = "77"};
        // Eleven digits go in. Cutting at ten first would leave 0770123456 and lose the final 7,
        // so the leading 0 has to go before the limit applies.
        QTest::newRow("sign-up: display form keeps the national number")
            << PhoneEdit{.maxLength = 10, .input = "0770 123 4567", .shown = national};
        // Thirteen digits go in; a plain cut at ten would show 9647701234.
        QTest::newRow("sign-up: stored form keeps the national number")
            << PhoneEdit{.maxLength = 10, .input = "+9647701234567", .shown = national};
        QTest::newRow("sign-up: national number with blanks")
            << PhoneEdit{.maxLength = 10, .input = "770 123 4567", .shown = national};
        // The display form typed key by key: its 0 goes, so the ten national digits fit.
        QTest::newRow("sign-up: a typed leading zero is dropped")
            << PhoneEdit{.maxLength = 10, .input = "07801234567", .paste = false, .shown = "7801234567"};
        QTest::newRow("sign-up: a zero alone leaves the field empty")
            << PhoneEdit{.maxLength = 10, .input = "0", .paste = false, .shown = ""};
        // caretAfter is given because the default would expect the caret at the end, position 3,
        // while the dropped zero must leave it at 0.
        QTest::newRow("sign-up: a zero typed in front of the number is dropped")
            << PhoneEdit{.maxLength = 10,
                         .before = "780",
                         .input = "0",
                         .paste = false,
                         .shown = "780",
                         .caret = 0,
                         .caretAfter = 0};
        QTest::newRow("sign-up: a zero inside the number stays")
            << PhoneEdit{.maxLength = 10, .before = "78", .input = "0", .paste = false, .shown = "780"};
        QTest::newRow("login: a typed leading zero stays")
            << PhoneEdit{.input = "07801234567", .paste = false, .shown = "07801234567"};
        QTest::newRow("sign-up: no mobile number is cut at ten")
            << PhoneEdit{.maxLength = 10, .input = "12345678901234", .shown = "1234567890"};
        QTest::newRow("sign-up: pasted into a full field stays at ten")
            << PhoneEdit{.maxLength = 10, .before = national, .input = "99", .shown = national};
        QTest::newRow("paste without digits changes nothing")
            << PhoneEdit{.maxLength = 10, .before = "770", .input = "abc", .shown = "770"};
        // The caret splits 77|01 and only 2 and 3 survive from the four pasted characters, so it
        // ends at 2 + 2 = 4, not at 6.
        QTest::newRow("paste in the middle keeps the caret after it")
            << PhoneEdit{.before = "7701", .input = " 2-3", .shown = "772301", .caret = 2, .caretAfter = 4};
    }
    void typedAndPasted()
    {
        QFETCH(PhoneEdit, edit);
        LabelledField field(QStringLiteral("رقم الهاتف"), QString());
        makePhoneField(&field, edit.maxLength);
        QLineEdit* line = field.edit();
        field.show();
        // A widget gets keyboard focus only in the active window, so the field is shown and
        // activated before setFocus.
        QApplication::setActiveWindow(&field);
        line->setFocus();
        line->setText(edit.before);
        // Must follow setText, which moves the caret to the end.
        line->setCursorPosition(edit.caret < 0 ? int(edit.before.size()) : edit.caret);
        if (edit.paste) {
            QApplication::clipboard()->setText(edit.input);
            QTest::keySequence(line, QKeySequence::Paste);
        } else {
            // Sends one key event per character, so the field handles each intermediate text,
            // unlike a paste, which arrives whole.
            QTest::keyClicks(line, edit.input);
        }
        QCOMPARE(line->text(), edit.shown);
        QCOMPARE(line->cursorPosition(), edit.caretAfter < 0 ? int(edit.shown.size()) : edit.caretAfter);
    }

    // The prefix stands in front of the number, as the number is read, also in a right-to-left
    // window, and it reads "+964".
    void prefixStandsBeforeTheNumber()
    {
        test::TestWindow w({.size = {600, 300}});
        auto* field = new LabelledField(QStringLiteral("رقم الهاتف"), QString(), w.navigator);
        makePhoneField(field);
        field->setGeometry(20, 20, 400, 100);
        field->show();
        // Lets the event loop run the pending layout; the geometries read below depend on it.
        QTest::qWait(20);
        auto* prefix = field->findChild<QLabel*>(QStringLiteral("phonePrefix"));
        QVERIFY(prefix);
        // U+200E is an invisible left-to-right mark, removed so that only the visible characters
        // are compared.
        QCOMPARE(prefix->text().remove(QChar(0x200E)), QStringLiteral("+964"));
        QVERIFY(prefix->geometry().right() < field->edit()->geometry().left());
        QCOMPARE(field->edit()->layoutDirection(), Qt::LeftToRight);
        // The label above the field stays on the page's side.
        QVERIFY(field->caption()->geometry().right() > field->width() / 2);
    }

    // Inside right-to-left text the plus stays on the left of the digits: "+9647701234567", not
    // "9647701234567+".
    void plusStaysInFrontInRightToLeftText_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("phone");
        QTest::newRow("the prefix alone") << QString() << "+964";
        QTest::newRow("the code page's heading") << "أدخل رمز التحقق المرسل إلى "
                                                 << "+9647701234567";
    }
    void plusStaysInFrontInRightToLeftText()
    {
        QFETCH(QString, before);
        QFETCH(QString, phone);
        const QString text = before + leftToRightPhone(phone);
        QTextLayout layout(text, Theme::font(16));
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Only one line is created, so the width must hold the whole text; wrapped characters
        // would have no position to measure.
        line.setLineWidth(2000);
        layout.endLayout();
        // Searched for rather than taken from the length of before, so invisible marks ahead of
        // the plus do not shift the indexes. For "+964" the last digit is then at plus + 3.
        const int plus = int(text.indexOf(QLatin1Char('+')));
        const int firstDigit = plus + 1;
        const int lastDigit = plus + int(phone.size()) - 1;
        // Left edges of the characters: the plus, then the digits in their order, left to right.
        const auto leftOf = [&line](int index) {
            // A character's left edge is at its own index in left-to-right text but at the next
            // index in right-to-left text; the smaller x is right for both.
            return std::min(line.cursorToX(index), line.cursorToX(index + 1));
        };
        QVERIFY2(leftOf(plus) < leftOf(firstDigit), qPrintable(text));
        QVERIFY(leftOf(firstDigit) < leftOf(lastDigit));
    }
};

QTEST_MAIN(PhoneFieldTest)
#include "PhoneFieldTest.moc"
