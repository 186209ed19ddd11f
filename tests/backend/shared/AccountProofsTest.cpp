// A phone's proof is its verifier's: a sign-up opens the account of its phone only with the proof
// that the phone's verified code answered, once and while it is fresh. A merchant profile's phone
// and e-mail are its account's, and a profile's password digest is the one its account's sign-up
// recorded. Tried through the client as an attacker would.
#include "backend/local/LocalBackendClient.h"
#include "support/SharedBackend.h"

using namespace velto;
using namespace velto::test;

namespace {

template <typename T> QString codeOf(const Result<T>& r)
{
    return r.ok() ? QString() : r.error().code;
}

const QString kMerchants = QStringLiteral("users_full_profile");
const QString kPortal = QStringLiteral("Customer_full_profile");

// What an attacker presents for a phone that its owner has just verified.
enum class Presented
{
    Nothing,
    MadeUp,
    AnotherPhonesProof,
    AnAccountsUsedProof, // of this phone, taken by an earlier sign-up
    AStaleProof,         // of this phone, verified over half an hour ago
};

// A write of a merchant's own profile and what the store answers.
struct ProfileWrite
{
    bool update = false; // the right profile is written first, then changed
    QString phone;       // empty: the account's
    QString email;       // empty: the account's
    QString code;        // empty: accepted
};

} // namespace

Q_DECLARE_METATYPE(Presented)
Q_DECLARE_METATYPE(ProfileWrite)

class AccountProofsTest : public QObject
{
    Q_OBJECT

public:
    explicit AccountProofsTest(BackendKind kind) : m_backend(kind) {}

private:
    QString nextNational() { return QStringLiteral("752%1").arg(++m_serial, 7, 10, QLatin1Char('0')); }

    // A new account signed in on the client, with no profile yet.
    Account newAccount(const QString& password = QStringLiteral("Secret-123"))
    {
        const QString national = nextNational();
        Account a{{}, emailFor(national), password, QStringLiteral("+964") + national};
        const QString proof = provePhone(*m_client, a.phone);
        a.id = must(run(m_client->auth().signUp(a.email, password, proof)), "sign up").id;
        return a;
    }

    // A proof of the phone that has gone stale: the embedded store's clock moves on past its
    // lifetime; the server's verification is dated back.
    QString staleProof(const QString& phone)
    {
        const QString proof = provePhone(*m_client, phone);
        if (m_backend.kind() == BackendKind::Embedded) {
            m_backend.advanceClock(31 * 60'000);
        } else {
            const QString dated = m_backend.postgres()->value(
                QStringLiteral(
                    "UPDATE velto_private.otp_codes SET verified_at = now() - interval '31 minutes' "
                    "WHERE proof_digest = velto_private.sha256_hex($1) RETURNING id"),
                {proof});
            if (dated.isEmpty())
                qFatal("the proof was not dated back");
        }
        return proof;
    }

    // Sends a code to the phone and answers it, as the phone's owner reads it.
    QString sentCode(const QString& phone)
    {
        QString code;
        auto* store = dynamic_cast<local::LocalBackendClient*>(m_client.get());
        if (store)
            store->setOtpDelivery([&code](const QString&, const QString& sent) { code = sent; });
        const QJsonObject body{{QStringLiteral("phone"), phone}};
        const auto sent =
            run(m_client->functions().invoke(QStringLiteral("otp"), body, QStringLiteral("/otp/send")));
        if (store)
            store->setOtpDelivery({});
        if (!sent || sent->status != 200)
            qFatal("no code sent: %s", sent ? sent->body.constData() : qPrintable(sent.error().toString()));
        if (store)
            return code;
        // The server's code goes to the SMS gateway only: the test sets it.
        if (m_backend.postgres()
                ->value(QStringLiteral("UPDATE velto_private.otp_codes SET code_digest = "
                                       "encode(extensions.hmac('123456', salt, 'sha256'), 'hex') "
                                       "WHERE phone = $1 AND NOT consumed RETURNING id"),
                        {phone})
                .isEmpty())
            qFatal("the code was not set");
        return QStringLiteral("123456");
    }

    QJsonObject verify(const QString& phone, const QString& code)
    {
        const QJsonObject body{{QStringLiteral("phone"), phone}, {QStringLiteral("code"), code}};
        const FunctionResponse answer = must(
            run(m_client->functions().invoke(QStringLiteral("otp"), body, QStringLiteral("/otp/verify"))),
            "verify");
        if (answer.status != 200)
            qFatal("verify answered %d", answer.status);
        return answer.json();
    }

    // Whether the account's own profile in `table` holds the digest of `password` (the password
    // gate's comparison).
    bool gateMatches(const QString& table, const Account& a, const QString& digest)
    {
        const auto found = run(m_client->from(table)
                                   .select(QStringLiteral("id"))
                                   .eq(QStringLiteral("id"), a.id)
                                   .eq(QStringLiteral("password_hash"), digest)
                                   .execute());
        if (!found)
            qFatal("gate: %s", qPrintable(found.error().toString()));
        return found->size() == 1;
    }

private slots:
    void initTestCase()
    {
        VELTO_START_SHARED_BACKEND(m_backend);
        m_client = m_backend.openClient(m_prefs);
    }

    void cleanup()
    {
        if (m_client)
            (void)run(m_client->auth().signOut());
    }

    // The phone's owner has just verified it; whatever else an attacker presents opens no account
    // (before the owner's sign-up, a fresh verification of the phone was all it took), and the
    // owner's own proof still does afterwards.
    void onlyTheVerifiersProofOpensTheAccount_data()
    {
        QTest::addColumn<Presented>("presented");
        QTest::newRow("no proof") << Presented::Nothing;
        QTest::newRow("a made-up proof") << Presented::MadeUp;
        QTest::newRow("another phone's proof") << Presented::AnotherPhonesProof;
        QTest::newRow("a proof an account took already") << Presented::AnAccountsUsedProof;
        QTest::newRow("a proof over half an hour old") << Presented::AStaleProof;
    }
    void onlyTheVerifiersProofOpensTheAccount()
    {
        QFETCH(Presented, presented);
        const QString national = nextNational();
        const QString phone = QStringLiteral("+964") + national;
        QString attackers;
        switch (presented) {
        case Presented::Nothing:
            break;
        case Presented::MadeUp:
            attackers = QString(64, QLatin1Char('a'));
            break;
        case Presented::AnotherPhonesProof:
            attackers = provePhone(*m_client, QStringLiteral("+964") + nextNational());
            break;
        case Presented::AnAccountsUsedProof:
            attackers = provePhone(*m_client, phone);
            QVERIFY(run(m_client->auth().signUp(QStringLiteral("964%1@used.app").arg(national),
                                                QStringLiteral("Earlier-123"), attackers))
                        .ok());
            QVERIFY(run(m_client->auth().signOut()).ok());
            break;
        case Presented::AStaleProof:
            attackers = staleProof(phone);
            break;
        }
        const QString owners = provePhone(*m_client, phone);

        const auto attempt =
            run(m_client->auth().signUp(emailFor(national), QStringLiteral("Attacker-1"), attackers));
        QCOMPARE(codeOf(attempt), QStringLiteral("phone_not_verified"));
        QCOMPARE(attempt.error().details, QStringLiteral("auth"));
        QVERIFY(!m_client->auth().currentUser());

        const auto owner =
            run(m_client->auth().signUp(emailFor(national), QStringLiteral("Owner-123"), owners));
        QVERIFY2(owner.ok(), why(owner));
        QCOMPARE(owner->email, emailFor(national));
        QVERIFY(run(m_client->auth().signOut()).ok());
        QVERIFY(
            run(m_client->auth().signInWithPassword(emailFor(national), QStringLiteral("Owner-123"))).ok());
    }

    // Only a right code answers a proof, and that proof opens the account.
    void theCodesCheckAnswersAProofOnlyWhenRight()
    {
        const QString national = nextNational();
        const QString phone = QStringLiteral("+964") + national;
        const QString code = sentCode(phone);
        const QString wrong = QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
        const QJsonObject refused{{QStringLiteral("valid"), false}};
        QCOMPARE(verify(phone, wrong), refused);
        const QJsonObject right = verify(QStringLiteral("0") + national, code);
        QCOMPARE(right.keys(), (QStringList{QStringLiteral("proof"), QStringLiteral("valid")}));
        QCOMPARE(right.value(QStringLiteral("valid")), QJsonValue(true));
        const QString proof = right.value(QStringLiteral("proof")).toString();
        QVERIFY(proof.size() >= 32);
        QCOMPARE(verify(phone, code), refused); // a code serves once
        const auto signedUp =
            run(m_client->auth().signUp(emailFor(national), QStringLiteral("Secret-123"), proof));
        QVERIFY2(signedUp.ok(), why(signedUp));
    }

    // A merchant profile's phone and e-mail are its account's, on insert and on update.
    void aMerchantProfileIsItsAccounts_data()
    {
        QTest::addColumn<ProfileWrite>("write");
        QTest::newRow("the account's phone and e-mail") << ProfileWrite{};
        QTest::newRow("another phone") << ProfileWrite{.phone = "+9647529999901", .code = "42501"};
        QTest::newRow("another e-mail") << ProfileWrite{.email = "9647529999902@velto.app", .code = "42501"};
        QTest::newRow("a change to another phone")
            << ProfileWrite{.update = true, .phone = "+9647529999903", .code = "42501"};
        QTest::newRow("a change to another e-mail")
            << ProfileWrite{.update = true, .email = "someone@velto.app", .code = "42501"};
    }
    void aMerchantProfileIsItsAccounts()
    {
        QFETCH(ProfileWrite, write);
        const Account a = newAccount();
        RowMap row{{"id", a.id}, {"email", a.email}, {"phone", a.phone}, {"display_name", "تاجر"}};
        RowMap values;
        values.insert(QStringLiteral("phone"), write.phone.isEmpty() ? a.phone : write.phone);
        values.insert(QStringLiteral("email"), write.email.isEmpty() ? a.email : write.email);
        if (write.update) {
            QVERIFY(run(m_client->from(kMerchants).insert(row).execute()).ok());
            const auto changed =
                run(m_client->from(kMerchants).update(values).eq(QStringLiteral("id"), a.id).execute());
            QCOMPARE(codeOf(changed), write.code);
        } else {
            row.insert(QStringLiteral("phone"), values.value(QStringLiteral("phone")));
            row.insert(QStringLiteral("email"), values.value(QStringLiteral("email")));
            QCOMPARE(codeOf(run(m_client->from(kMerchants).insert(row).execute())), write.code);
        }
        const bool accepted = write.code.isEmpty();
        QCOMPARE(m_backend.count(kMerchants, QStringLiteral("id"), a.id), qint64(write.update || accepted));
        if (write.update) {
            QCOMPARE(m_backend.valueOf(kMerchants, QStringLiteral("phone"), a.id), a.phone);
            QCOMPARE(m_backend.valueOf(kMerchants, QStringLiteral("email"), a.id), a.email);
        }
    }

    // A profile's password digest is the one the account's sign-up recorded, whatever the client
    // sends, and no client changes it afterwards (an update or an upsert of it is refused).
    void aProfilesPasswordDigestIsItsAccounts_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariant>("sent"); // invalid: none sent
        QTest::newRow("a merchant's, a forged digest") << kMerchants << QVariant(QStringLiteral("forged"));
        QTest::newRow("a merchant's, none") << kMerchants << QVariant();
        QTest::newRow("a portal customer's, a forged digest")
            << kPortal << QVariant(QStringLiteral("forged"));
        QTest::newRow("a portal customer's, none") << kPortal << QVariant();
    }
    void aProfilesPasswordDigestIsItsAccounts()
    {
        QFETCH(QString, table);
        QFETCH(QVariant, sent);
        const Account a = newAccount(QStringLiteral("  Gate-pass-1 "));
        const QString digest = local::Passwords::sha256Hex(QStringLiteral("Gate-pass-1"));
        RowMap row{{"id", a.id}, {"email", a.email}, {"phone", a.phone}};
        if (sent.isValid())
            row.insert(QStringLiteral("password_hash"), sent);
        const auto inserted = run(m_client->from(table).insert(row).execute());
        QVERIFY2(inserted.ok(), why(inserted));
        QVERIFY(gateMatches(table, a, digest));
        QVERIFY(!gateMatches(table, a, QStringLiteral("forged")));

        const RowMap forged{{"password_hash", local::Passwords::sha256Hex(QStringLiteral("mine-now"))}};
        QCOMPARE(codeOf(run(m_client->from(table).update(forged).eq(QStringLiteral("id"), a.id).execute())),
                 QStringLiteral("42501"));
        RowMap again = row;
        again.insert(QStringLiteral("password_hash"), forged.value(QStringLiteral("password_hash")));
        QCOMPARE(codeOf(run(m_client->from(table).upsert(again, QStringLiteral("id")).execute())),
                 QStringLiteral("42501"));
        QVERIFY(gateMatches(table, a, digest));
        // The rest of the profile is still the account's to change.
        const RowMap name{{"display_name", QStringLiteral("اسم جديد")}};
        QCOMPARE(codeOf(run(m_client->from(table).update(name).eq(QStringLiteral("id"), a.id).execute())),
                 QString());
    }

private:
    SharedBackend m_backend;
    FakePreferenceStore m_prefs;
    std::unique_ptr<BackendClient> m_client;
    int m_serial = 0;
};

VELTO_SHARED_BACKEND_MAIN(AccountProofsTest)
#include "AccountProofsTest.moc"
