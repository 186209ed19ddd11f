/*
 * Checks sign-up, sign-in, sign-out, the restoring of sessions and password changes against a
 * local store. A sign-up needs a proof that the phone was confirmed with a code, so the signUp
 * helper makes one, and most cases start from it or from signUpMerchant. A session lives in two
 * places, as JSON in the client's preferences and as token digests in auth_sessions, and the tests
 * look at both. To see what outlasts a client, a test opens another one on the same store, with
 * m_clock moved on where the age of a session matters.
 */
#include "backend/local/services/LocalAuth.h"

#include "backend/local/services/Passwords.h"
#include "core/Diagnostics.h"
#include "support/StoreFixture.h"

#include <QJsonDocument>
#include <QSignalSpy>

using namespace velto;
using namespace velto::test;

namespace {

// A sign-up as the wizard makes it: the phone of the e-mail proved with a code just before.
QCoro::Task<Result<AuthUser>> signUp(local::LocalBackendClient& client, const QString& email,
                                     const QString& password)
{
    const QString proof = provePhone(client, email.trimmed().section(QLatin1Char('@'), 0, 0));
    return client.auth().signUp(email, password, proof);
}

} // namespace

class LocalAuthTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        // A new preference store for each case, or a session kept by the last one would be offered
        // to the new store. cleanup has dropped the client by then, so it no longer uses the one
        // replaced.
        m_prefs = std::make_unique<FakePreferenceStore>();
        m_client = m_store->openClient(*m_prefs, m_clock);
    }
    void cleanup()
    {
        // The client goes first, then the store under it. A sink set by a case refers to its local
        // list and must not reach the next case.
        m_client.reset();
        m_store.reset();
        diag::setSink({});
    }

    // The keys of stored secrets are PBKDF2-HMAC-SHA256 as published: a secret stored by any
    // earlier build still verifies.
    void secretKeysFollowThePublishedDerivation_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("keyHex");
        QTest::newRow("one round") << QByteArray("password") << QByteArray("salt") << 1
                                   << QByteArray(
                                          "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        QTest::newRow("4096 rounds")
            << QByteArray("password") << QByteArray("salt") << 4096
            << QByteArray("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
        // 128 hex digits are 64 bytes. SHA-256 yields 32 at a time, so this row is the one that
        // needs a second block and its counter.
        QTest::newRow("two blocks")
            << QByteArray("passwd") << QByteArray("salt") << 1
            << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                          "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
        // This key belongs to the present value of Passwords::Iterations and has to be worked out
        // anew if that changes. The password outside ASCII also pins its encoding as UTF-8.
        QTest::newRow("arabic secret, the policy's rounds")
            << QStringLiteral("كلمة-السر").toUtf8() << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")
            << local::Passwords::Iterations
            << QByteArray("ca13c10e9edb5c730e24caaa039fec0210658057f7ee996e2d43c09105727483");
    }
    void secretKeysFollowThePublishedDerivation()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, keyHex);
        const QByteArray key = QByteArray::fromHex(keyHex);
        QCOMPARE(local::Passwords::pbkdf2Sha256(password, salt, iterations, int(key.size())).toHex(), keyHex);
        // The row with the policy's count goes on to verify, with a stored text put together by
        // hand: scheme, rounds, salt and key between dollar signs, the last two in Base64. If
        // verify stopped reading this format, secrets already stored in it would no longer open
        // their accounts, and this check would show it.
        if (iterations == local::Passwords::Iterations) {
            const QString stored =
                QStringLiteral("pbkdf2-sha256$%1$%2$%3")
                    .arg(iterations)
                    .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
            QVERIFY(local::Passwords::verify(QString::fromUtf8(password), stored));
            QVERIFY(!local::Passwords::verify(QStringLiteral("كلمة-السر2"), stored));
        }
    }

    void signUpAnswersSignedInAndStoresOnlyDigests()
    {
        QSignalSpy changed(&m_client->auth(), &AuthClient::authStateChanged);
        // The blanks and the capital V are there to show that the address is stored trimmed and in
        // lower case.
        auto user =
            run(signUp(*m_client, QStringLiteral(" 9647701234567@Velto.app "), QStringLiteral("Secret-123")));
        QVERIFY2(user.ok(), why(user));
        QCOMPARE(user->email, QStringLiteral("9647701234567@velto.app"));
        QVERIFY(!user->id.isEmpty());
        QCOMPARE(m_client->auth().currentUser()->id, user->id);
        QCOMPARE(changed.count(), 1);
        const AuthSession session = *m_client->auth().currentSession();
        QVERIFY(session.accessToken.size() >= 40);
        QVERIFY(session.refreshToken != session.accessToken);
        // Counted in seconds. The exact match holds because the fake clock does not move between
        // the sign-up and this line.
        QCOMPARE(session.expiresAt,
                 m_clock.now().toSecsSinceEpoch() + local::LocalAuth::AccessLifetimeSeconds);

        // The session is kept under the label's key.
        const QJsonObject kept =
            QJsonDocument::fromJson(m_prefs->text(QStringLiteral("sb-local-auth-token")).toUtf8()).object();
        QCOMPARE(kept.value(QStringLiteral("access_token")).toString(), session.accessToken);
        QCOMPARE(kept.value(QStringLiteral("refresh_token")).toString(), session.refreshToken);
        QCOMPARE(kept.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
                 user->id);

        // The store holds a salted, slow digest of the password and digests of the tokens.
        auto& db = m_client->database();
        const QString secret =
            scalar(db, QStringLiteral("SELECT encrypted_password FROM auth_users")).toString();
        const QStringList parts = secret.split(QLatin1Char('$'));
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0), QStringLiteral("pbkdf2-sha256"));
        QVERIFY(parts.at(1).toInt() >= 100000);
        QVERIFY(!secret.contains(QStringLiteral("Secret-123")));
        // A plain SHA-256 of the password would be the same for all who choose it, so that must
        // not be in the secret either.
        QVERIFY(!secret.contains(local::Passwords::sha256Hex(QStringLiteral("Secret-123"))));
        // The tokens as such match no row; the refresh token is found by its digest just below.
        // Were they stored as they are, this count would be 1.
        QCOMPARE(
            scalar(db,
                   QStringLiteral(
                       "SELECT COUNT(*) FROM auth_sessions WHERE access_digest = ? OR refresh_digest = ?"),
                   {session.accessToken, session.refreshToken})
                .toInt(),
            0);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM auth_sessions WHERE refresh_digest = ?"),
                        {local::Passwords::tokenDigest(session.refreshToken)})
                     .toInt(),
                 1);

        // Two accounts with one password get different salts.
        must(run(signUp(*m_client, QStringLiteral("9647701234568@velto.app"), QStringLiteral("Secret-123"))),
             "second account");
        // Both accounts share a password, so it is the salt that makes the two secrets differ.
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT COUNT(DISTINCT encrypted_password) FROM auth_users")).toInt(),
            2);
    }

    void refusedSignUps_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::newRow("same e-mail") << "9647701234567@velto.app"
                                     << "Other-456" << local::autherr::UserAlreadyExists;
        // Addresses are compared in lower case, so this is the account that exists already.
        QTest::newRow("same e-mail, other case") << "9647701234567@VELTO.app"
                                                 << "Other-456" << local::autherr::UserAlreadyExists;
        QTest::newRow("short password") << "9647700000009@velto.app"
                                        << "12345" << local::autherr::WeakPassword;
        QTest::newRow("no e-mail") << "9647700000009"
                                   << "Other-456" << local::autherr::InvalidEmail;
        // A proper address, but its first part is no phone number, so there is no phone to prove.
        QTest::newRow("not a phone's e-mail") << "someone@velto.app"
                                              << "Other-456" << local::autherr::InvalidEmail;
    }
    void refusedSignUps()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        const AuthUser first = must(
            run(signUp(*m_client, QStringLiteral("9647701234567@velto.app"), QStringLiteral("Secret-123"))),
            "first account");
        auto again = run(signUp(*m_client, email, password));
        QVERIFY(!again.ok());
        QCOMPARE(again.error().code, code);
        QCOMPARE(again.error().details, QStringLiteral("auth"));
        // The refusal leaves the signed-in account and the store as they were.
        QCOMPARE(m_client->auth().currentUser()->id, first.id);
        QCOMPARE(scalar(m_client->database(), QStringLiteral("SELECT COUNT(*) FROM auth_users")).toInt(), 1);
    }

    // An account is made only for a phone proved with a code on this store a moment before, and
    // one proof opens one account: a code confirmed for one phone opens no account of another.
    void signUpClaimsAFreshProofOfItsPhone()
    {
        const QString email = QStringLiteral("9647701234567@velto.app");
        const QString password = QStringLiteral("Secret-123");
        // Three refusals follow: no proof, a proof of another phone, and one that is too old. The
        // password and address are good in each, so the proof is what decides.
        auto unproved = run(m_client->auth().signUp(email, password, QString()));
        QVERIFY(!unproved.ok());
        QCOMPARE(unproved.error().code, QString::fromLatin1(local::autherr::PhoneNotVerified));
        QCOMPARE(unproved.error().details, QStringLiteral("auth"));

        const QString otherPhone = provePhone(*m_client, QStringLiteral("7709999999"));
        auto other = run(m_client->auth().signUp(email, password, otherPhone));
        QVERIFY(!other.ok());
        QCOMPARE(other.error().code, QString::fromLatin1(local::autherr::PhoneNotVerified));

        const QString old = provePhone(*m_client, QStringLiteral("7701234567"));
        // 31 minutes, or 1'860'000 ms, is longer than a proof holds. The phone is the right one
        // this time.
        m_clock.advanceMs(31 * 60 * 1000);
        auto stale = run(m_client->auth().signUp(email, password, old));
        QCOMPARE(stale.ok() ? QString() : stale.error().code,
                 QString::fromLatin1(local::autherr::PhoneNotVerified));
        QCOMPARE(scalar(m_client->database(), QStringLiteral("SELECT COUNT(*) FROM auth_users")).toInt(), 0);

        // Through the one-time-code function itself, as the wizard proves it.
        QString code;
        m_client->setOtpDelivery([&code](const QString&, const QString& sent) { code = sent; });
        // The phone is written in three ways: with +964 for sending, with 0 for verifying and with
        // 964 in the address. All three have to come down to one number for the proof to fit.
        const QJsonObject sendBody{{QStringLiteral("phone"), QStringLiteral("+9647701234567")}};
        QCOMPARE(must(run(m_client->functions().invoke(QStringLiteral("otp"), sendBody,
                                                       QStringLiteral("/otp/send"))),
                      "send")
                     .status,
                 200);
        const QJsonObject verifyBody{{QStringLiteral("phone"), QStringLiteral("07701234567")},
                                     {QStringLiteral("code"), code}};
        const QString proof = must(run(m_client->functions().invoke(QStringLiteral("otp"), verifyBody,
                                                                    QStringLiteral("/otp/verify"))),
                                   "verify")
                                  .json()
                                  .value(QStringLiteral("proof"))
                                  .toString();
        QVERIFY2(run(m_client->auth().signUp(email, password, proof)).ok(), "a proved phone signs up");
        must(run(m_client->auth().signOut()), "sign out");
        // With the account still there, the second sign-up could be refused as a duplicate. Taking
        // it away leaves the spent proof as the reason.
        must(m_client->database().run(QStringLiteral("DELETE FROM auth_users")), "forget the account");
        auto again = run(m_client->auth().signUp(email, password, proof));
        QCOMPARE(again.ok() ? QString() : again.error().code,
                 QString::fromLatin1(local::autherr::PhoneNotVerified));
    }

    void signIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << "9647701234567@velto.app"
                                        << "Secret-123" << true;
        QTest::newRow("e-mail in other case") << "9647701234567@VELTO.APP"
                                              << "Secret-123" << true;
        QTest::newRow("wrong password") << "9647701234567@velto.app"
                                        << "Secret-124" << false;
        // A password is taken as it is, blanks included, unlike an e-mail.
        QTest::newRow("password with blanks") << "9647701234567@velto.app"
                                              << " Secret-123" << false;
        QTest::newRow("unknown e-mail") << "9647700000000@velto.app"
                                        << "Secret-123" << false;
        QTest::newRow("empty password") << "9647701234567@velto.app"
                                        << "" << false;
    }
    void signIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        const AuthUser user = must(
            run(signUp(*m_client, QStringLiteral("9647701234567@velto.app"), QStringLiteral("Secret-123"))),
            "account");
        // Signing up signs in, so that session has to go first, or currentUser below would say
        // nothing about the sign-in.
        must(run(m_client->auth().signOut()), "sign out");
        auto session = run(m_client->auth().signInWithPassword(email, password));
        QCOMPARE(session.ok(), accepted);
        if (accepted) {
            QCOMPARE(session->user.id, user.id);
            QCOMPARE(m_client->auth().currentUser()->id, user.id);
        } else {
            // An unknown address gets the same code and message as a wrong password, so the reply
            // does not tell which addresses have an account.
            QCOMPARE(session.error().code, QString::fromLatin1(local::autherr::InvalidCredentials));
            QCOMPARE(session.error().message, QStringLiteral("Invalid login credentials"));
            QVERIFY(!m_client->auth().currentUser());
            QVERIFY(!m_prefs->contains(QStringLiteral("sb-local-auth-token")));
        }
    }

    void signOutRevokesTheSession()
    {
        must(run(signUp(*m_client, QStringLiteral("9647701234567@velto.app"), QStringLiteral("Secret-123"))),
             "account");
        const QString kept = m_prefs->text(QStringLiteral("sb-local-auth-token"));
        QSignalSpy changed(&m_client->auth(), &AuthClient::authStateChanged);
        QVERIFY(run(m_client->auth().signOut()).ok());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!m_client->auth().currentUser());
        QVERIFY(!m_client->auth().currentSession());
        QVERIFY(!m_prefs->contains(QStringLiteral("sb-local-auth-token")));
        // The row is deleted, not marked, and that is what makes a kept copy useless.
        QCOMPARE(scalar(m_client->database(), QStringLiteral("SELECT COUNT(*) FROM auth_sessions")).toInt(),
                 0);

        // A copy of the old session kept elsewhere no longer signs anybody in.
        FakePreferenceStore copy;
        must(copy.setText(QStringLiteral("sb-local-auth-token"), kept), "copy");
        auto other = m_store->openClient(copy, m_clock);
        QVERIFY(!other->auth().currentUser());
        // The new client has checked the copy against the store. A session the store does not know
        // is also removed from the preferences, so it is not tried again at the next start.
        QVERIFY(!copy.contains(QStringLiteral("sb-local-auth-token")));
    }

    void sessionRestoredByANewClient_data()
    {
        QTest::addColumn<qint64>("laterMs");
        // Names the field of the kept JSON that gets a random token instead; "garbage" replaces
        // the whole text, and an empty string changes nothing.
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<bool>("restored");
        QTest::newRow("fresh") << qint64(60'000) << "" << true;
        QTest::newRow("access token ran out") << qint64(2 * 3600'000) << "" << true;
        // The access token is still good here, yet the session is dropped: the refresh token has
        // to match as well.
        QTest::newRow("unknown refresh token") << qint64(60'000) << "refresh_token" << false;
        // The other way round the session lives on, since a matching refresh token is enough to
        // get a new pair.
        QTest::newRow("forged access token, refresh kept") << qint64(60'000) << "access_token" << true;
        QTest::newRow("not a session") << qint64(0) << "garbage" << false;
    }
    void sessionRestoredByANewClient()
    {
        QFETCH(qint64, laterMs);
        QFETCH(QString, tamper);
        QFETCH(bool, restored);
        const AuthUser user = must(
            run(signUp(*m_client, QStringLiteral("9647701234567@velto.app"), QStringLiteral("Secret-123"))),
            "account");
        const AuthSession before = *m_client->auth().currentSession();
        QJsonObject kept =
            QJsonDocument::fromJson(m_prefs->text(QStringLiteral("sb-local-auth-token")).toUtf8()).object();
        if (tamper == QLatin1String("garbage"))
            must(m_prefs->setText(QStringLiteral("sb-local-auth-token"), QStringLiteral("{not json")),
                 "tamper");
        else if (!tamper.isEmpty()) {
            kept.insert(tamper, local::Passwords::randomToken());
            must(m_prefs->setText(QStringLiteral("sb-local-auth-token"),
                                  QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact))),
                 "tamper");
        }
        // The first client is gone before the clock moves, so it cannot renew anything, and the
        // next one learns of the session from the preferences.
        m_client.reset();
        m_clock.advanceMs(laterMs);

        auto next = m_store->openClient(*m_prefs, m_clock);
        QCOMPARE(bool(next->auth().currentUser()), restored);
        if (!restored) {
            QVERIFY(!m_prefs->contains(QStringLiteral("sb-local-auth-token")));
            return;
        }
        QCOMPARE(next->auth().currentUser()->id, user.id);
        const AuthSession after = *next->auth().currentSession();
        QVERIFY(after.expiresAt > m_clock.now().toSecsSinceEpoch());
        // A token that ran out or did not match was replaced, with the refresh token the renewal
        // took, and the new ones are what is kept.
        const bool renewed = laterMs >= 3600'000 || !tamper.isEmpty();
        // Both tokens change or neither does. After a minute with nothing tampered they are the
        // same; two hours make 7'200'000 ms, over the 3'600'000 used as the limit above, and both
        // are new.
        QCOMPARE(after.accessToken == before.accessToken, !renewed);
        QCOMPARE(after.refreshToken == before.refreshToken, !renewed);
        // The new pair has to be written back, or the next start would come with tokens that are
        // no longer good.
        const QJsonObject now =
            QJsonDocument::fromJson(m_prefs->text(QStringLiteral("sb-local-auth-token")).toUtf8()).object();
        QCOMPARE(now.value(QStringLiteral("access_token")).toString(), after.accessToken);
        QCOMPARE(now.value(QStringLiteral("refresh_token")).toString(), after.refreshToken);
        // And the restored client asks as that user.
        auto profile =
            run(next->rpc(QStringLiteral("restore_payment_tx"),
                          {{"p_payment_id", QStringLiteral("00000000-0000-4000-8000-000000000000")},
                           {"p_user_id", user.id}}));
        QVERIFY(profile.ok());
        // The id belongs to no payment. Getting as far as this answer shows that the call was
        // taken as coming from the user. The error is part of the reply, so the result itself is
        // ok.
        QCOMPARE(profile->toMap().value(QStringLiteral("error")).toString(),
                 QStringLiteral("payment_not_found"));
    }

    void storageKeyFollowsTheLabel()
    {
        FakePreferenceStore prefs;
        auto client = m_store->openClient(prefs, m_clock, QStringLiteral("abcdefgh"));
        must(run(signUp(*client, QStringLiteral("9647701234567@velto.app"), QStringLiteral("Secret-123"))),
             "account");
        // The other cases open the client without a label and find sb-local-auth-token. Comparing
        // the whole key list also shows that nothing else is kept there.
        QCOMPARE(prefs.keys(), QStringList{QStringLiteral("sb-abcdefgh-auth-token")});
    }

    void updatePasswordChangesBothSecrets()
    {
        // signUpMerchant is used because the test needs a users_full_profile row, whose
        // password_hash is the second secret.
        const Account merchant =
            signUpMerchant(*m_client, QStringLiteral("7701234567"), QStringLiteral("Old-pass-1"));
        auto updated =
            run(m_client->auth().updatePassword(QStringLiteral("Old-pass-1"), QStringLiteral("New-pass-2")));
        QVERIFY2(updated.ok(), why(updated));
        QCOMPARE(updated->id, merchant.id);
        // The profile holds a bare SHA-256 of the password, beside the salted secret in
        // auth_users. Both have to change together; the sign-ins below show that the other one
        // did.
        QCOMPARE(scalar(m_client->database(),
                        QStringLiteral("SELECT password_hash FROM users_full_profile WHERE id = ?"),
                        {merchant.id})
                     .toString(),
                 local::Passwords::sha256Hex(QStringLiteral("New-pass-2")));

        must(run(m_client->auth().signOut()), "sign out");
        QVERIFY(!run(m_client->auth().signInWithPassword(merchant.email, QStringLiteral("Old-pass-1"))).ok());
        QVERIFY(run(m_client->auth().signInWithPassword(merchant.email, QStringLiteral("New-pass-2"))).ok());
    }

    void refusedPasswordUpdateChangesNothing_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::newRow("signed out") << false << "New-pass-2" << local::autherr::SessionMissing;
        QTest::newRow("too short") << true << "abc" << local::autherr::WeakPassword;
    }
    void refusedPasswordUpdateChangesNothing()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, password);
        QFETCH(QString, code);
        const Account merchant =
            signUpMerchant(*m_client, QStringLiteral("7701234567"), QStringLiteral("Old-pass-1"));
        if (!signedIn)
            must(run(m_client->auth().signOut()), "sign out");
        // The current password is right in both rows, so the refusal is due to the missing session
        // or the short new password.
        auto updated = run(m_client->auth().updatePassword(QStringLiteral("Old-pass-1"), password));
        QVERIFY(!updated.ok());
        QCOMPARE(updated.error().code, code);
        // Both secrets are looked at again: the hash in the profile here, and the one in
        // auth_users by the sign-in at the end.
        QCOMPARE(scalar(m_client->database(),
                        QStringLiteral("SELECT password_hash FROM users_full_profile WHERE id = ?"),
                        {merchant.id})
                     .toString(),
                 local::Passwords::sha256Hex(QStringLiteral("Old-pass-1")));
        // In the signed-out row this is a second sign-out, which has to succeed too.
        must(run(m_client->auth().signOut()), "sign out");
        QVERIFY(run(m_client->auth().signInWithPassword(merchant.email, QStringLiteral("Old-pass-1"))).ok());
    }

    // Walks through the steps that handle secrets: sign-up, password change, sign-out, a wrong and
    // a right sign-in, and a renewal. The sink is set first, so that the lines of the sign-up are
    // caught as well.
    void noSecretInTheLog()
    {
        QStringList lines;
        diag::setSink(
            [&](const QString& channel, const QString& line) { lines << channel + QLatin1Char('|') + line; });
        const Account merchant =
            signUpMerchant(*m_client, QStringLiteral("7701234567"), QStringLiteral("Old-pass-1"));
        const AuthSession first = *m_client->auth().currentSession();
        must(run(m_client->auth().updatePassword(QStringLiteral("Old-pass-1"), QStringLiteral("New-pass-2"))),
             "update");
        must(run(m_client->auth().signOut()), "sign out");
        QVERIFY(!run(m_client->auth().signInWithPassword(merchant.email, QStringLiteral("Wrong-3"))).ok());
        must(run(m_client->auth().signInWithPassword(merchant.email, QStringLiteral("New-pass-2"))),
             "sign in");
        const AuthSession second = *m_client->auth().currentSession();
        m_client.reset();
        m_clock.advanceMs(2 * 3600'000);
        // Two hours on, opening the client renews the session, which brings a third access token
        // into play.
        m_client = m_store->openClient(*m_prefs, m_clock);

        // Besides passwords and tokens the list has the plain hashes and pbkdf2, the start of a
        // stored secret, so a logged secret is found without knowing its salt.
        const QStringList secrets{QStringLiteral("Old-pass-1"),
                                  QStringLiteral("New-pass-2"),
                                  QStringLiteral("Wrong-3"),
                                  local::Passwords::sha256Hex(QStringLiteral("Old-pass-1")),
                                  local::Passwords::sha256Hex(QStringLiteral("New-pass-2")),
                                  first.accessToken,
                                  first.refreshToken,
                                  second.accessToken,
                                  second.refreshToken,
                                  m_client->auth().currentSession()->accessToken,
                                  QStringLiteral("pbkdf2")};
        for (const QString& line : std::as_const(lines))
            for (const QString& secret : secrets)
                QVERIFY2(!line.contains(secret, Qt::CaseInsensitive), qPrintable(line));
    }

private:
    FakeClock m_clock;
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<FakePreferenceStore> m_prefs;
    // Declared last and so destroyed first, before the preferences, store and clock it was opened
    // with.
    std::unique_ptr<local::LocalBackendClient> m_client;
};

QTEST_GUILESS_MAIN(LocalAuthTest)
#include "LocalAuthTest.moc"
