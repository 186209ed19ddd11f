/*
 * Drives the account screens and dialogs as a user would, by typing and clicking in a test window
 * over fake services. Pages go through the window's navigator, while sheets and dialogs are looked
 * up below its top widget, so a test follows a flow by checking both. Opening, closing and loading
 * finish later on the event loop; the QTRY macros wait for them, and a plain comparison right
 * after a click checks what must hold at once. Screenshots are taken along the way, after short
 * waits that let the widgets settle.
 */
#include "app/account/AccountDeletionDialogs.h"
#include "app/account/AccountRoutes.h"
#include "app/account/AccountScreen.h"
#include "app/account/AccountSettingsScreen.h"
#include "app/account/DelegateLoginDialog.h"
#include "app/account/DeletionPhraseDialog.h"
#include "app/account/DeletionReasonDialog.h"
#include "app/account/DeletionWarningDialog.h"
#include "app/account/FeedbackSentDialog.h"
#include "app/account/FeedbackSheet.h"
#include "app/account/LoginInfoForm.h"
#include "app/account/OtpCodeInput.h"
#include "app/account/ProfileForm.h"
#include "app/account/SignUpScreen.h"
#include "common/OtpClient.h"
#include "common/views/PasswordConfirmDialog.h"
#include "common/views/PasswordRulesChecklist.h"
#include "common/views/SignUpStepIndicator.h"
#include "delegates/DelegateInstallmentsScreen.h"
#include "delegates/DelegateLogoutDialog.h"
#include "support/FakeContext.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace velto;
using namespace velto::app;
using velto::test::shoot;
using Panel = AccountSettingsScreen::SettingsPanel;

using velto::test::typeText;

namespace {} // namespace

namespace {

// A signed-in merchant's account sheet over the home page.
struct SignedInSheet
{
    // Declared before the window, so it is destroyed after it and the widgets can use the context
    // until they are gone.
    test::FakeContext fx;
    test::TestWindow w{{.homePage = true}};
    AccountScreen* screen = nullptr;

    // Looks the screen up straight after opening, without waiting. A failed lookup leaves a null
    // pointer, which the first test using this struct checks for.
    SignedInSheet()
    {
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        openAccountSheet(w.home, fx.context);
        screen = w.top.findChild<AccountScreen*>();
    }
};

} // namespace

class AccountViewsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests. The routes set here stay in place for the whole run, so the
    // flows that leave the account area land on empty pages, recognised by their object names
    // "login" and "shell".
    void initTestCase()
    {
        ui::Theme::apply(*qApp);
        setAccountRoutes(AccountRoutes{[](AppContext&) {
                                           auto* page = new ui::Page;
                                           page->setObjectName(QStringLiteral("login"));
                                           return page;
                                       },
                                       [](AppContext&) {
                                           auto* page = new ui::Page;
                                           page->setObjectName(QStringLiteral("shell"));
                                           return page;
                                       },
                                       {}});
    }

    // The chips read the text as typed: three blanks and five characters meet the length chip
    // while the rule still refuses the password.
    void checklistFollowsTheField()
    {
        // Both fields are declared before the checklist, so they outlive it.
        QLineEdit first;
        QLineEdit second;
        PasswordRulesChecklist checklist(&first);
        typeText(&first, QStringLiteral("   Abc12"));
        // "   Abc12" is eight characters as typed but five once trimmed, which is why the chips
        // are all met while validateNewPassword still reports a fault.
        QCOMPARE(checklist.state(), (PasswordRulesState{true, true, true}));
        QVERIFY(validateNewPassword(first.text()).has_value());
        checklist.setField(&second);
        // The new field is empty, so moving to it must reset the chips at once, without waiting
        // for a key press.
        QCOMPARE(checklist.state(), PasswordRulesState{});
        first.setText(QStringLiteral("changed1")); // no longer followed
        QCOMPARE(checklist.state(), PasswordRulesState{});
        // Four Arabic letters: too short and without a digit, yet they satisfy the letter rule,
        // which is the third value and the third chip.
        typeText(&second, QStringLiteral("كلمة"));
        QCOMPARE(checklist.state(), (PasswordRulesState{false, false, true}));
        QVERIFY(checklist.chips().at(2)->isMet());
    }

    void stepIndicatorEases()
    {
        SignUpStepIndicator dots;
        QCOMPARE(dots.dotWidth(0), 18.0);
        dots.setPosition(1);
        // The width moves gradually to 18, so the test polls for it. By then the dot that was
        // active must have shrunk back to 8.
        QTRY_COMPARE(dots.dotWidth(1), 18.0);
        QCOMPARE(dots.dotWidth(0), 8.0);
    }

    // Walks the sign-up from the empty form to the shell in one go, since a step can be reached
    // only by completing the one before.
    void signUpWizardWalksThroughItsPages()
    {
        test::FakeContext fx;
        test::TestWindow w({.homePage = true});
        auto* screen = new SignUpScreen(fx.context);
        w.navigator->push(screen);
        QTest::qWait(50);
        shoot(&w.top, QStringLiteral("signup-1-empty"));

        // Sending with empty fields must mark both at the same time, so the merchant doesn't
        // discover the faults one by one.
        screen->sendButton()->click();
        QCOMPARE(screen->phoneField()->error(), QStringLiteral("الرقم يجب أن يكون 10 خانات"));
        QCOMPARE(screen->passwordField()->error(), QStringLiteral("يجب أن تكون 8 أحرف على الأقل"));

        // Typed through key events, so the field's handling of input takes part, as it would for a
        // real user.
        typeText(screen->phoneField()->edit(), QStringLiteral("07701234567"));
        QCOMPARE(screen->phoneField()->edit()->text(),
                 QStringLiteral("7701234567")); // the leading 0 gives way
        screen->phoneField()->edit()->clear();
        typeText(screen->phoneField()->edit(), QStringLiteral("7701234567"));
        typeText(screen->passwordField()->edit(), QStringLiteral("Secret123"));
        QTest::qWait(50);
        shoot(&w.top, QStringLiteral("signup-1-filled"));
        screen->sendButton()->click();
        QTRY_COMPARE(screen->currentPage(), SignUpStep::Code);
        // Read as soon as the page appears, before the first tick. A wait placed above this line
        // would let the count drop below 60.
        QCOMPARE(screen->countdownLabel()->text(), QStringLiteral("إعادة الإرسال خلال 60 ث"));
        QVERIFY(!screen->resendButton()->isEnabled());
        // An incomplete code, entered just for the picture that follows.
        screen->codeInput()->edit()->setText(QStringLiteral("123"));
        QTest::qWait(500);
        shoot(&w.top, QStringLiteral("signup-2-code"));
        screen->codeInput()->edit()->setText(QStringLiteral("123456"));
        screen->verifyButton()->click();
        // The page changes after the code has been checked asynchronously, hence the polling.
        QTRY_COMPARE(screen->currentPage(), SignUpStep::Profile);
        QTest::qWait(500);
        shoot(&w.top, QStringLiteral("signup-3-profile"));

        typeText(screen->nameField()->edit(), QStringLiteral("علي حسن"));
        screen->governorateBox()->setCurrentIndex(8);
        typeText(screen->districtField()->edit(), QStringLiteral("الحلة"));
        screen->createButton()->click();
        QTRY_VERIFY(w.top.findChild<SignUpSuccessDialog*>());
        QTest::qWait(1100);
        shoot(&w.top, QStringLiteral("signup-4-success"));
        w.top.findChild<SignUpSuccessDialog*>()->continueButton()->click();
        QTRY_COMPARE(w.navigator->top()->objectName(), QStringLiteral("shell"));
        // The shell replaces the whole stack, so going back can't return to the sign-up pages or
        // the earlier home page.
        QCOMPARE(w.navigator->depth(), 1);
        QVERIFY(fx.prefs.flag(prefkey::isLoggedIn));
    }

    void accountSheetShowsTheProfileAndLogsOut()
    {
        SignedInSheet sheet;
        // References to the members of the local sheet, bound in declaration order; the sheet
        // itself has to stay alive for the whole test.
        auto& [fx, w, screen] = sheet;
        QVERIFY(screen);
        QTRY_COMPARE(screen->nameLabel()->text(), QStringLiteral("تاجر"));
        QCOMPARE(screen->phoneLabel()->text(), QStringLiteral("07701234567"));
        QTest::qWait(400);
        shoot(&w.top, QStringLiteral("account-sheet"));
        // The gaps around logout are the screen's own, with nothing added by the layout.
        const auto gap = [screen](const QString& above, const QString& below) {
            // QRect::bottom() is the last row inside the rectangle, so one is subtracted. An entry
            // at top 0 with height 50 has bottom 49, and a next entry at top 80 gives 80 - 49 - 1
            // = 30.
            return screen->entry(below)->geometry().top() - screen->entry(above)->geometry().bottom() - 1;
        };
        QCOMPARE(gap(QStringLiteral("عن التطبيق"), QStringLiteral("تسجيل خروج")), 30);
        QCOMPARE(gap(QStringLiteral("تسجيل خروج"), QStringLiteral("حذف الحساب نهائياً")), 40);

        screen->entry(QStringLiteral("تسجيل خروج"))->click();
        QTRY_COMPARE(w.navigator->top()->objectName(), QStringLiteral("login"));
        QCOMPARE(w.navigator->depth(), 1);
        QVERIFY(fx.prefs.keys().isEmpty());
        QVERIFY(!fx.backend.m_auth.currentUser());
        // The sheet goes away on the event loop after the login page is shown, so its removal is
        // polled for.
        QTRY_VERIFY(!w.top.findChild<AccountScreen*>());
    }

    void protectedEntriesWaitForThePassword()
    {
        SignedInSheet sheet;
        auto& [fx, w, screen] = sheet;
        screen->entry(QStringLiteral("تغيير معلومات الحساب"))->click();
        // Accepts either the named dialog or a line edit as proof that a password is being asked
        // for.
        QTRY_VERIFY(w.top.findChild<QWidget*>(QStringLiteral("PasswordConfirmDialog")) ||
                    w.top.findChildren<QLineEdit*>().size() > 0);
        QCOMPARE(w.navigator->depth(), 1); // nothing opened yet
    }

    // The account management opens from the account sheet, and its back arrow returns there.
    void backFromAccountManagementReturnsToTheSheet()
    {
        SignedInSheet sheet;
        auto& [fx, w, screen] = sheet;
        screen->entry(QStringLiteral("تغيير معلومات الحساب"))->click();
        PasswordConfirmDialog* gate = nullptr;
        // The assignment inside the condition is intended, hence the second pair of parentheses.
        // The macro evaluates it again on each poll until the dialog exists.
        QTRY_VERIFY((gate = w.top.findChild<PasswordConfirmDialog*>()));
        QTest::qWait(700);
        typeText(gate->passwordField(), QStringLiteral("Secret123"));
        gate->checkButton()->click();
        QTRY_COMPARE(w.navigator->top()->objectName(), QStringLiteral("AccountSettingsScreen"));
        // The sheet has been destroyed here, so the screen reference bound above must not be used
        // from this point on.
        QTRY_VERIFY(!w.top.findChild<AccountScreen*>());
        QTest::qWait(300);
        shoot(&w.top, QStringLiteral("account-management"));

        w.navigator->top()->findChild<QToolButton*>(QStringLiteral("backButton"))->click();
        QTRY_COMPARE(w.navigator->top(), w.home);
        // A newly created sheet, since the first one was confirmed gone before the back arrow was
        // clicked.
        QTRY_VERIFY(w.top.findChild<AccountScreen*>());
        QTRY_COMPARE(w.host->modalCount(), 1); // the sheet, once the closing layers have gone
    }

    // Until the delegate's window has its rows, it still lets the delegate leave the device.
    void delegateWindowLogsOut()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        (void)fx.prefs.setBool(prefkey::isDelegate, true);
        test::TestWindow w;
        // The factory returns a more general pointer, so the cast also verifies that the page
        // built is the delegate's own window.
        auto* window = qobject_cast<delegates::DelegateInstallmentsScreen*>(makeDelegateWindow(fx.context));
        QVERIFY(window);
        w.navigator->push(window);
        window->logoutButton()->click();
        delegates::DelegateLogoutDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = w.top.findChild<delegates::DelegateLogoutDialog*>()));
        QTest::qWait(800);
        shoot(&w.top, QStringLiteral("delegate-logout"));
        // "إغلاق" changes nothing.
        dialog->closeButton()->click();
        // Waits until the first dialog has closed before checking that the delegate flag and the
        // window are as they were.
        QTRY_COMPARE(w.host->modalCount(), 0);
        QVERIFY(fx.prefs.flag(prefkey::isDelegate));
        QCOMPARE(w.navigator->top(), window);

        window->logoutButton()->click();
        // The pointer is fetched anew because the earlier dialog was closed and this tap opens
        // another one.
        QTRY_VERIFY((dialog = w.top.findChild<delegates::DelegateLogoutDialog*>()));
        dialog->logoutButton()->click();
        QTRY_COMPARE(w.navigator->top()->objectName(), QStringLiteral("login"));
        QCOMPARE(w.navigator->depth(), 1);
        // Leaving as a delegate empties the whole store, including the merchant's identity saved
        // at the start.
        QVERIFY(fx.prefs.keys().isEmpty());
    }

    void settingsPanelOpensAndClosesOnTheBarrier()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        test::TestWindow w({.homePage = true});
        auto* screen = new AccountSettingsScreen(fx.context);
        w.navigator->push(screen);
        screen->entry(Panel::LoginInfo)->click();
        QCOMPARE(screen->openPanel(), Panel::LoginInfo);
        // The panel exists at once, but its form loads asynchronously; the picture should show the
        // loaded values.
        QTRY_VERIFY(screen->panel()->findChild<LoginInfoForm*>()->state()->loading() == false);
        QTest::qWait(350);
        shoot(&w.top, QStringLiteral("settings-login-panel"));
        // The panel takes 70% of the screen's height, so 560 of 800 pixels. One pixel of
        // difference is allowed for rounding.
        QVERIFY(qAbs(screen->panel()->height() - screen->height() * 0.7) <= 1);
        // A tap on the dimmed area closes the panel once the fade has run.
        const QPoint above(screen->width() / 2, 20);
        QWidget* barrier = screen->childAt(above);
        QVERIFY(barrier);
        // mouseClick expects a position local to the widget clicked, so the point is mapped from
        // the screen to the barrier.
        QTest::mouseClick(barrier, Qt::LeftButton, {}, barrier->mapFrom(screen, above));
        // Still open immediately after the click: the state changes when the fade ends, which the
        // next line waits for.
        QCOMPARE(screen->openPanel(), Panel::LoginInfo);
        QTRY_COMPARE(screen->openPanel(), Panel::None);
        QTRY_VERIFY(!screen->panel());
        // Each opening loads afresh.
        const qsizetype reads = fx.backend.queriesOn(QStringLiteral("users_full_profile")).size();
        screen->entry(Panel::Profile)->click();
        // Compared with the count taken before this opening, so reads made earlier by the login
        // panel can't satisfy the check.
        QTRY_VERIFY(fx.backend.queriesOn(QStringLiteral("users_full_profile")).size() > reads);
        QTRY_VERIFY(!screen->panel()->findChild<ProfileForm*>()->state()->loading());
        QTest::qWait(350);
        shoot(&w.top, QStringLiteral("settings-profile-panel"));
    }

    // Both fields must keep the text exactly as typed, including an Arabic user name, with none of
    // the rewriting that the sign-up's phone field does.
    void delegateLoginSheetSignsInAsTyped()
    {
        test::FakeContext fx;
        test::TestWindow w({.homePage = true});
        DelegateLoginDialog::open(w.home, fx.context);
        QTRY_VERIFY(w.top.findChild<DelegateLoginDialog*>());
        auto* sheet = w.top.findChild<DelegateLoginDialog*>();
        typeText(sheet->usernameField()->edit(), QStringLiteral("مندوب"));
        typeText(sheet->passwordField()->edit(), QStringLiteral("Secret123"));
        QCOMPARE(sheet->usernameField()->edit()->text(), QStringLiteral("مندوب"));
        QCOMPARE(sheet->passwordField()->edit()->text(), QStringLiteral("Secret123"));
        QTest::qWait(400);
        shoot(&w.top, QStringLiteral("delegate-login"));
    }

    // Reason, the warning's wait, the biometric check and the phrase, then the procedure.
    void deletionChainRunsThroughItsDialogs()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        // The fake answers this procedure with a success map, which lets the chain reach its final
        // notice.
        fx.backend.procedures.insert(QStringLiteral("delete_user_account"),
                                     [](const QVariantMap&) -> Result<QVariant> {
                                         return QVariant(QVariantMap{{"success", true}});
                                     });
        test::TestWindow w({.homePage = true});
        // Two layers with separate meanings: the outer one is filled when the chain has ended, the
        // inner one when it ended with a notice. An ended chain without a notice would therefore
        // still be told apart from one that is running.
        std::optional<std::optional<Notice>> outcome;
        // Captures nothing and takes what it needs as parameters, because a coroutine lambda's
        // captures live in the closure and not in the coroutine frame. The references point to
        // locals that last until the test ends.
        auto chain = [](QWidget* anchor, AppContext& context,
                        std::optional<std::optional<Notice>>& into) -> QCoro::Task<> {
            into = co_await runAccountDeletion(anchor, context);
        };
        // Runs up to the first wait for the user and then returns, so the test can go on to click.
        // The rest proceeds while the QTRY macros turn the event loop.
        auto running = chain(w.home, fx.context, outcome);

        QTRY_VERIFY(w.top.findChild<DeletionReasonDialog*>());
        auto* reason = w.top.findChild<DeletionReasonDialog*>();
        reason->reasonField()->setPlainText(QStringLiteral("  لا أحتاجه  "));
        QTest::qWait(500);
        shoot(&w.top, QStringLiteral("deletion-reason"));
        reason->nextButton()->click();

        QTRY_VERIFY(w.top.findChild<DeletionWarningDialog*>());
        auto* warning = w.top.findChild<DeletionWarningDialog*>();
        // The button's text is compared right after the countdown starts, before a tick can change
        // the 10.
        QTRY_VERIFY(warning->countdown()->running());
        QVERIFY(!warning->continueButton()->isEnabled());
        QCOMPARE(warning->continueButton()->text(), QStringLiteral("انتظر 10 ثانية"));
        QTest::qWait(600);
        shoot(&w.top, QStringLiteral("deletion-warning"));
        // Speeds up the ticks. At one per second, ten of them would outlast the five seconds that
        // QTRY_VERIFY waits by default.
        warning->countdown()->setTickInterval(10);
        QTRY_VERIFY(warning->continueButton()->isEnabled());
        QCOMPARE(warning->continueButton()->text(), QStringLiteral("متابعة الحذف النهائي"));
        warning->continueButton()->click();

        QTRY_VERIFY(w.top.findChild<DeletionPhraseDialog*>());
        // The biometric check was asked for exactly once before the phrase dialog appeared.
        QCOMPARE(fx.biometrics.reasons.size(), 1);
        auto* phrase = w.top.findChild<DeletionPhraseDialog*>();
        // The first two words of the three-word phrase, so a partial match must not be enough.
        typeText(phrase->phraseField(), QStringLiteral("اريد حذف"));
        QTest::qWait(500);
        shoot(&w.top, QStringLiteral("deletion-phrase"));
        phrase->deleteButton()->click();
        QVERIFY(fx.backend.rpcCalls.isEmpty()); // a wrong phrase sends nothing
        // Replaces the partial text with the full phrase. The blanks around it are tolerated.
        phrase->phraseField()->setText(QStringLiteral(" اريد حذف حسابي "));
        phrase->deleteButton()->click();

        QTRY_VERIFY(outcome.has_value());
        QVERIFY(outcome->has_value());
        QCOMPARE((*outcome)->text(), QStringLiteral("تم حذف حسابك نهائياً. شكراً لاستخدامك تطبيقنا."));
        // Recorded calls pair the procedure with its arguments. The reason was typed with blanks
        // around it and must be sent trimmed.
        QCOMPARE(fx.backend.rpcCalls.first().second.value(QStringLiteral("p_reason")).toString(),
                 QStringLiteral("لا أحتاجه"));
        // A completed deletion also clears the device, so the deleted account leaves no identity
        // behind.
        QVERIFY(fx.prefs.keys().isEmpty());
    }

    void feedbackSheetListsTheStatuses()
    {
        test::FakeContext fx;
        const QString id = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        // A reference to the fake's own table, so the entry sent further down shows up as
        // rows.last(). The three rows cover the values of isgood: null is pending, true accepted
        // and false rejected.
        RowList& rows = fx.backend.tables[QStringLiteral("User_feedback")];
        rows << RowMap{{"user_id", id},
                       {"type", "شكوى"},
                       {"content", "بطء"},
                       {"created_at", "3"},
                       {"isgood", QVariant()}}
             << RowMap{{"user_id", id},
                       {"type", "مقترح"},
                       {"content", "تقرير"},
                       {"created_at", "2"},
                       {"isgood", true}}
             << RowMap{{"user_id", id},
                       {"type", "شكوى"},
                       {"content", "خطأ"},
                       {"created_at", "1"},
                       {"isgood", false}};
        test::TestWindow w({.homePage = true});
        FeedbackSheet::open(w.home, fx.context);
        auto* sheet = w.top.findChild<FeedbackSheet*>();
        QTRY_COMPARE(sheet->cards().size(), 3);
        QStringList statuses;
        for (QWidget* child : sheet->findChildren<FeedbackEntryCard*>())
            statuses << static_cast<FeedbackEntryCard*>(child)->statusText();
        // Follows the rows from created_at "3" down to "1", so the newest entry comes first.
        QCOMPARE(statuses, (QStringList{"قيد الانتظار ⏳", "تم القبول ✅", "تم الرفض ❌"}));
        QTest::qWait(300);
        shoot(&w.top, QStringLiteral("feedback-sheet"));

        // Picks the kind that is stored as "مقترح", which the check on the new row relies on.
        sheet->kindButton(FeedbackKind::Suggestion)->click();
        // Typed as a merchant types it: Arabic runs from the right, like the placeholder did.
        sheet->contentField()->setFocus();
        // Sends one key event per character with the character as its text, because Arabic letters
        // have no key code of the kind QTest's ASCII helpers use.
        for (const QChar ch : QStringLiteral("  فكرة  "))
            QTest::sendKeyEvent(QTest::Click, sheet->contentField(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
        shoot(&w.top, QStringLiteral("feedback-typed"));
        sheet->sendButton()->click();
        QTRY_VERIFY(w.top.findChild<FeedbackSentDialog*>());
        QCOMPARE(rows.last().text(QStringLiteral("type")), QStringLiteral("مقترح"));
        // The blanks typed around the word are removed before the row is stored.
        QCOMPARE(rows.last().text(QStringLiteral("content")), QStringLiteral("فكرة"));
        QTRY_VERIFY(!w.top.findChild<FeedbackSheet*>());
    }
};

// Widgets need a full QApplication, so this file can't use the guiless main of the state and form
// tests.
QTEST_MAIN(AccountViewsTest)
#include "AccountViewsTest.moc"
