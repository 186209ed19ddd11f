// The account flows against the embedded data backend on a temporary file: row security, the
// one-time-code function, password changes and the deletion procedure as the application meets
// them.
#include "app/account/AccountDeletionFlow.h"
#include "app/account/DelegateLoginState.h"
#include "app/account/FeedbackState.h"
#include "app/account/LoginInfoFormState.h"
#include "app/account/ProfileFormState.h"
#include "app/account/SignUpState.h"
#include "common/OtpClient.h"
#include "common/PasswordGate.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::app;

namespace {

// Runs the wizard to its last page for `national`, with the code the store delivered.
std::unique_ptr<SignUpState> wizardAtLastPage(test::StoreFixture& store, test::FakeContext& fx,
                                              const QString& national, const QString& password)
{
    // The wizard gets a code client over the store's own client, so the code it requests is one
    // the store issued and recorded.
    auto flow = std::make_unique<SignUpState>(fx.context, std::make_unique<OtpClient>(store.client()));
    flow->setPhoneText(national);
    flow->setPasswordText(password);
    test::run(flow->requestCode());
    // On failure QTRY_COMPARE executes a bare `return`, which can't compile in a function that
    // returns a pointer. The lambda gives it a void function to leave, so a failure ends only the
    // lambda and the lines below still run.
    [&] { QTRY_COMPARE(flow->page(), SignUpStep::Code); }();
    // Codes are filed under the full international number, while the wizard takes the national
    // part: 7701234567 is looked up as +9647701234567.
    flow->setCodeText(store.codes.value(QStringLiteral("+964") + national));
    test::run(flow->confirmOtpCode());
    // Gender is left unset, which the profile check in the first case depends on.
    flow->setFullName(QStringLiteral("تاجر جديد"));
    flow->setGovernorate(QStringLiteral("بغداد"));
    flow->setDistrict(QStringLiteral("المنصور"));
    return flow;
}

// A merchant made through the wizard, signed in, identity stored.
QString merchant(test::StoreFixture& store, test::FakeContext& fx, const QString& national,
                 const QString& password)
{
    // The order matters: `createAccount` makes the account, then the automatic sign-in opens its
    // session and stores the identity that is returned.
    auto flow = wizardAtLastPage(store, fx, national, password);
    test::run(flow->createAccount());
    test::run(flow->autoLoginAfterSignUp(test::emailFor(national), password));
    // Read from the store's preferences, which see what the flow wrote because `fx` must have been
    // built over the same object.
    return store.prefs.text(prefkey::UserID);
}

} // namespace

// Each case opens its own store and wraps its client, preferences and clock in a context. The
// flows act through the context while the checks read the store directly, so both sides see the
// same data.
class AccountEmbeddedTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wizardCreatesAndSignsInTheMerchant()
    {
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        // The blanks around the password are deliberate. The sign-in and the password check
        // further down use "Secret123", so both secrets must have been saved trimmed.
        auto flow = wizardAtLastPage(store, fx, QStringLiteral("7701234567"), QStringLiteral(" Secret123 "));
        QCOMPARE(flow->page(), SignUpStep::Profile);
        QSignalSpy created(flow.get(), &SignUpState::accountCreated);
        QSignalSpy signedIn(flow.get(), &SignUpState::signedIn);
        // Creating the account and signing in are separate steps with separate signals; the caller
        // has to start the second one.
        test::run(flow->createAccount());
        QCOMPARE(created.size(), 1);
        test::run(flow->autoLoginAfterSignUp(test::emailFor(QStringLiteral("7701234567")),
                                             QStringLiteral("Secret123")));
        QCOMPARE(signedIn.size(), 1);
        const QString id = store.prefs.text(prefkey::UserID);
        QVERIFY(!id.isEmpty());
        // The identity kept on the device and the user of the open session must be the same
        // account, or later queries filtered by the stored id would miss the merchant's rows.
        QCOMPARE(store.client().auth().currentUser()->id, id);

        // Read through the merchant's own session, so this also shows that row security lets
        // merchants see their own profile.
        auto profile = test::run(store.client()
                                     .from(QStringLiteral("users_full_profile"))
                                     .select(QStringLiteral("phone, gender, city"))
                                     .eq(QStringLiteral("id"), id)
                                     .single());
        QVERIFY(profile.ok());
        QCOMPARE(profile->text(QStringLiteral("phone")), QStringLiteral("+9647701234567"));
        // A gender that was never chosen is stored as null, not as empty text.
        QVERIFY(profile->value(QStringLiteral("gender")).isNull());
        // `single()` fails unless exactly one row matches, so this proves that the account came
        // with one settings row and no duplicate.
        auto settings = test::run(store.client()
                                      .from(QStringLiteral("user_settings"))
                                      .select()
                                      .eq(QStringLiteral("user_id"), id)
                                      .single());
        QVERIFY(settings.ok());
        QCOMPARE(settings->value(QStringLiteral("no_zero_amount")), QVariant(false));
        // The gate accepts the trimmed password.
        QCOMPARE(
            *test::run(verifyUserPassword(fx.context, QStringLiteral("Secret123"), IdentityKind::Merchant)),
            PasswordCheck::Confirmed);
    }

    void wrongCodeKeepsTheCodePage()
    {
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        SignUpState flow(fx.context, std::make_unique<OtpClient>(store.client()));
        flow.setPhoneText(QStringLiteral("7701234567"));
        flow.setPasswordText(QStringLiteral("Secret123"));
        test::run(flow.requestCode());
        QTRY_COMPARE(flow.page(), SignUpStep::Code);
        const QString right = store.codes.value(QStringLiteral("+9647701234567"));
        // Picks a code that is certain to be wrong: normally 000000, but 111111 if the store
        // happened to issue 000000. A fixed guess could match by chance.
        flow.setCodeText(right == QLatin1String("000000") ? QStringLiteral("111111")
                                                          : QStringLiteral("000000"));
        const auto notices = test::noticesOf(&flow);
        // A refused code leaves the wizard where it is, so the merchant can type another without
        // entering the phone and password again.
        test::run(flow.confirmOtpCode());
        QCOMPARE(flow.page(), SignUpStep::Code);
        QCOMPARE(notices->value(0), QStringLiteral("رمز التحقق غير صحيح أو منتهي"));
    }

    // An auth account left without its rows (a failed insert) is completed by the next attempt.
    void retryCompletesAnAccountLeftWithoutRows()
    {
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        const QString email = test::emailFor(QStringLiteral("7701234567"));
        // Signing up takes proof that the phone was verified, so the case obtains one directly,
        // without going through the wizard.
        const QString proof = test::provePhone(store.client(), QStringLiteral("7701234567"));
        // Creates the sign-in account alone, without profile or settings rows: the state an
        // interrupted registration leaves behind.
        auto user = test::run(store.client().auth().signUp(email, QStringLiteral("Secret123"), proof));
        QVERIFY(user.ok());
        (void)test::run(store.client().auth().signOut());
        (void)store.prefs.clear();

        // The session was closed and the preferences emptied above, so the wizard starts as on a
        // fresh device, with the same number and password.
        auto flow = wizardAtLastPage(store, fx, QStringLiteral("7701234567"), QStringLiteral("Secret123"));
        QSignalSpy created(flow.get(), &SignUpState::accountCreated);
        test::run(flow->createAccount());
        // The email is already taken at this point, yet the merchant sees an ordinary successful
        // registration.
        QCOMPARE(created.size(), 1);
        // Both lookups use the id of the first sign-up, so they pass only if the missing rows were
        // attached to that account and not to a new one.
        auto profile = test::run(store.client()
                                     .from(QStringLiteral("users_full_profile"))
                                     .select(QStringLiteral("id"))
                                     .eq(QStringLiteral("id"), user->id)
                                     .maybeSingle());
        // `maybeSingle()` succeeds without a row too, so the result has to be checked for a value
        // as well as for success.
        QVERIFY(profile.ok() && profile->has_value());
        auto settings = test::run(store.client()
                                      .from(QStringLiteral("user_settings"))
                                      .select(QStringLiteral("id"))
                                      .eq(QStringLiteral("user_id"), user->id)
                                      .maybeSingle());
        QVERIFY(settings.ok() && settings->has_value());
    }

    // The password lives in two places, the record that `verifyUserPassword` checks and the
    // sign-in account. A change that reached only one would leave the merchant with two different
    // passwords.
    void passwordChangeMovesBothSecrets()
    {
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        merchant(store, fx, QStringLiteral("7701234567"), QStringLiteral("Secret123"));
        LoginInfoFormState form(fx.context);
        // Loads the current email into the form first, since it is used below to sign in again.
        test::run(form.loadLoginEmail());
        QCOMPARE(form.email(), test::emailFor(QStringLiteral("7701234567")));
        form.setCurrentPassword(QStringLiteral("Secret123"));
        form.setNewPassword(QStringLiteral("Another99"));
        form.setConfirmPassword(QStringLiteral("Another99"));
        QVERIFY(test::run(form.saveLoginInfo()));
        QCOMPARE(
            *test::run(verifyUserPassword(fx.context, QStringLiteral("Another99"), IdentityKind::Merchant)),
            PasswordCheck::Confirmed);
        // The old password must stop working, not merely be joined by the new one.
        QCOMPARE(
            *test::run(verifyUserPassword(fx.context, QStringLiteral("Secret123"), IdentityKind::Merchant)),
            PasswordCheck::Wrong);
        (void)test::run(store.client().auth().signOut());
        // The session was closed just before, so this sign-in rests on the new password alone and
        // covers the second of the two places.
        QVERIFY(test::run(store.client().auth().signInWithPassword(form.email(), QStringLiteral("Another99")))
                    .ok());
    }

    void delegateSignInStaysWithTheMerchantsOwnDelegates()
    {
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        // Merchant B with an active delegate "omar", then merchant A with "ali" and a switched-off "sami".
        const QString b = merchant(store, fx, QStringLiteral("7801234567"), QStringLiteral("Secret123"));
        // The insert goes through the client's current session, so each delegate is added while
        // its owner is signed in. The password column holds a digest, not the typed text.
        const auto addDelegate = [&store](const QString& owner, const QString& name, bool active) {
            RowMap row{{QStringLiteral("user_id"), owner},
                       {QStringLiteral("username"), name},
                       {QStringLiteral("password"), passwordDigest(QStringLiteral("pass1234"))},
                       {QStringLiteral("isactive"), active}};
            auto inserted = test::run(store.client()
                                          .from(QStringLiteral("delegates"))
                                          .insert(row)
                                          .select(QStringLiteral("id"))
                                          .execute());
            // The error is read only on failure, because the message argument may be evaluated
            // even when the check passes.
            QVERIFY2(inserted.ok(), qPrintable(inserted.ok() ? QString() : inserted.error().toString()));
        };
        addDelegate(b, QStringLiteral("omar"), true);
        (void)test::run(store.client().auth().signOut());
        (void)store.prefs.clear();
        // B's session and stored identity were cleared above; from here on the device belongs to
        // A, which decides whose delegates can sign in.
        const QString a = merchant(store, fx, QStringLiteral("7701234567"), QStringLiteral("Secret123"));
        addDelegate(a, QStringLiteral("ali"), true);
        addDelegate(a, QStringLiteral("sami"), false);

        DelegateLoginState signIn(fx.context);
        using O = DelegateLoginState::Outcome;
        // The name and password are right, but omar belongs to B, so on A's device he is refused.
        QCOMPARE(test::run(signIn.signInDelegate(QStringLiteral("omar"), QStringLiteral("pass1234"))),
                 O::Refused);
        // Sami is A's own delegate with the right password; being switched off is enough for the
        // same refusal.
        QCOMPARE(test::run(signIn.signInDelegate(QStringLiteral("sami"), QStringLiteral("pass1234"))),
                 O::Refused);
        // Checked before the successful attempt, as a refusal must not leave the device marked as
        // a delegate's.
        QVERIFY(!store.prefs.contains(prefkey::isDelegate));
        // Blanks around the typed name are ignored, so " ali " finds the row saved as "ali".
        QCOMPARE(test::run(signIn.signInDelegate(QStringLiteral(" ali "), QStringLiteral("pass1234"))),
                 O::SignedIn);
        // The stored user id remains the merchant's and the delegate's id is kept under its own
        // key, so the delegate works on the merchant's data.
        QCOMPARE(store.prefs.text(prefkey::UserID), a);
        QVERIFY(!store.prefs.text(prefkey::DelegateID).isEmpty());
        QVERIFY(store.prefs.flag(prefkey::isDelegate));
    }

    void deletionClearsTheDeviceOnlyOnSuccess()
    {
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        const QString id = merchant(store, fx, QStringLiteral("7701234567"), QStringLiteral("Secret123"));
        AccountDeletionFlow flow(fx.context);
        flow.setReason(QStringLiteral("  لم أعد بحاجة  "));
        // Here the backend's own procedure runs, not a canned reply, so the flow and the procedure
        // have to agree on parameters and result.
        QVERIFY(test::run(flow.deleteMerchantAccount()));
        QVERIFY(store.prefs.keys().isEmpty());
        QVERIFY(!store.client().auth().currentUser());
        // An empty session alone could mean a plain sign-out. The refused sign-in with the correct
        // password shows that the account itself is gone.
        QVERIFY(!test::run(store.client().auth().signInWithPassword(
                               test::emailFor(QStringLiteral("7701234567")), QStringLiteral("Secret123")))
                     .ok());
        Q_UNUSED(id);
    }

    void feedbackRoundTrip()
    {
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        // Feedback is stored for a signed-in merchant, so one is registered first.
        merchant(store, fx, QStringLiteral("7701234567"), QStringLiteral("Secret123"));
        FeedbackState state(fx.context);
        state.setKind(FeedbackKind::Suggestion);
        state.setText(QStringLiteral("  تقرير شهري  "));
        QCOMPARE(test::run(state.sendFeedback()), FeedbackState::SendOutcome::Sent);
        // A second state object starts empty, so the row it lists must come from the store and not
        // from what the first one remembered.
        FeedbackState again(fx.context);
        test::run(again.loadFeedback());
        QCOMPARE(again.earlierRows().size(), 1);
        // The text was typed with blanks around it and comes back without them.
        QCOMPARE(again.earlierRows().first().text(QStringLiteral("content")), QStringLiteral("تقرير شهري"));
        // The sender never sets `isgood`; a new entry therefore reads as pending until that column
        // gets an answer.
        QCOMPARE(feedbackStatus(again.earlierRows().first().value(QStringLiteral("isgood"))).text,
                 QStringLiteral("قيد الانتظار ⏳"));
    }
};

// The flows are tested without their screens, so no display is needed.
QTEST_GUILESS_MAIN(AccountEmbeddedTest)
#include "AccountEmbeddedTest.moc"
