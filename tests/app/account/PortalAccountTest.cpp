// The portal customer's account road against the embedded data backend on a temporary file:
// sign-up with a one-time code, sign-in by phone, the password change, feedback and logout, with
// the store's own rules behind each.
#include "app/account/AccountState.h"
#include "app/account/FeedbackState.h"
#include "app/account/LoginInfoFormState.h"
#include "app/account/ProfileFormState.h"
#include "app/account/SignUpState.h"
#include "app/signin/LoginState.h"
#include "backend/local/services/LocalAuth.h"
#include "common/OtpClient.h"
#include "common/PasswordGate.h"
#include "common/PreferenceKeys.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::app;

namespace {

// The number without prefix or leading zero; the tests build the other forms from it, such as
// `+9647701234567`.
const QString kNational = QStringLiteral("7701234567");
const QString kPassword = QStringLiteral("Secret123");

// The wizard on its last page for `national`, with the code the store delivered.
std::unique_ptr<SignUpState> wizardAtLastPage(test::StoreFixture& store, test::FakeContext& fx,
                                              const QString& national)
{
    // The steps follow the wizard's own order: phone and password first, then the code request,
    // the code's confirmation, and the personal fields last. `createAccount` is left to the
    // caller, so that each test can change something or attach spies before it.
    auto flow = std::make_unique<SignUpState>(fx.context, std::make_unique<OtpClient>(store.client()),
                                              IdentityKind::PortalCustomer);
    // With no page animation, the wait for the code page does not depend on its timing.
    flow->setPageMoveDuration(0);
    flow->setPhoneText(national);
    flow->setPasswordText(kPassword);
    test::run(flow->requestCode());
    // `QTRY_COMPARE` leaves its enclosing function with a plain `return` on failure, which would
    // not compile in a function that returns a pointer; the void lambda gives it a place to return
    // from. A failed wait therefore ends the lambda and not this helper.
    [&] { QTRY_COMPARE(flow->page(), SignUpStep::Code); }();
    // The fixture keeps delivered codes by international number, so `7701234567` is looked up as
    // `+9647701234567`.
    flow->setCodeText(store.codes.value(QStringLiteral("+964") + national));
    test::run(flow->confirmOtpCode());
    flow->setFullName(QStringLiteral("زبون جديد"));
    flow->setGovernorate(QStringLiteral("البصرة"));
    flow->setDistrict(QStringLiteral("العشار"));
    return flow;
}

// Reads the database directly, past the client's query interface, so a test sees rows whoever is
// signed in. The SQL must yield a single number; `params` fill its placeholders.
int count(test::StoreFixture& store, const QString& sql, const QVariantList& params = {})
{
    return test::scalar(store.client().database(), sql, params).toInt();
}

// Makes the client's next writes of `table` fail as a full disk would, until the guard goes.
struct FailingWrites
{
    // `when` is the trigger's timing, event and table, for example `BEFORE INSERT ON
    // main."Customer_full_profile"`. The trigger name is fixed, so two guards cannot be alive on
    // one connection: the second CREATE would fail.
    FailingWrites(local::Database& db, const QString& when) : m_db(db)
    {
        // A TEMP trigger belongs to this connection and is not written to the store's file.
        // `RAISE(ABORT)` undoes the current statement and hands the text back as its error.
        test::must(db.exec(QStringLiteral("CREATE TEMP TRIGGER test_fail %1 BEGIN SELECT "
                                          "RAISE(ABORT, 'database or disk is full'); END")
                               .arg(when)),
                   "fail the writes");
    }
    ~FailingWrites() { (void)m_db.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.test_fail")); }
    // Held by reference, so the guard must go before the store that owns the database.
    local::Database& m_db;
};

} // namespace

class PortalAccountTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Walks the whole road: the wizard creates the account, announces the e-mail through
    // `accountCreated`, and a separate call then signs in with that e-mail. The checks follow the
    // result into the preferences and the store.
    void signUpCreatesTheProfileAndSignsTheCustomerIn()
    {
        test::StoreFixture store;
        // Puts the context on the real embedded client and the fixture's preferences and clock, so
        // what the states write can be read back through `store`.
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        auto flow = wizardAtLastPage(store, fx, kNational);
        QSignalSpy created(flow.get(), &SignUpState::accountCreated);
        test::run(flow->createAccount());
        QCOMPARE(created.size(), 1);
        const QString email = test::emailFor(kNational);
        QCOMPARE(created.first().at(0).toString(), email);
        test::run(flow->autoLoginAfterSignUp(email, kPassword));

        const QString id = store.prefs.text(prefkey::CustomerUserID);
        QVERIFY(!id.isEmpty());
        // Both customer keys carry the same id; other code may read either, so they have to agree.
        QCOMPARE(store.prefs.text(prefkey::CustomerID), id);
        QVERIFY(store.prefs.flag(prefkey::isCustomerLoggedIn));
        // `isLoggedIn` is the merchant's flag and must stay absent, or the device would count as a
        // merchant's too.
        QVERIFY(!store.prefs.contains(prefkey::isLoggedIn));
        const RowMap row = test::must(test::run(store.client()
                                                    .from(QStringLiteral("Customer_full_profile"))
                                                    .select(QStringLiteral("id, email, phone, gender, city"))
                                                    .eq(QStringLiteral("id"), id)
                                                    .single()),
                                      "profile");
        QCOMPARE(row.text(QStringLiteral("phone")), QStringLiteral("+964") + kNational);
        QCOMPARE(row.text(QStringLiteral("email")), email);
        // The wizard helper never picks a gender, so this is the value the wizard starts with.
        QCOMPARE(row.text(QStringLiteral("gender")), QStringLiteral("ذكر"));
        // The governorate is what goes into `city`; the district, `العشار`, is not part of it.
        QCOMPARE(row.text(QStringLiteral("city")), QStringLiteral("البصرة"));
        // A customer is no merchant: no merchant profile, no settings row.
        QCOMPARE(count(store, QStringLiteral("SELECT COUNT(*) FROM users_full_profile")), 0);
        QCOMPARE(count(store, QStringLiteral("SELECT COUNT(*) FROM user_settings")), 0);
    }

    // The profile insert fails after the account exists: the phone is not lost, a second press
    // signs in to that account and writes the profile.
    void retryAfterAFailedProfileInsertCompletesTheAccount()
    {
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        auto flow = wizardAtLastPage(store, fx, kNational);
        const auto notices = test::noticesOf(flow.get());
        // Counts across both presses: 0 after the failed one, 1 after the retry.
        QSignalSpy created(flow.get(), &SignUpState::accountCreated);
        {
            // The braces limit the fault to the first press; the trigger is dropped at their end,
            // before the retry.
            const FailingWrites full(store.client().database(),
                                     QStringLiteral("BEFORE INSERT ON main.\"Customer_full_profile\""));
            test::run(flow->createAccount());
        }
        QCOMPARE(created.size(), 0);
        // Compares just the fixed beginning, since the rest of the notice carries the underlying
        // error text.
        QVERIFY2(notices->value(0).startsWith(QStringLiteral("تعذر إنشاء الحساب: ")),
                 qPrintable(notices->value(0)));
        // If the flag stayed up, the wizard would still look busy and the second press could not
        // be expected to work.
        QVERIFY(!flow->creating());
        // The half-finished state the retry starts from: the account exists, its profile does not.
        QCOMPARE(count(store, QStringLiteral("SELECT COUNT(*) FROM auth_users")), 1);
        QCOMPARE(count(store, QStringLiteral("SELECT COUNT(*) FROM \"Customer_full_profile\"")), 0);

        test::run(flow->createAccount());
        QCOMPARE(created.size(), 1);
        // Still one account, so the retry reused the first one instead of adding another.
        QCOMPARE(count(store, QStringLiteral("SELECT COUNT(*) FROM auth_users")), 1);
        // The join counts a profile only when its id equals an account's id; a profile written
        // under a fresh id would give 0.
        QCOMPARE(count(store,
                       QStringLiteral("SELECT COUNT(*) FROM \"Customer_full_profile\" p JOIN auth_users u ON "
                                      "u.id = p.id")),
                 1);
    }

    // The phone holds an account of someone else's password (left without a profile): the
    // authentication service refuses, and the customer hears that the phone is taken.
    void aPhoneHeldUnderAnotherPasswordIsRefused()
    {
        test::StoreFixture store;
        // Signs the phone up straight through the client with a proper proof, which leaves an
        // account without a profile, as an interrupted sign-up would. The sign-out and the cleared
        // preferences after it make the device start fresh for the wizard.
        const QString proof = test::provePhone(store.client(), kNational);
        QVERIFY(test::run(store.client().auth().signUp(test::emailFor(kNational), QStringLiteral("Other-999"),
                                                       proof))
                    .ok());
        (void)test::run(store.client().auth().signOut());
        (void)store.prefs.clear();
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        auto flow = wizardAtLastPage(store, fx, kNational);
        const auto notices = test::noticesOf(flow.get());
        QSignalSpy created(flow.get(), &SignUpState::accountCreated);
        test::run(flow->createAccount());
        QCOMPARE(created.size(), 0);
        // The wizard's password, `Secret123`, does not open the account made with `Other-999`, so
        // the retry road of the test above is closed here.
        QCOMPARE(notices->value(0),
                 QStringLiteral("تعذر إنشاء الحساب: لان رقم الهاتف مستخدم من قبل تاجر او زبون"));
        QCOMPARE(count(store, QStringLiteral("SELECT COUNT(*) FROM \"Customer_full_profile\"")), 0);
        // A refused sign-up must not leave the device signed in to the other person's account.
        QVERIFY(!store.client().auth().currentUser());
    }

    // The code proves one phone: another phone gets no account, neither from the wizard nor from
    // a client that goes to the store's sign-up directly.
    void onlyTheVerifiedPhoneSignsUp()
    {
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        auto flow = wizardAtLastPage(store, fx, kNational);
        const auto notices = test::noticesOf(flow.get());
        // Changed after the code was confirmed: the proof belongs to `7701234567`, while the form
        // now asks for `7809876543`.
        flow->setPhoneText(QStringLiteral("7809876543"));
        test::run(flow->createAccount());
        QCOMPARE(notices->value(0), QStringLiteral("تعذر إنشاء الحساب: لم يتم التحقق من رقم الهاتف"));

        // Repeats the attempt without the wizard, handing over the same proof, to show that the
        // store itself ties the proof to its phone.
        auto direct = test::run(store.client().auth().signUp(test::emailFor(QStringLiteral("7809876543")),
                                                             kPassword, flow->phoneProof()));
        QVERIFY(!direct.ok());
        QCOMPARE(direct.error().code, QString::fromLatin1(local::autherr::PhoneNotVerified));
        // Counts accounts and not profiles, so it shows that both attempts were stopped before
        // anything was created.
        QCOMPARE(count(store, QStringLiteral("SELECT COUNT(*) FROM auth_users")), 0);
    }

    // The customers' procedure answers for any of the four typed forms; a merchant's phone has no
    // portal e-mail, and its credentials leave no session behind.
    void loginByPhone_data()
    {
        // Each typed form has to come down to `+9647701234567`: `7701234567`, `07701234567`,
        // `9647701234567` and the stored form itself.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("national") << kNational << true;
        QTest::newRow("display") << QStringLiteral("0") + kNational << true;
        QTest::newRow("international") << QStringLiteral("964") + kNational << true;
        QTest::newRow("stored") << QStringLiteral("+964") + kNational << true;
        QTest::newRow("blanks around") << QStringLiteral(" 0") + kNational + QStringLiteral(" ") << true;
        // This merchant is added with the same password the test types, so a wrong password cannot
        // be the cause of the refusal.
        QTest::newRow("a merchant's phone") << QStringLiteral("07801112222") << false;
        QTest::newRow("no account") << QStringLiteral("07509998888") << false;
    }
    void loginByPhone()
    {
        QFETCH(QString, typed);
        QFETCH(bool, signedIn);
        // One store for the rows: each leaves the device signed out and cleared.
        if (!m_logins) {
            // QTest runs the data rows on one test object, so the members outlive a row and the
            // accounts are created once, on the first one.
            m_logins = std::make_unique<test::StoreFixture>();
            m_customer = m_logins->addPortalCustomer(kNational, kPassword);
            m_logins->addMerchant(QStringLiteral("7801112222"), kPassword);
        }
        test::StoreFixture& store = *m_logins;
        const QString customer = m_customer;
        // A failing `QCOMPARE` or `QVERIFY` returns early, and the guard still cleans up for the
        // next row. Being declared before the context and the login state, it runs after both are
        // destroyed.
        const auto leave = qScopeGuard([&store] {
            (void)test::run(store.client().auth().signOut());
            (void)store.prefs.clear();
        });
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        LoginState login(fx.context, IdentityKind::PortalCustomer);
        login.setPhone(typed);
        login.setPassword(kPassword);
        QVERIFY(login.validate());
        const LoginState::Outcome outcome = test::run(login.loginWithPhone());
        // The table states only whether sign-in works, so the kinds of refusal are not told apart
        // here.
        QCOMPARE(outcome == LoginState::Outcome::SignedIn, signedIn);
        QVERIFY(!login.busy());
        if (signedIn) {
            QCOMPARE(store.prefs.text(prefkey::CustomerUserID), customer);
            QCOMPARE(store.client().auth().currentUser()->id, customer);
            // The push service is told of the login once, under the customer's id.
            QCOMPARE(fx.push.logins, QStringList{customer});
        } else {
            // Without a session and without the customer keys, a refusal leaves the device as it
            // was before the attempt.
            QVERIFY(!store.client().auth().currentUser());
            QVERIFY(!store.prefs.contains(prefkey::isCustomerLoggedIn));
            QVERIFY(!store.prefs.contains(prefkey::CustomerUserID));
        }
    }

    // The digest cannot be written: neither secret changes, and the old password still opens the
    // account and its password gate.
    void passwordChangeIsBothSecretsOrNeither()
    {
        test::StoreFixture store;
        store.addPortalCustomer(kNational, kPassword);
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        // Signing in through the login state gives the form what it works with: a live session and
        // the customer's identity in the preferences.
        LoginState login(fx.context, IdentityKind::PortalCustomer);
        login.setPhone(kNational);
        login.setPassword(kPassword);
        QCOMPARE(test::run(login.loginWithPhone()), LoginState::Outcome::SignedIn);

        LoginInfoFormState form(fx.context, IdentityKind::PortalCustomer);
        test::run(form.loadLoginEmail());
        QCOMPARE(form.email(), test::emailFor(kNational));
        const auto notices = test::noticesOf(&form);
        form.setCurrentPassword(kPassword);
        // The portal's form leaves the rules to the authentication service: no capital needed.
        form.setNewPassword(QStringLiteral(" newpass99 "));
        // Typed without the blanks that surround the new password, so the two match only once
        // trimmed.
        form.setConfirmPassword(QStringLiteral("newpass99"));
        bool changed = false;
        {
            // `UPDATE OF password_hash` fires only for updates that name that column, so the fault
            // hits the digest and leaves other writes to the profile alone.
            const FailingWrites full(
                store.client().database(),
                QStringLiteral("BEFORE UPDATE OF password_hash ON main.\"Customer_full_profile\""));
            changed = test::run(form.saveLoginInfo());
        }
        QVERIFY(!changed);
        QVERIFY2(notices->value(0).startsWith(QStringLiteral("حدث خطأ: ")), qPrintable(notices->value(0)));
        // The same form is saved again below without being refilled, so after a failure it must be
        // free again and still hold the typed passwords.
        QVERIFY(!form.saving());
        // The password is kept in two places, the profile's digest and the authentication
        // service's secret. The gate and the sign-in are checked separately, for the old and the
        // new password, because a half-done change would show in just one of them.
        QCOMPARE(test::run(verifyUserPassword(fx.context, kPassword, IdentityKind::PortalCustomer)).value(),
                 PasswordCheck::Confirmed);
        QCOMPARE(test::run(verifyUserPassword(fx.context, QStringLiteral("newpass99"),
                                              IdentityKind::PortalCustomer))
                     .value(),
                 PasswordCheck::Wrong);
        QVERIFY(!test::run(store.client().auth().signInWithPassword(test::emailFor(kNational),
                                                                    QStringLiteral("newpass99")))
                     .ok());
        // The old password still signs in, so the failed save did not lock the customer out.
        QVERIFY(
            test::run(store.client().auth().signInWithPassword(test::emailFor(kNational), kPassword)).ok());

        // Once the store takes it, both move together, trimmed.
        QVERIFY(test::run(form.saveLoginInfo()));
        // Checked without the typed blanks: `" newpass99 "` was stored as `newpass99`.
        QCOMPARE(test::run(verifyUserPassword(fx.context, QStringLiteral("newpass99"),
                                              IdentityKind::PortalCustomer))
                     .value(),
                 PasswordCheck::Confirmed);
        QVERIFY(test::run(store.client().auth().signInWithPassword(test::emailFor(kNational),
                                                                   QStringLiteral("newpass99")))
                    .ok());
    }

    // The customer's profile form writes the customer's row: the phone as stored, the city as
    // typed, no gender chosen as null.
    void profileFormWritesTheCustomersRow()
    {
        test::StoreFixture store;
        const QString id = store.addPortalCustomer(kNational, kPassword);
        // Opens the session in the store only; the identity in the preferences is a separate step
        // below, as this test does not go through the login state.
        QVERIFY(store.signIn(kNational, kPassword));
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        test::must(storeCustomerIdentity(store.prefs, id), "identity");
        ProfileFormState form(fx.context, IdentityKind::PortalCustomer);
        // Has to come before the edits: the form takes the phone from the stored row, and the test
        // never sets it.
        test::run(form.loadProfile());
        QVERIFY(!form.loading());
        form.setName(QStringLiteral(" سارة "));
        // Free text with blanks around it; the stored city is the same text trimmed.
        form.setCityText(QStringLiteral(" مدينة الصدر "));
        form.setDistrict(QStringLiteral("القطاع 10"));
        QVERIFY(test::run(form.saveProfile()));
        const RowMap row =
            test::must(test::run(store.client()
                                     .from(QStringLiteral("Customer_full_profile"))
                                     .select(QStringLiteral("display_name, phone, city, gender"))
                                     .eq(QStringLiteral("id"), id)
                                     .single()),
                       "profile");
        QCOMPARE(row.text(QStringLiteral("display_name")), QStringLiteral("سارة"));
        QCOMPARE(row.text(QStringLiteral("city")), QStringLiteral("مدينة الصدر"));
        QCOMPARE(row.text(QStringLiteral("phone")), QStringLiteral("+964") + kNational);
        // An unchosen gender must arrive as null, not as empty text, and must not fall back to the
        // value the sign-up wizard writes.
        QVERIFY(row.value(QStringLiteral("gender")).isNull());
    }

    // Feedback goes to the customers' table under `CustomerID`, and comes back newest first.
    void feedbackRoundTrip()
    {
        test::StoreFixture store;
        const QString id = store.addPortalCustomer(kNational, kPassword);
        QVERIFY(store.signIn(kNational, kPassword));
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        // Feedback is filed under the id from the preferences, so the identity has to be stored
        // before the state is used.
        test::must(storeCustomerIdentity(store.prefs, id), "identity");
        FeedbackState sheet(fx.context, IdentityKind::PortalCustomer);
        sheet.setKind(FeedbackKind::Suggestion);
        sheet.setText(QStringLiteral("  أضيفوا الدفع الإلكتروني  "));
        QCOMPARE(test::run(sheet.sendFeedback()), FeedbackState::SendOutcome::Sent);
        // A second state starts with no rows of its own, so what it shows was read from the store
        // and not kept from the send.
        FeedbackState reopened(fx.context, IdentityKind::PortalCustomer);
        test::run(reopened.loadFeedback());
        QCOMPARE(reopened.earlierRows().size(), 1);
        const RowMap& row = reopened.earlierRows().first();
        QCOMPARE(row.text(QStringLiteral("customer_id")), id);
        // The enum value `Suggestion` is stored as this word.
        QCOMPARE(row.text(QStringLiteral("type")), QStringLiteral("مقترح"));
        QCOMPARE(row.text(QStringLiteral("content")), QStringLiteral("أضيفوا الدفع الإلكتروني"));
        // The merchants' feedback goes to `User_feedback`; a row there would mean the customer's
        // text was filed in the wrong table.
        QCOMPARE(count(store, QStringLiteral("SELECT COUNT(*) FROM \"User_feedback\"")), 0);
    }

    // Logout leaves nothing live: the device forgets every key, and the store no longer knows
    // the session another window of the device could still hold.
    void logoutLeavesNoLiveSession()
    {
        test::StoreFixture store;
        store.addPortalCustomer(kNational, kPassword);
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        LoginState login(fx.context, IdentityKind::PortalCustomer);
        login.setPhone(kNational);
        login.setPassword(kPassword);
        QCOMPARE(test::run(login.loginWithPhone()), LoginState::Outcome::SignedIn);
        // Confirms that the login made a session row, so the count of 0 after logout means
        // something.
        QCOMPARE(count(store, QStringLiteral("SELECT COUNT(*) FROM auth_sessions")), 1);

        AccountState account(fx.context, IdentityKind::PortalCustomer);
        QSignalSpy out(&account, &AccountState::loggedOut);
        test::run(account.logout());
        QCOMPARE(out.size(), 1);
        QVERIFY(!store.client().auth().currentUser());
        // Looks at the store's table as well as the client: forgetting the user on the device
        // alone would leave the session usable elsewhere.
        QCOMPARE(count(store, QStringLiteral("SELECT COUNT(*) FROM auth_sessions")), 0);
        // The whole key list has to be empty, so a key added later and missed by logout would fail
        // here.
        QCOMPARE(store.prefs.keys(), QStringList());
        QCOMPARE(fx.push.logouts, 1);
    }

private:
    // Shared by the rows of `loginByPhone` and empty until its first row runs; the other tests
    // build their own store.
    std::unique_ptr<test::StoreFixture> m_logins;
    // The id of the customer in `m_logins`, set together with it.
    QString m_customer;
};

QTEST_GUILESS_MAIN(PortalAccountTest)
#include "PortalAccountTest.moc"
