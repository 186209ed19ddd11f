/*
 * Drives the login screen, the onboarding pages and the password dialog with simulated key, mouse
 * and clipboard input, then checks what is shown and what reaches the fake services. A test builds
 * its fake context before the TestWindow, so the fakes outlast the window, and hands a new widget
 * to the window's navigator or overlay host. Sign-ins, page turns and layout finish later in the
 * event loop, so results are awaited with QTRY macros or fixed waits before they are compared.
 */
#include "app/signin/LoginScreen.h"
#include "app/startup/OnboardingScreen.h"
#include "common/views/PasswordConfirmDialog.h"
#include "support/FakeContext.h"
#include "support/TestWindow.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace velto;
using namespace velto::app;
using velto::test::shoot;

namespace {

// An arrow key on the onboarding pages and the page the pager settles on.
struct ArrowKey
{
    Qt::LayoutDirection direction;
    // Pages count from 0, and 3 is the last one.
    int from;
    Qt::Key key;
    int to;
};

// True when the whole of `widget` lies inside its window.
bool wholeInWindow(const QWidget* widget)
{
    // The widget's own corner is translated into window coordinates first, because its position is
    // otherwise relative to its parent. The check then needs all four edges inside; touching the
    // border still counts.
    const QRect inWindow(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    return widget->window()->rect().contains(inWindow);
}

} // namespace
// Registers the struct with Qt's meta-type system, through which data columns carry their values.
// It has to stand at global scope, hence after the namespace.
Q_DECLARE_METATYPE(ArrowKey)

class SignInViewsTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests, so that text is measured and drawn with these fonts when
    // positions are compared and pictures taken.
    void initTestCase() { ui::Theme::installFonts(); }

    // A number pasted in any of its forms keeps its digits and reaches the account look-up as
    // the digits the merchant sees.
    void aPastedPhoneSignsIn()
    {
        test::FakeContext f;
        test::TestWindow w;
        auto* login = new LoginScreen(f.context);
        w.navigator->push(login);
        login->phoneField()->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("0770 123 4567"));
        QTest::keySequence(login->phoneField(), QKeySequence::Paste);
        // The two blanks are dropped and the leading 0 stays, which leaves 11 digits.
        QCOMPARE(login->phoneField()->text(), QStringLiteral("07701234567"));
        login->passwordField()->setText(QStringLiteral("secret"));
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        // The click returns before the sign-in is through, so the look-up is awaited. What the
        // sign-in ends with does not matter here.
        QTRY_COMPARE(f.backend.rpcCalls.size(), 1);
        QCOMPARE(f.backend.rpcCalls.first().second.value(QStringLiteral("p_raw")).toString(),
                 QStringLiteral("07701234567"));
    }

    // The messages under the fields go as soon as their field passes, without another press;
    // a field still wrong keeps its message. The card grows with them and stays whole.
    void messagesFollowTheCorrectedFields()
    {
        test::FakeContext f;
        test::TestWindow w;
        auto* login = new LoginScreen(f.context);
        w.navigator->push(login);
        // Pressing with both fields empty brings up both messages, the state the rest of the test
        // starts from.
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QCOMPARE(login->phoneErrorLabel()->text(), QStringLiteral("أدخل رقم الهاتف"));
        QVERIFY(login->passwordErrorLabel()->isVisible());
        // Gives the layout time to grow around the new messages before it is measured.
        QTest::qWait(100);
        auto* scroll = login->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // With both messages shown, the card must still fit without scrolling.
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        QVERIFY(wholeInWindow(login->findChild<QPushButton*>(QStringLiteral("signUpButton"))));
        shoot(&w.top, QStringLiteral("login-messages"));

        login->passwordField()->setFocus();
        QTest::keyClicks(login->passwordField(), QStringLiteral("x"));
        QVERIFY(!login->passwordErrorLabel()->isVisible());
        login->phoneField()->setFocus();
        // Four digits are no longer empty but not yet a number, so the message stays and its text
        // changes from the missing phone to the invalid one.
        QTest::keyClicks(login->phoneField(), QStringLiteral("0770"));
        QVERIFY(login->phoneErrorLabel()->isVisible());
        QCOMPARE(login->phoneErrorLabel()->text(), QStringLiteral("أدخل رقم هاتف عراقي صالح"));
        // Completes 07701234567, and the message goes with the last digit, without another press.
        QTest::keyClicks(login->phoneField(), QStringLiteral("1234567"));
        QVERIFY(!login->phoneErrorLabel()->isVisible());
        // A message that was never shown does not appear while typing.
        login->passwordField()->clear();
        QVERIFY(!login->passwordErrorLabel()->isVisible());
        QTest::qWait(50);
        shoot(&w.top, QStringLiteral("login-corrected"));
    }

    // A row whose start and end pages are equal expects the key to do nothing, which covers both
    // ends: back from 0 stays on 0, forward from 3 stays on 3.
    void arrowKeysTurnTheOnboardingPages_data()
    {
        QTest::addColumn<ArrowKey>("arrow");
        QTest::newRow("right to left: left brings the next page")
            << ArrowKey{Qt::RightToLeft, 0, Qt::Key_Left, 1};
        QTest::newRow("right to left: right goes back") << ArrowKey{Qt::RightToLeft, 2, Qt::Key_Right, 1};
        QTest::newRow("no way back before the first page") << ArrowKey{Qt::RightToLeft, 0, Qt::Key_Right, 0};
        QTest::newRow("no way past the last page") << ArrowKey{Qt::RightToLeft, 3, Qt::Key_Left, 3};
        QTest::newRow("left to right: right brings the next page")
            << ArrowKey{Qt::LeftToRight, 1, Qt::Key_Right, 2};
        QTest::newRow("other keys do nothing") << ArrowKey{Qt::RightToLeft, 1, Qt::Key_Down, 1};
    }
    void arrowKeysTurnTheOnboardingPages()
    {
        QFETCH(ArrowKey, arrow);
        test::FakeContext f;
        test::TestWindow w({.direction = arrow.direction});
        auto* onboarding = new OnboardingScreen(f.context);
        w.navigator->push(onboarding);
        onboarding->goToPage(arrow.from, 0);
        // Waits for the screen to hold the focus, the state in which a real key press would reach
        // it.
        QTRY_VERIFY(onboarding->hasFocus());
        QTest::keyClick(onboarding, arrow.key);
        // A fixed wait, because the rows that expect no turn would pass a retrying check at once,
        // before a wrong turn could show.
        QTest::qWait(400);
        QCOMPARE(onboarding->state()->currentPage(), arrow.to);
        // The position is fractional while a page slides, so equality with a whole number shows
        // that the turn has ended exactly on its page.
        QCOMPARE(onboarding->state()->pagePosition(), qreal(arrow.to));
        QVERIFY(!f.prefs.flag("onboarding_complete")); // the keys never finish the pages
    }

    // The start button keeps 40 pixels under it, so its shadow shows whole.
    void theStartButtonStandsClearOfTheBottom()
    {
        test::FakeContext f;
        test::TestWindow w;
        auto* onboarding = new OnboardingScreen(f.context);
        w.navigator->push(onboarding);
        // Each turn settles before the next key: a loaded machine runs the turn late.
        for (int page = 1; page <= 3; ++page) {
            QTRY_VERIFY(onboarding->hasFocus());
            // Left turns forward in the default window, so three presses lead from page 0 to page
            // 3.
            QTest::keyClick(onboarding, Qt::Key_Left);
            QTRY_COMPARE(onboarding->state()->pagePosition(), qreal(page));
        }
        QTRY_VERIFY(onboarding->startButton()->isVisible());
        const QPushButton* start = onboarding->startButton();
        // QRect::bottom is top plus height minus 1, so 1 is added to get the first free row. In a
        // screen 800 high, a button at 704 with height 56 has its bottom at 759, and 800 - 760 =
        // 40.
        QCOMPARE(onboarding->height() - (start->geometry().bottom() + 1), 40);
        QCOMPARE(start->geometry().left(), 50);
        // QRect::right is one less than left plus width too, hence the same correction for the
        // right margin.
        QCOMPARE(onboarding->width() - (start->geometry().right() + 1), 50);
        QTest::qWait(600);
        shoot(&w.top, QStringLiteral("onboarding-last"));
    }

    // A refused sign-in answers with the one dialog; a sign-in refused for a while (the account
    // waits after wrong passwords, or the server's limit) says so in its words.
    void aRefusedSignInSaysWhy_data()
    {
        // The error's code is what varies; its message is "refused" in all rows, so the text shown
        // has to be chosen by the code.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        const QString wrong =
            QStringLiteral("تأكد من اسم المستحدم و كلمة المرور اذا كنت متأكد من البيانات ولا يمكنك "
                           "تسجيل الدخول تواصل مع المبرمج!");
        const QString wait = QStringLiteral("محاولات كثيرة، حاول مرة أخرى بعد قليل");
        QTest::newRow("a wrong password") << "invalid_credentials" << wrong;
        QTest::newRow("an account that waits") << "too_many_attempts" << wait;
        QTest::newRow("the server's limit") << "rate_limited" << wait;
    }
    void aRefusedSignInSaysWhy()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        test::FakeContext f;
        f.backend.procedures.insert("get_email_by_phone", [](const QVariantMap&) -> Result<QVariant> {
            // Answers with an e-mail whatever the number, so that the sign-in gets past the
            // look-up and meets the refusal set below.
            return QVariant(QStringLiteral("9647701234567@velto.app"));
        });
        f.backend.m_auth.signInRefusal = Error{code, QStringLiteral("refused"), QStringLiteral("auth")};
        test::TestWindow w;
        auto* login = new LoginScreen(f.context);
        w.navigator->push(login);
        login->phoneField()->setText(QStringLiteral("07701234567"));
        login->passwordField()->setText(QStringLiteral("secret"));
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QLabel* shown = nullptr;
        // Searches again on each try, since the dialog appears after the sign-in has ended. The
        // assignment inside the condition keeps the found label for the comparison; the extra
        // parentheses mark it as intended.
        QTRY_VERIFY((shown = w.top.findChild<QLabel*>(QStringLiteral("loginErrorText"))));
        QCOMPARE(shown->text(), text);
    }

    // The support chat takes the setting in whichever form it is written.
    void forgottenPasswordOpensTheSupportChat_data()
    {
        // The rows write one number in four ways, and all must lead to the same link.
        QTest::addColumn<QString>("setting");
        QTest::newRow("international") << "9647701234567";
        QTest::newRow("stored") << "+9647701234567";
        QTest::newRow("display") << "0770 123 4567";
        QTest::newRow("00964") << "00964 770 123 4567";
    }
    void forgottenPasswordOpensTheSupportChat()
    {
        QFETCH(QString, setting);
        test::FakeContext f;
        f.context.settings.supportWhatsAppNumber = setting;
        // The host ends in a slash, and the expected path has a single one before the number, so
        // the two must join without doubling it.
        f.context.settings.whatsAppHost = QStringLiteral("https://wa.example/");
        test::TestWindow w;
        auto* dialog =
            new PasswordConfirmDialog(f.context, [] {}, {"أدخل كلمة مرور حسابك لتعديل بيانات الحساب", true});
        ui::OverlayHost::of(w.navigator)->showDialog(dialog);
        QTest::mouseClick(dialog->forgotButton(), Qt::LeftButton);
        // The fake records links in place of opening them; one click must give one link.
        QCOMPARE(f.links.opened.size(), 1);
        const QUrl link = f.links.opened.first();
        QCOMPARE(link.host(), QStringLiteral("wa.example"));
        // The path takes international digits without a plus: 0770 123 4567 loses its 0 and blanks
        // and gains 964.
        QCOMPARE(link.path(), QStringLiteral("/9647701234567"));
    }
};

// Creates a full QApplication, which widgets and the clipboard need.
QTEST_MAIN(SignInViewsTest)
#include "SignInViewsTest.moc"
