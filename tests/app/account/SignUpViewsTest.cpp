/*
 * Drives the sign-up screen with typed keys, pastes and clicks, and reads back the flow's page
 * position, the widgets' geometry and the messages under the fields. Each case builds its own
 * widgets, while the theme and the clipboard belong to the whole process. Moving values are polled
 * while the event loop runs, so a check of a half-way value has to stand before the check of the
 * end value.
 */
#include "app/account/OtpCodeInput.h"
#include "app/account/SignUpScreen.h"
#include "support/FakeContext.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using namespace velto;
using namespace velto::app;
using velto::test::shoot;

using velto::test::typeText;

namespace {

// The holders of the three pages, in the steps' order.
QList<QScrollArea*> pageHolders(SignUpScreen* screen)
{
    // Only direct children count, so a scroll area inside a page is not taken for a page. The
    // order is that of the child list, which raise() or lower() on a page would change.
    return screen->findChild<QWidget*>(QStringLiteral("signUpPages"))
        ->findChildren<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

class SignUpViewsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::Theme::apply(*qApp); }

    // The first page slides out towards the right while the code page comes in from the left, as
    // the pages of a right-to-left book turn; the heading names the number with its plus in front.
    void theCodePageSlidesIn()
    {
        test::FakeContext f;
        test::TestWindow w({.homePage = true});
        auto* screen = new SignUpScreen(f.context);
        w.navigator->push(screen);
        // The number pasted as stored keeps its national digits behind the fixed prefix.
        screen->phoneField()->edit()->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("+9647701234567"));
        QTest::keySequence(screen->phoneField()->edit(), QKeySequence::Paste);
        // "+9647701234567" loses "+964" and leaves the ten digits 7701234567.
        QCOMPARE(screen->flow()->phoneText(), QStringLiteral("7701234567"));
        typeText(screen->passwordField()->edit(), QStringLiteral("Secret123"));
        screen->sendButton()->click();
        QTRY_COMPARE(screen->flow()->page(), SignUpStep::Code);
        const QList<QScrollArea*> pages = pageHolders(screen);
        QCOMPARE(pages.size(), 3);
        // Both pages are visible only during the move, so the checks below need a position caught
        // between its ends.
        QTRY_VERIFY(screen->flow()->pagePosition() > 0.2 && screen->flow()->pagePosition() < 0.8);
        QVERIFY(pages[0]->isVisible() && pages[1]->isVisible() && !pages[2]->isVisible());
        QVERIFY(pages[0]->x() > 0);
        // QRect::right() is left + width - 1, hence the + 1. A page 400 wide at x = -300 has
        // right() 99, and its neighbour must begin at 100: no gap and no overlap.
        QCOMPARE(pages[1]->geometry().right() + 1, pages[0]->x());
        QVERIFY(screen->sendButton()->isBusy());
        shoot(&w.top, QStringLiteral("signup-sliding"));

        QTRY_COMPARE(screen->flow()->pagePosition(), 1.0);
        QVERIFY(!pages[0]->isVisible());
        QCOMPARE(pages[1]->x(), 0);
        QTRY_VERIFY(!screen->sendButton()->isBusy());
        QVERIFY(screen->codeInput()->edit()->hasFocus());
        bool found = false;
        for (QLabel* label : screen->findChildren<QLabel*>()) {
            if (label->text().startsWith(QStringLiteral("أدخل رمز التحقق المرسل إلى "))) {
                // text() returns a copy, so the label keeps its text. Left-to-right marks are
                // invisible and are taken out, which leaves the comparison to the readable
                // characters.
                QCOMPARE(label->text().remove(QChar(0x200E)),
                         QStringLiteral("أدخل رمز التحقق المرسل إلى +9647701234567"));
                found = true;
            }
        }
        // Without this flag a screen with no such label would pass, as the loop would compare
        // nothing.
        QVERIFY(found);
        QTest::qWait(50);
        shoot(&w.top, QStringLiteral("signup-code-page"));
    }

    // A filled cell grows into place; the cells filled before it stay as they are.
    void aFilledCellScalesIn()
    {
        OtpCodeInput code;
        code.show();
        // A widget gets keyboard focus only in the active window, so this comes before setFocus().
        QApplication::setActiveWindow(&code);
        code.edit()->setFocus();
        QTest::keyClicks(code.edit(), QStringLiteral("1"));
        QVERIFY(code.cellScale(0) < 0.5);
        // The lower bound shows that the cell passes through sizes in between and does not jump
        // from nothing to full.
        QTRY_VERIFY(code.cellScale(0) > 0.1 && code.cellScale(0) < 0.95);
        // The 400 ms limit also bounds how long the growth may last; the default wait would let a
        // much slower one pass.
        QTRY_COMPARE_WITH_TIMEOUT(code.cellScale(0), 1.0, 400);
        QTest::keyClicks(code.edit(), QStringLiteral("2"));
        QCOMPARE(code.cellScale(0), 1.0);
        QVERIFY(code.cellScale(1) < 0.5);
        QCOMPARE(code.cellScale(2), 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(code.cellScale(1), 1.0, 400);
        // A pasted rest of the code grows in together.
        QApplication::clipboard()->setText(QStringLiteral("3456"));
        QTest::keySequence(code.edit(), QKeySequence::Paste);
        QCOMPARE(code.cellScale(1), 1.0);
        // Two digits are already in, so "3456" fills the cells 2 to 5.
        for (int i = 2; i < 6; ++i)
            QVERIFY(code.cellScale(i) < 0.5);
    }

    // The messages under the fields go once their field passes; Enter in the name moves on.
    void correctedFieldsLoseTheirMessages()
    {
        test::FakeContext f;
        test::TestWindow w({.homePage = true});
        auto* screen = new SignUpScreen(f.context);
        w.navigator->push(screen);
        screen->flow()->setPageMoveDuration(0);
        screen->sendButton()->click();
        QCOMPARE(screen->phoneField()->error(), QStringLiteral("الرقم يجب أن يكون 10 خانات"));
        // Ten digits satisfy the length rule, so the message changes to the one about the first
        // digit.
        typeText(screen->phoneField()->edit(), QStringLiteral("8701234567"));
        QCOMPARE(screen->phoneField()->error(), QStringLiteral("يجب أن يبدأ بـ 7"));
        screen->phoneField()->edit()->clear();
        typeText(screen->phoneField()->edit(), QStringLiteral("7701234567"));
        QCOMPARE(screen->phoneField()->error(), QString());
        // Correcting the number clears only its own message; the password's stays until that field
        // passes.
        QVERIFY(!screen->passwordField()->error().isEmpty());
        typeText(screen->passwordField()->edit(), QStringLiteral("Secret123"));
        QCOMPARE(screen->passwordField()->error(), QString());

        // Going straight to the profile step leaves out the code page and its answer.
        screen->flow()->goToSignUpStep(SignUpStep::Profile);
        QTRY_VERIFY(screen->createButton()->isVisible());
        screen->createButton()->click();
        QCOMPARE(screen->nameField()->error(), QStringLiteral("اكتب اسمك الكامل"));
        typeText(screen->nameField()->edit(), QStringLiteral("علي"));
        QCOMPARE(screen->nameField()->error(), QString());
        QTest::keyClick(screen->nameField()->edit(), Qt::Key_Return);
        QVERIFY(screen->governorateBox()->hasFocus());
        // The cast gives both returns the type QLabel*; a bare nullptr would leave the lambda
        // without a single return type.
        auto* governorateError = [&] {
            for (QLabel* label : screen->findChildren<QLabel*>())
                if (label->text() == QStringLiteral("اختر محافظتك"))
                    return label;
            return static_cast<QLabel*>(nullptr);
        }();
        QVERIFY(governorateError && governorateError->isVisible());
        // Index 0 is already a valid choice. The label found above is read again afterwards, so
        // its message has to be hidden and the label not deleted.
        screen->governorateBox()->setCurrentIndex(0);
        QVERIFY(!governorateError->isVisible());
        QVERIFY(!screen->districtField()->error().isEmpty());
        typeText(screen->districtField()->edit(), QStringLiteral("الكرادة"));
        QCOMPARE(screen->districtField()->error(), QString());
    }
};

QTEST_MAIN(SignUpViewsTest)
#include "SignUpViewsTest.moc"
