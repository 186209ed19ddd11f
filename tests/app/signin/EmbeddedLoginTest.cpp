/*
 * Runs sign-in, the password gate, the view preference and start-up against a real embedded store
 * instead of canned answers. Most tests open a StoreFixture, build a FakeContext on its client,
 * preferences and clock, create accounts, and then call the code under test through test::run(),
 * which waits for the task. Results are read back from three places: the returned outcome, the
 * preferences and the client's current user. The start-up tests go through LocalBackendFactory
 * instead, which opens the fixture's data file or judges an address. A diagnostics capture lasts
 * for one test row, so its lines belong to that row alone.
 */
#include "app/shell/MainShellState.h"
#include "app/signin/LoginState.h"
#include "app/startup/AppConfig.h"
#include "app/startup/BackendConnection.h"
#include "app/startup/LocalBackendFactory.h"
#include "backend/local/store/Database.h"
#include "common/PasswordGate.h"
#include "core/Diagnostics.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QTest>

using namespace velto;
using namespace velto::app;
using Outcome = LoginState::Outcome;

// The expected result is a data column in thePasswordGateAsksTheStore, and QTest carries it as a
// Qt metatype.
Q_DECLARE_METATYPE(velto::PasswordCheck)

// The sign-in road against the embedded data backend: accounts are made through its auth
// service and profile rows, as sign-up makes them.
class EmbeddedLoginTest : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls init() and cleanup() around each data row, so each row starts with an empty
    // capture and the old one is gone before the next is made.
    void init() { m_diag.emplace(); }
    void cleanup() { m_diag.reset(); }

    void signsInAMerchant_data()
    {
        // Each form has to come down to the national number the account was made with: 07701234567
        // loses its 0, 9647701234567 its 964, and the last form its blanks and plus sign as well.
        QTest::addColumn<QString>("typed");
        QTest::newRow("national") << "7701234567";
        QTest::newRow("with 0") << "07701234567";
        QTest::newRow("with 964") << "9647701234567";
        QTest::newRow("with +964, spaces around") << " +9647701234567  ";
    }

    void signsInAMerchant()
    {
        QFETCH(QString, typed);
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        const QString id = store.addMerchant("7701234567", " pass word ", "متجر النور");
        QVERIFY(!id.isEmpty());
        LoginState state(fx.context);
        state.setPhone(typed);
        state.setPassword(" pass word "); // sent with its spaces
        QCOMPARE(test::run(state.loginWithPhone()), Outcome::SignedIn);
        // The optional tells an absent key from a stored false, and the comparison accepts
        // neither.
        QCOMPARE(store.prefs.getBool("isLoggedIn").value(), std::optional<bool>(true));
        // The same id has to be in the preferences and in the client's session, because other code
        // reads the user from either.
        QCOMPARE(store.prefs.text("UserID"), id);
        QCOMPARE(store.client().auth().currentUser()->id, id);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("reason");
        // This account exists and the password is the right one, yet the merchant sign-in must
        // treat the number as unknown, with the same message as for a number nobody has.
        QTest::newRow("portal customer's phone") << "7509999999"
                                                 << "portal-pass"
                                                 << "لم يتم العثور على حساب مرتبط بهذا الرقم.";
        QTest::newRow("unknown phone") << "7800000000"
                                       << "secret-1"
                                       << "لم يتم العثور على حساب مرتبط بهذا الرقم.";
        // An empty reason means that no message is compared; the row still has to fail and leave
        // no trace of a sign-in.
        QTest::newRow("wrong password") << "7701234567"
                                        << "secret-2"
                                        << "";
        QTest::newRow("a wrong password with blanks") << "7701234567"
                                                      << " secret-2 "
                                                      << "";
    }

    void refusals()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, reason);
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        QVERIFY(!store.addMerchant("7701234567", "secret-1").isEmpty());
        QVERIFY(!store.addPortalCustomer("7509999999", "portal-pass").isEmpty());
        // Drops what creating the accounts wrote, so that the checks below see only the lines of
        // the sign-in itself.
        m_diag->lines.clear();

        LoginState state(fx.context);
        state.setPhone(phone);
        state.setPassword(password);
        QCOMPARE(test::run(state.loginWithPhone()), Outcome::Failed);
        // Absence is checked, not a stored false: a refused sign-in must leave neither key behind,
        // and the client without a user.
        QVERIFY(!store.prefs.contains("isLoggedIn"));
        QVERIFY(!store.prefs.contains("UserID"));
        QVERIFY(!store.client().auth().currentUser().has_value());
        if (!reason.isEmpty())
            QVERIFY2(m_diag->text().contains(reason), qPrintable(m_diag->text()));
        // The typed password must not turn up in any diagnostic line, whatever the reason for the
        // refusal.
        for (const QString& line : m_diag->lines)
            QVERIFY2(!line.contains(password), qPrintable(line));
    }

    // The sign-up keeps a password without its outer blanks: typed again with them, it opens the
    // account on the store itself.
    void aPasswordTypedWithBlanksOpensTheAccount()
    {
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        const QString id = store.addMerchant("7701234567", "secret-1");
        LoginState state(fx.context);
        state.setPhone("7701234567");
        state.setPassword(" secret-1 ");
        QCOMPARE(test::run(state.loginWithPhone()), Outcome::SignedIn);
        QCOMPARE(store.prefs.text("UserID"), id);
    }

    // After repeated wrong passwords the store refuses the right one too for a while: the
    // sign-in says so rather than that the password is wrong, and signs nobody in.
    void anAccountThatWaitsIsToldApart()
    {
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        QVERIFY(!store.addMerchant("7701234567", "secret-1").isEmpty());
        LoginState state(fx.context);
        state.setPhone("7701234567");
        // Five wrong tries, guess-0 to guess-4, each still answer Failed. The sixth try has the
        // right password and is the first to be told to wait.
        for (int i = 0; i < 5; ++i) {
            state.setPassword(QStringLiteral("guess-%1").arg(i));
            QCOMPARE(test::run(state.loginWithPhone()), Outcome::Failed);
        }
        state.setPassword("secret-1");
        QCOMPARE(test::run(state.loginWithPhone()), Outcome::TooManyAttempts);
        QVERIFY(!store.prefs.contains("isLoggedIn"));
        // The right password during the wait must not leave a session in the client either.
        QVERIFY(!store.client().auth().currentUser().has_value());
    }

    // The check happens in the store: the digest filters the row, and a plain read never
    // hands the digest out.
    void thePasswordGateAsksTheStore_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<PasswordCheck>("expected");
        // The outer blanks are cut before the comparison, but letter case counts: "  Pass-123 " is
        // confirmed and "pass-123" is wrong.
        QTest::newRow("right, spaces around") << "  Pass-123 " << PasswordCheck::Confirmed;
        QTest::newRow("letter case") << "pass-123" << PasswordCheck::Wrong;
        QTest::newRow("empty") << "" << PasswordCheck::Wrong;
    }

    void thePasswordGateAsksTheStore()
    {
        QFETCH(QString, typed);
        QFETCH(PasswordCheck, expected);
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        const QString id = store.addMerchant("7701234567", "Pass-123");
        // The gate needs both a signed-in client and the UserID preference, so the test sets them
        // up by hand instead of going through LoginState.
        QVERIFY(store.signIn("7701234567", "Pass-123"));
        (void)store.prefs.setText("UserID", id);
        const auto check = test::run(verifyUserPassword(fx.context, typed, IdentityKind::Merchant));
        // A wrong password is an ordinary answer and no error. A failed result would mean that the
        // question could not be put to the store, so this is checked before the value is read.
        QVERIFY2(check.ok(), qPrintable(check.ok() ? QString() : check.error().toString()));
        QCOMPARE(*check, expected);

        const auto row =
            test::run(store.client().from("users_full_profile").select("*").eq("id", id).single());
        QVERIFY(row.ok());
        // Even the account's own session, asking for all columns, gets a row without this key; a
        // key with an empty value would fail here too.
        QVERIFY(!row->contains("password_hash"));
    }

    void theViewPreferenceRowIsInsertedOnce()
    {
        test::StoreFixture store;
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        const QString id = store.addMerchant("7701234567", "Pass-123");
        QVERIFY(store.signIn("7701234567", "Pass-123"));
        (void)store.prefs.setText("UserID", id);
        // Two shells in turn use the same preferences, as when the application is opened twice,
        // and both must finish without an error.
        for (int shell = 0; shell < 2; ++shell) {
            MainShellState state(fx.context);
            const Status synced = test::run(state.syncInstallmentViewPreference());
            QVERIFY2(synced.ok(), qPrintable(synced.ok() ? QString() : synced.error().toString()));
        }
        (void)store.prefs.remove("installment_view"); // a new device of the same merchant
        // With the local key gone, this shell has to find the row already in the store. Inserting
        // blindly would leave two rows and fail the count below.
        MainShellState again(fx.context);
        QVERIFY(test::run(again.syncInstallmentViewPreference()).ok());
        const auto rows =
            test::run(store.client().from("installment_view_preferences").select("*").execute());
        QVERIFY(rows.ok());
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->first().text("view_type"), QStringLiteral("detailed"));
        // The removed key must be back, so the sync fills the local preference as well as the
        // table.
        QCOMPARE(store.prefs.text("installment_view"), QStringLiteral("detailed"));
    }

    // Start-up through the embedded store: its own configuration row names the embedded data
    // backend; a second matching row or a wrong application key stops start-up.
    void startUpReadsTheStoresConfigurationRow()
    {
        test::StoreFixture store;
        BuildSettings settings;
        // The factory opens the database by this path, so it reads the very file the fixture has
        // prepared.
        settings.dataFile = store.path();
        test::FakePreferenceStore prefs;
        LocalBackendFactory factory(prefs, store.clock);
        const auto data = test::run(connectDataBackend(factory, settings));
        QVERIFY2(data.ok(), qPrintable(data.ok() ? QString() : data.error().toString()));
        // The line ends with the address taken from the configuration row, which shows that the
        // embedded backend was chosen by that row.
        QVERIFY(m_diag->lines.contains(
            QStringLiteral("✅ تم تحميل إعدادات Supabase من الجدول الوسيط: local:default")));
    }

    void aSecondConfigurationRowStopsStartUp()
    {
        test::StoreFixture store;
        // The inserted row adds a second match for the same application and environment beside the
        // store's own, which makes the choice between them ambiguous.
        QVERIFY(store.client()
                    .database()
                    .run("INSERT INTO app_config(id, app_name, env, supabase_url, supabase_anon_key) "
                         "VALUES ('second', 'velto', 'production', 'local:default', 'k')")
                    .ok());
        BuildSettings settings;
        settings.dataFile = store.path();
        LocalBackendFactory factory(store.prefs, store.clock);
        const auto data = test::run(connectDataBackend(factory, settings));
        QVERIFY(!data.ok());
        // Start-up must stop with the single-row error instead of taking whichever row comes
        // first.
        QCOMPARE(data.error().code, QString::fromLatin1(errc::SingleRow));
        QVERIFY(
            m_diag->lines.first().startsWith(QStringLiteral("❌ فشل في تحميل الكونفيگ من الجدول الوسيط: ")));
    }

    void theApplicationKeyIsChecked()
    {
        test::StoreFixture store;
        const auto wrong = test::run(loadAppConfig(store.client(), QStringLiteral("not-the-key")));
        QVERIFY(!wrong.ok());
        // The default key of BuildSettings opens the same store, so the refusal above was due to
        // the key and not to the row.
        QVERIFY(test::run(loadAppConfig(store.client(), BuildSettings{}.appKey)).ok());
    }

    // The embedded store and velto-server have clients; the database itself (as the settings of
    // an earlier version named it), plain http to another machine and anything else have none.
    void onlyTheEmbeddedStoreAndTheServerHaveClients()
    {
        test::FakePreferenceStore prefs;
        test::FakeClock clock;
        LocalBackendFactory factory(prefs, clock);
        QVERIFY(factory.dataBackend(AppConfig{"https://abc.example.co", "k"}, BuildSettings{}).ok());
        // Each address fails for its own reason: an unknown scheme, the database named directly,
        // and http to a host that is not this machine. The same host passes above with https, so
        // there the scheme decides.
        for (const char* url : {"ftp://abc.example.co", "postgres:", "http://abc.example.co"}) {
            const auto data = factory.dataBackend(AppConfig{QString::fromLatin1(url), "k"}, BuildSettings{});
            QVERIFY2(!data.ok(), url);
        }
        const auto direct = factory.dataBackend(AppConfig{"postgres:", "k"}, BuildSettings{});
        // The refusal of a direct database address has to point the reader to the server that
        // takes its place.
        QVERIFY(direct.error().message.contains("velto-server"));
        BuildSettings remoteConfig;
        // The address of the configuration backend follows the same rule as that of the data
        // backend: https gets a client and the database itself does not.
        remoteConfig.configBackendUrl = "https://config.example.co";
        QVERIFY(factory.configBackend(remoteConfig).ok());
        remoteConfig.configBackendUrl = "postgres:";
        QVERIFY(!factory.configBackend(remoteConfig).ok());
    }

private:
    // Optional, because the capture must begin in init() and end in cleanup() and not last as long
    // as the test object.
    std::optional<test::DiagCapture> m_diag;
};

QTEST_GUILESS_MAIN(EmbeddedLoginTest)
#include "EmbeddedLoginTest.moc"
