/*
 * Exercises a delegate's sign-in on a device that already belongs to a merchant, using a fake
 * context whose backend and preferences live inside the test. The table-driven case seeds delegate
 * rows, runs one sign-in, then checks the outcome, the notice, the stored preference keys and the
 * session the backend holds. Two further cases cover a network error and a second press during a
 * running sign-in. Each run builds its own context, so no state passes between them.
 */
#include "app/account/DelegateLoginState.h"

#include "common/PasswordGate.h"
#include "support/FakeContext.h"

#include <QTest>

using namespace velto;
using namespace velto::app;
using Outcome = DelegateLoginState::Outcome;

// QTest keeps column values in QVariant, so the enum needs a metatype before it can be a data
// column. The macro has to stand at global scope, outside any namespace, hence the fully qualified
// name.
Q_DECLARE_METATYPE(velto::app::DelegateLoginState::Outcome)

namespace {

// Takes the password as plain text and stores its digest, so the seeded row has the digest form
// while the cases can type the same plain text. `merchant` lands in `user_id` and decides whose
// delegate the row is.
RowMap delegate(const QString& id, const QString& username, const QString& password, const QString& merchant,
                bool active)
{
    return RowMap{{QStringLiteral("id"), id},
                  {QStringLiteral("username"), username},
                  {QStringLiteral("password"), passwordDigest(password)},
                  {QStringLiteral("user_id"), merchant},
                  {QStringLiteral("isactive"), active}};
}

} // namespace

class DelegateLoginStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signIn_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("message");
        // The refusals in this table share one text, so the person signing in cannot tell a wrong
        // password from a switched-off account or another merchant's delegate.
        const QString wrong = QStringLiteral("❌ اسم المستخدم أو كلمة المرور خاطئة");
        QTest::newRow("own active delegate") << "ali"
                                             << "pass1234" << Outcome::SignedIn << QString();
        // The seeded row is `ali` / `pass1234`; this passes only if both inputs are trimmed before
        // the comparison.
        QTest::newRow("blanks around both") << "  ali "
                                            << " pass1234  " << Outcome::SignedIn << QString();
        // Names are compared with case: `Ali` does not find `ali`, even with the right password.
        QTest::newRow("letter case differs") << "Ali"
                                             << "pass1234" << Outcome::Refused << wrong;
        QTest::newRow("wrong password") << "ali"
                                        << "pass12345" << Outcome::Refused << wrong;
        // Another merchant's delegate must never switch this device to that merchant.
        QTest::newRow("another merchant's delegate") << "omar"
                                                     << "pass1234" << Outcome::Refused << wrong;
        // The password is right here, so `isactive` being false is the sole cause of the refusal.
        QTest::newRow("switched-off delegate") << "sami"
                                               << "pass1234" << Outcome::Refused << wrong;
        QTest::newRow("password of blanks")
            << "ali"
            << "   " << Outcome::MissingInput << "⚠️ الرجاء إدخال جميع الحقول";
        // The store opens no session for a name it cannot tell apart.
        QTest::newRow("ambiguous name") << "twin"
                                        << "pass1234" << Outcome::Refused << wrong;
    }
    void signIn()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(Outcome, outcome);
        QFETCH(QString, message);
        test::FakeContext fx;
        // The refused rows expect `UserID` to equal this id although the test never writes it: the
        // device is the merchant's before the delegate signs in.
        const QString merchant =
            fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        (void)fx.prefs.setText(prefkey::cachedProfile, QStringLiteral("{}"));
        RowList& delegates = fx.backend.tables[QStringLiteral("delegates")];
        delegates << delegate("7", "ali", "pass1234", merchant, true)
                  << delegate("8", "omar", "pass1234", "other-merchant", true)
                  << delegate("9", "sami", "pass1234", merchant, false)
                  << delegate("10", "twin", "pass1234", merchant, true)
                  << delegate("11", "twin", "pass1234", merchant, true);
        DelegateLoginState signIn(fx.context);
        // Attached before the call, so that a notice raised during the sign-in is recorded.
        const auto notices = test::noticesOf(&signIn);
        QCOMPARE(test::run(signIn.signInDelegate(username, password)), outcome);
        // `value(0)` gives an empty string when no notice was raised, which is what the successful
        // rows expect.
        QCOMPARE(notices->value(0), message);
        QVERIFY(!signIn.busy());

        if (outcome == Outcome::SignedIn) {
            QVERIFY(fx.prefs.flag(prefkey::isLoggedIn));
            QVERIFY(fx.prefs.flag(prefkey::isDelegate));
            // A delegate works under the merchant's identity: `UserID` keeps the merchant's id and
            // the delegate's own id, 7, goes to `DelegateID`.
            QCOMPARE(fx.prefs.text(prefkey::UserID), merchant);
            QCOMPARE(fx.prefs.text(prefkey::DelegateID), QStringLiteral("7"));
            QCOMPARE(fx.prefs.text(prefkey::cachedProfile), QStringLiteral("{}")); // other keys stay
        } else {
            // Checks that the keys are absent, not just false or empty: a refusal must not write
            // them at all.
            QVERIFY(!fx.prefs.contains(prefkey::isDelegate));
            QVERIFY(!fx.prefs.contains(prefkey::DelegateID));
            QCOMPARE(fx.prefs.text(prefkey::UserID), merchant);
        }
        // The store checks the name and password and answers the delegate's own session; the
        // device reads no delegate's row (nor its digest) itself.
        if (outcome == Outcome::SignedIn)
            QCOMPARE(fx.backend.m_auth.session->delegateId, QStringLiteral("7"));
        else if (fx.backend.m_auth.session)
            QVERIFY(fx.backend.m_auth.session->delegateId.isEmpty()); // the merchant's stays
        QVERIFY(fx.backend.queriesOn(QStringLiteral("delegates")).isEmpty());
    }

    // An error from the service gives `Failed`, kept apart from `Refused`, which is the answer to
    // bad credentials.
    void lookupFailureWritesNothing()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        fx.backend.m_auth.signInRefusal = Error{QStringLiteral("network"), QStringLiteral("offline"), {}};
        DelegateLoginState signIn(fx.context);
        QCOMPARE(test::run(signIn.signInDelegate(QStringLiteral("ali"), QStringLiteral("pass1234"))),
                 Outcome::Failed);
        QVERIFY(!fx.prefs.contains(prefkey::isDelegate));
    }

    void secondPressWhileBusyDoesNothing()
    {
        test::FakeContext fx;
        const QString merchant =
            fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret123"));
        fx.backend.tables[QStringLiteral("delegates")] << delegate("7", "ali", "pass1234", merchant, true);
        DelegateLoginState signIn(fx.context);
        // The call runs far enough to set the busy flag before anyone waits on it, so `first`
        // stands for a sign-in still in progress.
        auto first = signIn.signInDelegate(QStringLiteral("ali"), QStringLiteral("pass1234"));
        QVERIFY(signIn.busy());
        QCOMPARE(test::run(signIn.signInDelegate(QStringLiteral("ali"), QStringLiteral("pass1234"))),
                 Outcome::Busy);
        // The refused second press must not disturb the first, which still completes normally.
        QCOMPARE(test::run(std::move(first)), Outcome::SignedIn);
        // The outcomes alone would not show a duplicate request; the fake's record proves that
        // just one reached the service.
        QCOMPARE(fx.backend.m_auth.delegateSignIns.size(), 1);
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(DelegateLoginStateTest)
#include "DelegateLoginStateTest.moc"
