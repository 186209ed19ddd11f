/*
 * Runs the phone sign-in of LoginState against fake services and compares the outcome with the
 * traces it leaves: recorded procedure calls, sign-in attempts, stored preferences and log lines.
 * A test fills a Backend, sets phone and password on the state, then drives the loginWithPhone
 * coroutine to its end with test::run. The full path is field check, e-mail look-up by phone,
 * sign-in with that e-mail, merchant profile check, push login and saved preferences; the refusal
 * tests stop it at different points. Backends are local to their test, while the log capture is a
 * member renewed around each run.
 */
#include "app/signin/LoginState.h"

#include "core/Diagnostics.h"
#include "core/Phone.h"
#include "support/FakeContext.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace velto;
using namespace velto::app;
using Outcome = LoginState::Outcome;

// The macro specialises a Qt template, so it has to stand at global scope, outside the anonymous
// namespace, with the type's fully qualified name.
Q_DECLARE_METATYPE(velto::app::LoginState::Outcome)

namespace {

// Accounts, the procedure's answers and the expected log lines all derive their e-mails with this
// domain, so they agree with one another.
const QString domain = QStringLiteral("velto.app");

// The sign-in's view of the backend where the embedded store cannot stage it: a procedure that
// answers an e-mail for an account without a merchant profile.
struct Backend : test::FakeContext
{
    // The handler captures this, so a Backend must stay where it was built. The tests keep it as a
    // local declared before the LoginState, which is therefore destroyed first.
    Backend()
    {
        backend.procedures.insert("get_email_by_phone", [this](const QVariantMap& p) -> Result<QVariant> {
            // The raw text is brought to the stored form before comparing: 7701234567, 07701234567
            // and 9647701234567 all become +9647701234567, the form addMerchant writes into the
            // table.
            const auto stored = toStoredIraqiPhone(p.value("p_raw").toString());
            // A phone that cannot be normalised answers with an empty value, not an error, just
            // like a number that belongs to nobody.
            if (!stored)
                return QVariant();
            // The table is read at call time, so merchants added after construction are found. A
            // profile row wins over an entry in extraEmails.
            for (const RowMap& row : backend.tables.value("users_full_profile"))
                if (row.text("phone") == *stored)
                    return row.value("email");
            return extraEmails.value(*stored, QVariant());
        });
    }
    // Takes the national number without its leading 0, because +964 is put in front: 7701234567
    // gives the phone +9647701234567 and the id merchant-7701234567. Account and profile row share
    // id and e-mail, so a user who signs in also has a profile to be found.
    QString addMerchant(const QString& national, const QString& password)
    {
        const QString email = phoneToLoginEmail("+964" + national, domain);
        const QString id = QStringLiteral("merchant-") + national;
        backend.m_auth.accounts.insert(email, {id, password});
        backend.tables["users_full_profile"].append(
            RowMap{{"id", id}, {"email", email}, {"phone", "+964" + national}});
        return id;
    }
    // Keyed by the stored form, such as +9647509999999, because the handler looks up the
    // normalised phone and not the typed one.
    QVariantMap extraEmails;
};

} // namespace

class LoginStateTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_diag.emplace(); }
    void cleanup() { m_diag.reset(); }

    void fieldRules_data()
    {
        // An empty text in an error column means that the field passes.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("phoneError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "أدخل رقم الهاتف"
                                    << "أدخل كلمة المرور";
        // Blanks count differently in the two fields: three of them are an empty phone, while a
        // single one is accepted as a password.
        QTest::newRow("spaces only") << "   "
                                     << " "
                                     << "أدخل رقم الهاتف"
                                     << "";
        // Ten digits, as in a valid national number, but starting with 8 instead of 7.
        QTest::newRow("not Iraqi") << "8701234567"
                                   << "x"
                                   << "أدخل رقم هاتف عراقي صالح"
                                   << "";
        // Trimming takes off outer blanks alone, so a blank between the digits makes the number
        // invalid here.
        QTest::newRow("space inside") << "770 1234567"
                                      << "x"
                                      << "أدخل رقم هاتف عراقي صالح"
                                      << "";
        QTest::newRow("11 digits with 07") << "07701234567"
                                           << "x"
                                           << ""
                                           << "";
        QTest::newRow("+9647") << " +9647701234567 "
                               << "x"
                               << ""
                               << "";
    }

    void fieldRules()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, phoneError);
        QFETCH(QString, passwordError);
        test::FakeContext f;
        LoginState state(f.context);
        state.setPhone(phone);
        state.setPassword(password);
        // An absent error becomes an empty text, so one column can state both the message and its
        // absence.
        QCOMPARE(state.phoneError().value_or(QString()), phoneError);
        QCOMPARE(state.passwordError().value_or(QString()), passwordError);
        // validate must agree with the two messages: true when both are absent, false as soon as
        // one is present.
        QCOMPARE(state.validate(), phoneError.isEmpty() && passwordError.isEmpty());
    }

    // The phone reaches the procedure trimmed but otherwise as typed, whatever form it has.
    void signsInAMerchant_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("national") << "7701234567";
        QTest::newRow("with 0") << "07701234567";
        QTest::newRow("with 964") << "9647701234567";
        QTest::newRow("with +964 and spaces") << "  +9647701234567 ";
    }

    void signsInAMerchant()
    {
        QFETCH(QString, typed);
        Backend b;
        const QString id = b.addMerchant("7701234567", "secret");
        QStringList pushed;
        LoginState state(b.context);
        // The list is declared before the state, so the captured reference stays valid for as long
        // as the callback can be called.
        state.setPushLogin([&pushed](const QString& uid) -> QCoro::Task<Status> {
            pushed.append(uid);
            co_return Status{};
        });
        state.setPhone(typed);
        state.setPassword("secret");
        QCOMPARE(test::run(state.loginWithPhone()), Outcome::SignedIn);
        QCOMPARE(b.backend.rpcCalls.size(), 1);
        // The inner parentheses keep the macro from splitting the braced map at its comma. For the
        // last row the expected value is +9647701234567: blanks gone, prefix kept, no conversion
        // to another form.
        QCOMPARE(b.backend.rpcCalls[0].second, (QVariantMap{{"p_raw", typed.trimmed()}}));
        // Comparing with an optional tells a stored true from a key that was not written at all.
        QCOMPARE(b.prefs.getBool("isLoggedIn").value(), std::optional<bool>(true));
        QCOMPARE(b.prefs.text("UserID"), id);
        // Comparing the whole list also catches a second push login for the same user.
        QCOMPARE(pushed, QStringList{id});
        QVERIFY(!state.busy());
    }

    // The log follows the sign-in step by step, with the phone as typed and never the password.
    void theLogFollowsTheStepsWithoutThePassword()
    {
        Backend b;
        const QString id = b.addMerchant("7701234567", "Secret-77");
        LoginState state(b.context);
        state.setPushLogin([](const QString&) -> QCoro::Task<Status> { co_return Status{}; });
        // The blanks around the number are missing from the expected raw line, so the log shows
        // the phone after trimming.
        state.setPhone(" 07701234567 ");
        state.setPassword("Secret-77");
        QCOMPARE(test::run(state.loginWithPhone()), Outcome::SignedIn);
        const QString email = phoneToLoginEmail("+9647701234567", domain);
        // The step numbers go from 4 to 6; the line of the push login stands between them without
        // a number. The push line comes before the one about saving, which fixes the order of
        // those two steps.
        const QStringList expected{
            "🚀 بدء عملية تسجيل الدخول...",
            "📥 [STEP 1] البيانات المدخلة:",
            "   رقم الهاتف (raw): \"07701234567\"",
            "📞 [STEP 2] البحث عن الإيميل بواسطة رقم الهاتف...",
            "✅ تم العثور على الإيميل من قاعدة البيانات: " + email,
            "🔐 [STEP 3] تسجيل الدخول باستخدام:",
            "   Email: " + email,
            "✅ تسجيل الدخول ناجح. UserID=" + id,
            "🗂️ [STEP 4] التحقق من وجود بيانات إضافية في users_full_profile...",
            "✅ تم العثور على السجل في users_full_profile: " + id,
            "🔔 OneSignal login ناجح.",
            "💾 [STEP 6] حفظ حالة تسجيل الدخول محلياً...",
            "🏁 تسجيل الدخول انتهى."};
        QStringList steps;
        for (const QString& line : m_diag->lines) {
            // Searching for the first part of the password catches a shortened or partly masked
            // one too. Warning lines get this check as well, although they are left out of the
            // comparison of steps.
            QVERIFY2(!line.contains("Secret"), qPrintable(line));
            if (!line.startsWith(QStringLiteral("⚠️")))
                steps.append(line);
        }
        QCOMPARE(steps, expected);
    }

    // A field left empty is refused before anything is looked up.
    void anEmptyFieldIsRefusedBeforeAnyLookup_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::newRow("no phone") << "   "
                                  << "secret";
        QTest::newRow("no password") << "7701234567"
                                     << "";
    }
    void anEmptyFieldIsRefusedBeforeAnyLookup()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        Backend b;
        // The merchant exists with a matching password, so the missing field is the one reason
        // left for a refusal.
        b.addMerchant("7701234567", "secret");
        LoginState state(b.context);
        state.setPhone(phone);
        state.setPassword(password);
        QCOMPARE(test::run(state.loginWithPhone()), Outcome::EmptyFields);
        // Neither recorder may hold an entry: the refusal comes before the procedure and before
        // the auth service.
        QVERIFY(b.backend.rpcCalls.isEmpty());
        QVERIFY(b.backend.m_auth.signInEmails.isEmpty());
        QVERIFY(!state.busy());
        QVERIFY(m_diag->lines.contains("⚠️ خطأ: واحد من الحقول فارغ."));
    }

    // The sign-up keeps a password without the blanks around it: typed again with them, it opens
    // the account (as typed first, so a password kept with blanks opens it as typed too).
    void aPasswordOpensTheAccountWithTheBlanksTheSignUpTookOff_data()
    {
        // The account holds `kept`, the merchant enters `typed`, and `tried` lists the passwords
        // sent to the auth service, in order.
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("tried");
        // The first attempt sends the text with its blank and is refused; the second sends it
        // trimmed and opens the account.
        QTest::newRow("a blank after it") << "secret"
                                          << "secret " << QStringList{"secret ", "secret"};
        QTest::newRow("blanks around it") << "secret"
                                          << "  secret\t" << QStringList{"  secret\t", "secret"};
        // The first attempt already succeeds, so no trimmed one follows. Trimming before the first
        // attempt would lock this account out.
        QTest::newRow("kept with its blanks") << " secret "
                                              << " secret " << QStringList{" secret "};
        // With no blanks to take off, a single attempt is expected.
        QTest::newRow("as kept") << "secret"
                                 << "secret" << QStringList{"secret"};
    }
    void aPasswordOpensTheAccountWithTheBlanksTheSignUpTookOff()
    {
        QFETCH(QString, kept);
        QFETCH(QString, typed);
        QFETCH(QStringList, tried);
        Backend b;
        const QString id = b.addMerchant("7701234567", kept);
        LoginState state(b.context);
        state.setPhone("7701234567");
        state.setPassword(typed);
        QCOMPARE(test::run(state.loginWithPhone()), Outcome::SignedIn);
        QCOMPARE(b.prefs.text("UserID"), id);
        QCOMPARE(b.backend.m_auth.signInPasswords, tried);
    }

    // Every refusal ends the same way for the merchant; the log keeps the reason.
    void refusals_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("reason");
        // A valid number that neither the profile table nor extraEmails knows, so the sign-in ends
        // at the look-up.
        QTest::newRow("unknown phone") << "7800000000"
                                       << "secret"
                                       << "لم يتم العثور على حساب مرتبط بهذا الرقم.";
        // Differs from the kept password in the case of one letter.
        QTest::newRow("wrong password") << "7701234567"
                                        << "Secret"
                                        << "Invalid login credentials";
        // Both forms fail here, the typed one and the trimmed one, since the account holds a small
        // s.
        QTest::newRow("a wrong password with blanks") << "7701234567"
                                                      << " Secret "
                                                      << "Invalid login credentials";
        QTest::newRow("not a merchant") << "7509999999"
                                        << "portal-pass"
                                        << "هذا الحساب غير مسجل كتاجر.";
    }

    void refusals()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, reason);
        Backend b;
        b.addMerchant("7701234567", "secret");
        // A portal customer's account: signed in by the auth service, without a merchant profile.
        const QString portalEmail = phoneToLoginEmail("+9647509999999", domain);
        b.backend.m_auth.accounts.insert(portalEmail, {"portal-1", "portal-pass"});
        // The profile table has no row for this phone, so the answer has to come from here.
        // Without it the case would end at the look-up, like the unknown phone, and not reach the
        // profile check.
        b.extraEmails.insert("+9647509999999", portalEmail);

        LoginState state(b.context);
        state.setPhone(phone);
        state.setPassword(password);
        QCOMPARE(test::run(state.loginWithPhone()), Outcome::Failed);
        // Nothing may be left behind, even for the portal account, which the auth service had
        // accepted: no preference is stored and no session stays open.
        QVERIFY(b.prefs.keys().isEmpty());
        QVERIFY(!b.backend.m_auth.currentSession().has_value());
        QVERIFY(!state.busy());
        QVERIFY(m_diag->text().contains(reason));
        for (const QString& line : m_diag->lines)
            QVERIFY2(!line.contains(password), qPrintable(line));
    }

    // The profile check comes after a successful sign-in, so refusing is not enough and the
    // session has to be ended as well: one attempt, then one sign-out.
    void aNonMerchantIsSignedOutAgain()
    {
        Backend b;
        const QString email = phoneToLoginEmail("+9647509999999", domain);
        b.backend.m_auth.accounts.insert(email, {"portal-1", "pw"});
        b.extraEmails.insert("+9647509999999", email);
        LoginState state(b.context);
        state.setPhone("7509999999");
        state.setPassword("pw");
        QCOMPARE(test::run(state.loginWithPhone()), Outcome::Failed);
        QCOMPARE(b.backend.m_auth.signInEmails, QStringList{email});
        QCOMPARE(b.backend.m_auth.signOuts, 1);
    }

    void aPushFailureDoesNotStopTheLogin()
    {
        Backend b;
        b.addMerchant("7701234567", "secret");
        LoginState state(b.context);
        state.setPushLogin([](const QString&) -> QCoro::Task<Status> {
            // The failure is returned as a status, and the sign-in goes on. As preferences are
            // saved after this step, stopping here would leave isLoggedIn unset.
            co_return Status::failure("network", "push service unreachable");
        });
        state.setPhone("7701234567");
        state.setPassword("secret");
        QCOMPARE(test::run(state.loginWithPhone()), Outcome::SignedIn);
        QVERIFY(b.prefs.flag("isLoggedIn"));
    }

    void aProcedureFailureIsNoAccount()
    {
        Backend b;
        // Inserting under the same name replaces the handler that the Backend constructor set.
        b.backend.procedures.insert("get_email_by_phone", [](const QVariantMap&) -> Result<QVariant> {
            return Error{"network", "offline", {}};
        });
        LoginState state(b.context);
        state.setPhone("7701234567");
        state.setPassword("secret");
        QCOMPARE(test::run(state.loginWithPhone()), Outcome::Failed);
        // Without an e-mail there is nothing to sign in with, so the failed look-up must end the
        // attempt before the auth service is asked.
        QVERIFY(b.backend.m_auth.signInEmails.isEmpty());
    }

    void aSecondPressWhileBusyDoesNothing()
    {
        Backend b;
        b.addMerchant("7701234567", "secret");
        // The delay keeps the first sign-in suspended in its backend call, so the second press
        // meets one that is still running.
        b.backend.latencyMs = 5;
        LoginState state(b.context);
        state.setPhone("7701234567");
        state.setPassword("secret");
        // A QCoro task starts running when it is called, up to its first suspension; that is why
        // busy is already true on the next line, before anything has been awaited.
        auto first = state.loginWithPhone();
        QVERIFY(state.busy());
        QCOMPARE(test::run(state.loginWithPhone()), Outcome::AlreadyBusy);
        // Tasks can be moved but not copied. The first sign-in must finish normally, undisturbed
        // by the refused press.
        QCOMPARE(test::run(std::move(first)), Outcome::SignedIn);
        // One look-up for two presses shows that the second stopped before the backend.
        QCOMPARE(b.backend.rpcCalls.size(), 1);
    }

private:
    // Optional, so that the capture lives from init to cleanup and not as long as the test object.
    // Each data row therefore starts with no lines, which the exact log comparison needs.
    std::optional<test::DiagCapture> m_diag;
};

// Gives the test an event loop without a GUI, which is enough for coroutines and timers.
QTEST_GUILESS_MAIN(LoginStateTest)
#include "LoginStateTest.moc"
