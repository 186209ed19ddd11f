// The portal customer's road through the application's own screens on the embedded store: from
// the merchant's login to the customers' sign-in, the sign-up with the code the store sent, the
// portal home, the account sheet with feedback and settings, and logout.
#include "app/account/AccountScreen.h"
#include "app/account/AccountSettingsScreen.h"
#include "app/account/FeedbackSentDialog.h"
#include "app/account/FeedbackSheet.h"
#include "app/account/LoginInfoForm.h"
#include "app/account/OtpCodeInput.h"
#include "app/account/ProfileForm.h"
#include "app/account/SignUpScreen.h"
#include "app/account/SignUpSuccessDialog.h"
#include "app/signin/LoginScreen.h"
#include "app/startup/StartScreens.h"
#include "common/PasswordGate.h"
#include "common/PreferenceKeys.h"
#include "common/views/PasswordConfirmDialog.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/LabelledField.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QAbstractButton>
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
using velto::test::typeText;

namespace {

// National form without the leading zero. The sign-up field gets it as it stands, while the store
// files the sent code under "+964" plus these digits, +9647701234567, and the expected account
// email is derived from it too.
const QString kNational = QStringLiteral("7701234567");

// Lets an entrance finish before a picture; without pictures nothing waits.
void settle(int ms)
{
    // An unset variable counts as empty as well, so a plain run skips every wait here and relies
    // on the QTRY macros alone for its timing.
    if (!qEnvironmentVariableIsEmpty("VELTO_SHOTS"))
        QTest::qWait(ms);
}

// Waits up to ten seconds for a T below the window to exist and be visible, searching again on
// each try because the overlay may be created late. The QTRY macro leaves its function with a bare
// return on failure, which a function returning a pointer can't do, so it sits in a void lambda.
// The failure is recorded there and the pointer is still returned.
template <typename T> T* topOverlay(QWidget& top)
{
    T* found = nullptr;
    [&] { QTRY_VERIFY_WITH_TIMEOUT((found = top.findChild<T*>()) && found->isVisible(), 10000); }();
    return found;
}

} // namespace

class PortalRoadViewsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ui::Theme::installFonts();
        ui::Theme::apply(*qApp);
    }

    // One long journey on one store: each stage needs what the earlier ones left behind, such as
    // the account from the sign-up, the id in the preferences and the changed password. A stage
    // can't be moved or run alone.
    void aCustomerSignsUpUsesTheAccountAndLogsOut()
    {
        test::StoreFixture store;
        // The screens work on the same client, preferences and clock that the test holds, so what
        // they write can be read back through the store below.
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        test::TestWindow w;
        // The frame's start: the merchant's login, as a fresh device after onboarding shows it.
        w.navigator->push(makeStartScreen(StartScreen::Login, fx.context));
        // The cast gives null when another kind of page is on top, so the check that follows must
        // come before any use of the pointer.
        auto* merchantLogin = qobject_cast<LoginScreen*>(w.navigator->top());
        QVERIFY(merchantLogin && merchantLogin->portalLink());
        // The root sign-in has nowhere to go back to.
        QVERIFY(merchantLogin->backArrow()->isHidden());
        settle(400);
        shoot(&w.top, QStringLiteral("portal-merchant-login-link"));

        merchantLogin->portalLink()->click();
        // Both sign-ins are LoginScreen objects, so the object name tells them apart where the
        // cast alone could not.
        QTRY_COMPARE(w.navigator->top()->objectName(), QStringLiteral("CustomerLoginScreen"));
        auto* login = qobject_cast<LoginScreen*>(w.navigator->top());
        QVERIFY(!login->portalLink());
        // The customers' sign-in, pushed over the merchant's, has its way back.
        QTRY_VERIFY(login->backArrow()->isVisible());
        login->backArrow()->click();
        // Compares the page itself, not its name: going back must uncover the same merchant login
        // that was left, not a new one.
        QTRY_COMPARE(w.navigator->top(), merchantLogin);
        merchantLogin->portalLink()->click();
        QTRY_COMPARE(w.navigator->top()->objectName(), QStringLiteral("CustomerLoginScreen"));
        // The second click opened the customers' sign-in anew, so the pointer is fetched again
        // rather than kept from the page that was left by the back arrow.
        login = qobject_cast<LoginScreen*>(w.navigator->top());
        settle(400);
        shoot(&w.top, QStringLiteral("portal-login"));

        login->findChild<QPushButton*>(QStringLiteral("signUpButton"))->click();
        QTRY_COMPARE(w.navigator->top()->objectName(), QStringLiteral("CustomerSignUpScreen"));
        auto* signUp = qobject_cast<SignUpScreen*>(w.navigator->top());
        // No slide between the steps, so the waits on the current page and the pictures don't
        // depend on an animation.
        signUp->flow()->setPageMoveDuration(0);
        typeText(signUp->phoneField()->edit(), kNational);
        typeText(signUp->passwordField()->edit(), QStringLiteral("Secret123"));
        signUp->sendButton()->click();
        // The code exists only once the store has sent it, so the test waits for the entry before
        // reading it. The key is the full number, +9647701234567, though only the national digits
        // were typed.
        QTRY_VERIFY_WITH_TIMEOUT(store.codes.contains(QStringLiteral("+964") + kNational), 10000);
        QTRY_COMPARE(signUp->currentPage(), SignUpStep::Code);
        typeText(signUp->codeInput()->edit(), store.codes.value(QStringLiteral("+964") + kNational));
        shoot(&w.top, QStringLiteral("portal-signup-code"));
        signUp->verifyButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(signUp->currentPage(), SignUpStep::Profile, 10000);
        typeText(signUp->nameField()->edit(), QStringLiteral("زبون جديد"));
        // The second entry of the list. The profile form further down is expected to show it as
        // the city البصرة.
        signUp->governorateBox()->setCurrentIndex(1);
        typeText(signUp->districtField()->edit(), QStringLiteral("العشار"));
        shoot(&w.top, QStringLiteral("portal-signup-profile"));
        signUp->createButton()->click();
        auto* done = topOverlay<SignUpSuccessDialog>(w.top);
        settle(1100);
        shoot(&w.top, QStringLiteral("portal-signup-done"));
        done->continueButton()->click();
        // The start-up's page for a signed-in customer, alone on the stack.
        QTRY_VERIFY_WITH_TIMEOUT(w.navigator->depth() == 1 && w.navigator->top()->objectName() !=
                                                                  QStringLiteral("CustomerSignUpScreen"),
                                 10000);
        // Saved by the sign-up. The id picks out this customer's rows in the feedback and profile
        // queries below.
        const QString id = store.prefs.text(prefkey::CustomerUserID);
        QVERIFY(!id.isEmpty());
        QVERIFY(store.prefs.flag(prefkey::isCustomerLoggedIn));
        settle(300);
        shoot(&w.top, QStringLiteral("portal-home"));

        // The home's settings button opens the customer's account sheet.
        ui::Page* home = w.navigator->top();
        // Looked up by object name and the base button class, so the home page may change the kind
        // of button but not its name.
        auto* accountButton = home->findChild<QAbstractButton*>(QStringLiteral("portalAccountButton"));
        QVERIFY(accountButton);
        accountButton->click();
        auto* account = topOverlay<AccountScreen>(w.top);
        // Waits because the name may arrive after the sheet is already visible. It must be the one
        // typed at sign-up.
        QTRY_COMPARE(account->nameLabel()->text(), QStringLiteral("زبون جديد"));
        // A null entry means the sheet doesn't offer it: a portal customer must not see the
        // permanent deletion of the account.
        QVERIFY(!account->entry(QStringLiteral("حذف الحساب نهائياً")));
        settle(500);
        shoot(&w.top, QStringLiteral("portal-account"));

        // Feedback.
        account->entry(QStringLiteral("الشكوى والاقتراحات"))->click();
        auto* feedback = topOverlay<FeedbackSheet>(w.top);
        typeText(feedback->contentField(), QStringLiteral("شكراً على الخدمة"));
        settle(400);
        shoot(&w.top, QStringLiteral("portal-feedback"));
        feedback->sendButton()->click();
        // The query runs again on each try until the row is there. Exactly one is expected, so a
        // message sent twice fails as well.
        QTRY_COMPARE_WITH_TIMEOUT(
            test::scalar(store.client().database(),
                         QStringLiteral("SELECT COUNT(*) FROM customer_feedback WHERE customer_id = ?"), {id})
                .toInt(),
            1, 10000);
        auto* thanks = topOverlay<FeedbackSentDialog>(w.top);
        // findChild also finds hidden widgets, so the sheet must be gone from the window and not
        // merely hidden.
        QTRY_VERIFY(!w.top.findChild<FeedbackSheet*>());
        settle(900);
        shoot(&w.top, QStringLiteral("portal-feedback-sent"));
        // Takes the first push button found, so a second one added to the dialog could be pressed
        // instead.
        thanks->findChild<QPushButton*>()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.top.findChild<FeedbackSentDialog*>(), 10000);

        // The settings, behind the password.
        account = topOverlay<AccountScreen>(w.top);
        account->entry(QStringLiteral("تغيير معلومات الحساب"))->click();
        auto* gate = topOverlay<PasswordConfirmDialog>(w.top);
        gate->passwordField()->setText(QStringLiteral("Secret123"));
        settle(700);
        shoot(&w.top, QStringLiteral("portal-password-check"));
        gate->checkButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.navigator->top()->objectName(),
                                  QStringLiteral("CustomerPortalSettingsScreen"), 10000);
        auto* settings = qobject_cast<AccountSettingsScreen*>(w.navigator->top());
        settle(400);
        shoot(&w.top, QStringLiteral("portal-settings"));

        settings->toggleSettingsPanel(AccountSettingsScreen::SettingsPanel::LoginInfo);
        auto* loginInfo = topOverlay<LoginInfoForm>(w.top);
        // The sign-up asked for no email, yet the account has one made from the phone number.
        // Waiting for it also means the form has its data before the passwords go in.
        QTRY_COMPARE(loginInfo->state()->email(), test::emailFor(kNational));
        loginInfo->currentField()->edit()->setText(QStringLiteral("Secret123"));
        loginInfo->newField()->edit()->setText(QStringLiteral("Changed-456"));
        loginInfo->confirmField()->edit()->setText(QStringLiteral("Changed-456"));
        settle(400);
        shoot(&w.top, QStringLiteral("portal-login-info"));
        loginInfo->saveButton()->click();
        // The panel closing by itself marks the end of the save, so the password is checked only
        // after it.
        QTRY_COMPARE_WITH_TIMEOUT(settings->openPanel(), AccountSettingsScreen::SettingsPanel::None, 10000);
        QCOMPARE(test::run(verifyUserPassword(fx.context, QStringLiteral("Changed-456"),
                                              IdentityKind::PortalCustomer))
                     .value(),
                 PasswordCheck::Confirmed);

        settle(400);
        settings->toggleSettingsPanel(AccountSettingsScreen::SettingsPanel::Profile);
        auto* profile = topOverlay<ProfileForm>(w.top);
        // The city field may not exist at first, so the null check has to stand before the
        // visibility check.
        QTRY_VERIFY(profile->cityField() && profile->cityField()->isVisible());
        QCOMPARE(profile->cityField()->edit()->text(), QStringLiteral("البصرة"));
        profile->nameField()->edit()->setText(QStringLiteral("زبون معدل"));
        // setText doesn't emit textEdited, which Qt keeps for typing by the user, so the signal is
        // sent by hand to make this count as an edit.
        emit profile->nameField()->edit()->textEdited(QStringLiteral("زبون معدل"));
        profile->genderBox()->setCurrentIndex(1);
        // Likewise, setCurrentIndex doesn't emit activated. Index 1 is the entry stored as أنثى,
        // as the row read below shows.
        emit profile->genderBox()->activated(1);
        settle(400);
        shoot(&w.top, QStringLiteral("portal-profile-form"));
        profile->saveButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(settings->openPanel(), AccountSettingsScreen::SettingsPanel::None, 10000);
        // Reads the row from the store rather than from the form, so the new values must really
        // have been saved.
        const RowMap row = test::must(test::run(store.client()
                                                    .from(QStringLiteral("Customer_full_profile"))
                                                    .select(QStringLiteral("display_name, gender"))
                                                    .eq(QStringLiteral("id"), id)
                                                    .single()),
                                      "profile");
        QCOMPARE(row.text(QStringLiteral("display_name")), QStringLiteral("زبون معدل"));
        QCOMPARE(row.text(QStringLiteral("gender")), QStringLiteral("أنثى"));

        // Back to the account sheet, then out.
        w.navigator->pop();
        // The sheet is expected to be visible again once the settings page is popped, so it is
        // looked up anew.
        account = topOverlay<AccountScreen>(w.top);
        account->entry(QStringLiteral("تسجيل خروج"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.navigator->top()->objectName(), QStringLiteral("CustomerLoginScreen"),
                                  10000);
        // Logout leaves the customers' sign-in alone on the stack, with no signed-in page to go
        // back to and no merchant login below it.
        QCOMPARE(w.navigator->depth(), 1);
        QVERIFY(!store.client().auth().currentUser());
        // Not one key may remain, including the customer id and the logged-in flag checked after
        // the sign-up.
        QCOMPARE(store.prefs.keys(), QStringList());
        settle(400);
        shoot(&w.top, QStringLiteral("portal-logged-out"));
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(PortalRoadViewsTest)
#include "PortalRoadViewsTest.moc"
