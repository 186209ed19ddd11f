// The account flows against the embedded data backend on a temporary file: row security, the
// one-time-code function, password changes and the deletion procedure as the application meets
// them.
#include "AccountFakes.h"
#include "app/account/AccountDeletionFlow.h"
#include "app/account/LoginInfoFormState.h"
#include "app/account/ProfileFormState.h"
#include "app/account/DelegateLoginState.h"
#include "app/account/MerchantFeedbackState.h"
#include "app/account/MerchantSignUpState.h"
#include "backend/local/LocalBackendClient.h"
#include "common/OtpClient.h"
#include "common/PasswordGate.h"
#include "core/Phone.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velto;
using namespace velto::app;

namespace {

struct Store
{
    Store()
    {
        backend->setOtpDelivery(
            [this](const QString& phone, const QString& code) { codes.insert(phone, code); });
        context.push = &push;
        context.imagePicker = &picker;
    }

    std::unique_ptr<local::LocalBackendClient> openBackend(const QString& path)
    {
        local::LocalBackendClient::Options options;
        options.path = path;
        options.appKey = BuildSettings{}.appKey;
        options.anonKey = BuildSettings{}.configBackendKey;
        auto client = std::make_unique<local::LocalBackendClient>(options, prefs, clock);
        if (const Status opened = client->open(); !opened)
            qFatal("the embedded store does not open: %s", qPrintable(opened.error().toString()));
        return client;
    }

    QString email(const QString& national) const
    {
        return phoneToLoginEmail(QStringLiteral("+964") + national, context.settings.loginEmailDomain);
    }

    // Runs the wizard to its last page for `national`, with the code the store delivered.
    std::unique_ptr<MerchantSignUpState> wizardAtLastPage(const QString& national, const QString& password)
    {
        auto flow = std::make_unique<MerchantSignUpState>(context, std::make_unique<OtpClient>(*backend));
        flow->setPhoneText(national);
        flow->setPasswordText(password);
        test::run(flow->requestCode());
        [&] { QTRY_COMPARE(flow->page(), 1); }();
        flow->setCodeText(codes.value(QStringLiteral("+964") + national));
        test::run(flow->confirmOtpCode());
        flow->setFullName(QStringLiteral("تاجر جديد"));
        flow->setGovernorate(QStringLiteral("بغداد"));
        flow->setDistrict(QStringLiteral("المنصور"));
        return flow;
    }

    // A merchant made through the wizard, signed in, identity stored.
    QString merchant(const QString& national, const QString& password)
    {
        auto flow = wizardAtLastPage(national, password);
        test::run(flow->createMerchantAccount());
        test::run(flow->autoLoginMerchant(email(national), password));
        return prefs.text(prefkey::UserID);
    }

    QTemporaryDir dir;
    test::FakePreferenceStore prefs;
    test::FakeClock clock;
    test::FakePush push;
    test::FakeImagePicker picker;
    std::unique_ptr<local::LocalBackendClient> backend = openBackend(dir.filePath(QStringLiteral("store.db")));
    AppContext context{*backend, prefs, clock};
    QHash<QString, QString> codes;
};

} // namespace

class AccountEmbeddedTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wizardCreatesAndSignsInTheMerchant()
    {
        Store s;
        auto flow = s.wizardAtLastPage(QStringLiteral("7701234567"), QStringLiteral(" Secret123 "));
        QCOMPARE(flow->page(), 2);
        QSignalSpy created(flow.get(), &MerchantSignUpState::accountCreated);
        QSignalSpy signedIn(flow.get(), &MerchantSignUpState::signedIn);
        test::run(flow->createMerchantAccount());
        QCOMPARE(created.size(), 1);
        test::run(
            flow->autoLoginMerchant(s.email(QStringLiteral("7701234567")), QStringLiteral("Secret123")));
        QCOMPARE(signedIn.size(), 1);
        const QString id = s.prefs.text(prefkey::UserID);
        QVERIFY(!id.isEmpty());
        QCOMPARE(s.backend->auth().currentUser()->id, id);

        auto profile = test::run(s.backend->from(QStringLiteral("users_full_profile"))
                                     .select(QStringLiteral("phone, gender, city"))
                                     .eq(QStringLiteral("id"), id)
                                     .single());
        QVERIFY(profile.ok());
        QCOMPARE(profile->text(QStringLiteral("phone")), QStringLiteral("+9647701234567"));
        QCOMPARE(profile->text(QStringLiteral("gender")), QStringLiteral("ذكر"));
        auto settings = test::run(s.backend->from(QStringLiteral("user_settings"))
                                      .select()
                                      .eq(QStringLiteral("user_id"), id)
                                      .single());
        QVERIFY(settings.ok());
        QCOMPARE(settings->value(QStringLiteral("no_zero_amount")), QVariant(false));
        // The gate accepts the trimmed password.
        QCOMPARE(
            *test::run(verifyUserPassword(s.context, QStringLiteral("Secret123"), IdentityKind::Merchant)),
            PasswordCheck::Confirmed);
    }

    void wrongCodeKeepsTheCodePage()
    {
        Store s;
        MerchantSignUpState flow(s.context, std::make_unique<OtpClient>(*s.backend));
        flow.setPhoneText(QStringLiteral("7701234567"));
        flow.setPasswordText(QStringLiteral("Secret123"));
        test::run(flow.requestCode());
        QTRY_COMPARE(flow.page(), 1);
        const QString right = s.codes.value(QStringLiteral("+9647701234567"));
        flow.setCodeText(right == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
        const auto notices = test::noticesOf(&flow);
        test::run(flow.confirmOtpCode());
        QCOMPARE(flow.page(), 1);
        QCOMPARE(notices->value(0), QStringLiteral("رمز التحقق غير صحيح أو منتهي"));
    }

    // An auth account left without its rows (a failed insert) is completed by the next attempt.
    void retryCompletesAnAccountLeftWithoutRows()
    {
        Store s;
        const QString email = s.email(QStringLiteral("7701234567"));
        auto user = test::run(s.backend->auth().signUp(email, QStringLiteral("Secret123")));
        QVERIFY(user.ok());
        (void)test::run(s.backend->auth().signOut());
        (void)s.prefs.clear();

        auto flow = s.wizardAtLastPage(QStringLiteral("7701234567"), QStringLiteral("Secret123"));
        QSignalSpy created(flow.get(), &MerchantSignUpState::accountCreated);
        test::run(flow->createMerchantAccount());
        QCOMPARE(created.size(), 1);
        auto profile = test::run(s.backend->from(QStringLiteral("users_full_profile"))
                                     .select(QStringLiteral("id"))
                                     .eq(QStringLiteral("id"), user->id)
                                     .maybeSingle());
        QVERIFY(profile.ok() && profile->has_value());
        auto settings = test::run(s.backend->from(QStringLiteral("user_settings"))
                                      .select(QStringLiteral("id"))
                                      .eq(QStringLiteral("user_id"), user->id)
                                      .maybeSingle());
        QVERIFY(settings.ok() && settings->has_value());
    }

    void passwordChangeMovesBothSecrets()
    {
        Store s;
        s.merchant(QStringLiteral("7701234567"), QStringLiteral("Secret123"));
        LoginInfoFormState form(s.context);
        test::run(form.loadMerchantLoginEmail());
        QCOMPARE(form.email(), s.email(QStringLiteral("7701234567")));
        form.setCurrentPassword(QStringLiteral("Secret123"));
        form.setNewPassword(QStringLiteral("Another99"));
        form.setConfirmPassword(QStringLiteral("Another99"));
        QVERIFY(test::run(form.saveLoginInfo()));
        QCOMPARE(
            *test::run(verifyUserPassword(s.context, QStringLiteral("Another99"), IdentityKind::Merchant)),
            PasswordCheck::Confirmed);
        QCOMPARE(
            *test::run(verifyUserPassword(s.context, QStringLiteral("Secret123"), IdentityKind::Merchant)),
            PasswordCheck::Wrong);
        (void)test::run(s.backend->auth().signOut());
        QVERIFY(
            test::run(s.backend->auth().signInWithPassword(form.email(), QStringLiteral("Another99"))).ok());
    }

    void delegateSignInStaysWithTheMerchantsOwnDelegates()
    {
        Store s;
        // Merchant B with an active delegate "omar", then merchant A with "ali" and a switched-off "sami".
        const QString b = s.merchant(QStringLiteral("7801234567"), QStringLiteral("Secret123"));
        const auto addDelegate = [&s](const QString& owner, const QString& name, bool active) {
            RowMap row{{QStringLiteral("user_id"), owner},
                       {QStringLiteral("username"), name},
                       {QStringLiteral("password"), passwordDigest(QStringLiteral("pass1234"))},
                       {QStringLiteral("isactive"), active}};
            auto inserted = test::run(s.backend->from(QStringLiteral("delegates"))
                                          .insert(row)
                                          .select(QStringLiteral("id"))
                                          .execute());
            QVERIFY2(inserted.ok(), qPrintable(inserted.ok() ? QString() : inserted.error().toString()));
        };
        addDelegate(b, QStringLiteral("omar"), true);
        (void)test::run(s.backend->auth().signOut());
        (void)s.prefs.clear();
        const QString a = s.merchant(QStringLiteral("7701234567"), QStringLiteral("Secret123"));
        addDelegate(a, QStringLiteral("ali"), true);
        addDelegate(a, QStringLiteral("sami"), false);

        DelegateLoginState signIn(s.context);
        using O = DelegateLoginState::Outcome;
        QCOMPARE(test::run(signIn.signInDelegate(QStringLiteral("omar"), QStringLiteral("pass1234"))),
                 O::Refused);
        QCOMPARE(test::run(signIn.signInDelegate(QStringLiteral("sami"), QStringLiteral("pass1234"))),
                 O::Refused);
        QVERIFY(!s.prefs.contains(prefkey::isDelegate));
        QCOMPARE(test::run(signIn.signInDelegate(QStringLiteral(" ali "), QStringLiteral("pass1234"))),
                 O::SignedIn);
        QCOMPARE(s.prefs.text(prefkey::UserID), a);
        QVERIFY(!s.prefs.text(prefkey::DelegateID).isEmpty());
        QVERIFY(s.prefs.flag(prefkey::isDelegate));
    }

    void deletionClearsTheDeviceOnlyOnSuccess()
    {
        Store s;
        const QString id = s.merchant(QStringLiteral("7701234567"), QStringLiteral("Secret123"));
        AccountDeletionFlow flow(s.context);
        flow.setReason(QStringLiteral("  لم أعد بحاجة  "));
        QVERIFY(test::run(flow.deleteMerchantAccount()));
        QVERIFY(s.prefs.keys().isEmpty());
        QVERIFY(!s.backend->auth().currentUser());
        QVERIFY(!test::run(s.backend->auth().signInWithPassword(s.email(QStringLiteral("7701234567")),
                                                                QStringLiteral("Secret123")))
                     .ok());
        Q_UNUSED(id);
    }

    void feedbackRoundTrip()
    {
        Store s;
        s.merchant(QStringLiteral("7701234567"), QStringLiteral("Secret123"));
        MerchantFeedbackState state(s.context);
        state.setKind(FeedbackKind::Suggestion);
        state.setText(QStringLiteral("  تقرير شهري  "));
        QCOMPARE(test::run(state.sendMerchantFeedback()), MerchantFeedbackState::SendOutcome::Sent);
        MerchantFeedbackState again(s.context);
        test::run(again.loadMerchantFeedback());
        QCOMPARE(again.earlierRows().size(), 1);
        QCOMPARE(again.earlierRows().first().text(QStringLiteral("content")), QStringLiteral("تقرير شهري"));
        QCOMPARE(feedbackStatus(again.earlierRows().first().value(QStringLiteral("isgood"))).text,
                 QStringLiteral("قيد الانتظار ⏳"));
    }
};

QTEST_GUILESS_MAIN(AccountEmbeddedTest)
#include "AccountEmbeddedTest.moc"
