// Sessions and sign-ins as the store keeps them safe by itself, on either backend: a password
// change asks for the current password, a refresh token is taken once and ends unused, and an
// account refuses passwords for a while after repeated wrong ones.
#include "backend/local/services/Passwords.h"
#include "support/SharedBackend.h"

using namespace velto;
using namespace velto::test;

namespace {

QString codeOf(const Result<AuthSession>& r)
{
    return r.ok() ? QString() : r.error().code;
}

QString codeOf(const Result<AuthUser>& r)
{
    return r.ok() ? QString() : r.error().code;
}

// A client of its own whose preferences hold what `from` holds now (the device's stored sign-in).
void copyPreferences(const FakePreferenceStore& from, FakePreferenceStore& to)
{
    for (const QString& key : from.keys())
        QVERIFY(to.setText(key, from.text(key)).ok());
}

struct PasswordChange
{
    QString current; // the current password as typed; "right" stands for the account's own
    QString code;    // the refusal, or empty
};

} // namespace

Q_DECLARE_METATYPE(PasswordChange)

class AccountSessionsTest : public QObject
{
    Q_OBJECT

public:
    explicit AccountSessionsTest(BackendKind kind) : m_backend(kind) {}

private:
    SharedBackend m_backend;

    bool embedded() const { return m_backend.kind() == BackendKind::Embedded; }

    void plant(const QString& sql, const QVariantList& params)
    {
        QString why;
        QVERIFY2(m_backend.plant(sql, params, &why), qPrintable(why));
    }

    // The access tokens of the account's sessions run out now, as an hour gone by does.
    void endAccess(const QString& uid)
    {
        if (embedded())
            m_backend.advanceClock(qint64(3601) * 1000);
        else
            plant(QStringLiteral("UPDATE velto_private.sessions SET access_expires_at = now() - interval '1 "
                                 "second' WHERE user_id = $1"),
                  {uid});
    }

    // The account's refresh tokens were last used `days` days ago (and its access tokens ran out).
    void ageSessions(const QString& uid, int days)
    {
        if (embedded()) {
            m_backend.advanceClock(qint64(days) * 86400 * 1000);
            return;
        }
        plant(QStringLiteral(
                  "UPDATE velto_private.sessions SET created_at = now() - CAST($2 AS interval), "
                  "refreshed_at = now() - CAST($2 AS interval), access_expires_at = now() - interval "
                  "'1 second' WHERE user_id = $1"),
              {uid, QStringLiteral("%1 days").arg(days)});
    }

    // How many seconds the account still refuses passwords (0 when it does not).
    qint64 waitSeconds(const QString& uid)
    {
        if (embedded()) {
            const QString until = m_backend.scalar(
                QStringLiteral("SELECT sign_in_wait_until FROM auth_users WHERE id = $1"), {uid});
            if (until.isEmpty())
                return 0;
            return qMax<qint64>(0, until.toLongLong() - m_backend.clock()->nowUtc().toSecsSinceEpoch());
        }
        const QString left = m_backend.scalar(
            QStringLiteral("SELECT CAST(round(EXTRACT(EPOCH FROM sign_in_wait_until - now())) "
                           "AS bigint) FROM velto_private.users WHERE id = $1"),
            {uid});
        return qMax<qint64>(0, left.toLongLong());
    }

    // The account's wait goes by.
    void passWait(const QString& uid)
    {
        if (embedded())
            m_backend.advanceClock((waitSeconds(uid) + 1) * 1000);
        else
            plant(QStringLiteral(
                      "UPDATE velto_private.users SET sign_in_wait_until = now() - interval '1 second' "
                      "WHERE id = $1"),
                  {uid});
    }

    // Whether the password gate (the profile's digest, compared inside the store) takes `password`.
    static bool gateOpens(const Shopkeeper& keeper, const QString& password)
    {
        const RowList rows =
            fetch(keeper.from(QStringLiteral("users_full_profile"))
                      .select(QStringLiteral("id"))
                      .eq(QStringLiteral("id"), keeper.uid())
                      .eq(QStringLiteral("password_hash"), local::Passwords::sha256Hex(password)));
        return rows.size() == 1;
    }

    Result<AuthSession> signIn(const Account& account, const QString& password)
    {
        FakePreferenceStore prefs;
        auto device = m_backend.openClient(prefs);
        return run(device->auth().signInWithPassword(account.email, password));
    }

private slots:
    void initTestCase() { VELTO_START_SHARED_BACKEND(m_backend); }

    // Only the holder of the current password changes it; a refused change leaves the sign-in
    // secret and the gate's digest as they were, and a change moves both.
    void aPasswordChangeAsksForTheCurrentOne_data()
    {
        QTest::addColumn<PasswordChange>("c");
        QTest::newRow("the right current password") << PasswordChange{QStringLiteral("right"), {}};
        QTest::newRow("a wrong current password")
            << PasswordChange{QStringLiteral("Secret-124"), QStringLiteral("invalid_credentials")};
        QTest::newRow("no current password")
            << PasswordChange{QString(), QStringLiteral("invalid_credentials")};
    }
    void aPasswordChangeAsksForTheCurrentOne()
    {
        QFETCH(PasswordChange, c);
        const auto keeper = m_backend.newMerchant();
        const Account& account = keeper->account;
        const QString fresh = QStringLiteral("Fresh-pass-7");
        const QString current = c.current == QLatin1String("right") ? account.password : c.current;
        const auto changed = run(keeper->client->auth().updatePassword(current, fresh));
        QCOMPARE(codeOf(changed), c.code);
        const bool done = c.code.isEmpty();
        QCOMPARE(gateOpens(*keeper, fresh), done);
        QCOMPARE(gateOpens(*keeper, account.password), !done);
        QCOMPARE(codeOf(signIn(account, account.password)),
                 done ? QStringLiteral("invalid_credentials") : QString());
        QCOMPARE(codeOf(signIn(account, fresh)), done ? QString() : QStringLiteral("invalid_credentials"));
    }

    // Each renewal replaces the refresh token: the device keeps the new one, a window sharing
    // its preferences goes on with it, and a copy of the old one opens nothing.
    void aRefreshTokenIsTakenOnce()
    {
        const auto keeper = m_backend.newMerchant();
        const QString first = keeper->client->auth().currentSession()->refreshToken;
        FakePreferenceStore stale;
        copyPreferences(keeper->prefs, stale);
        auto window = m_backend.openClient(keeper->prefs);
        QVERIFY(window->auth().currentUser());

        endAccess(keeper->uid());
        const RowList mine =
            fetch(keeper->from(QStringLiteral("user_settings")).select(QStringLiteral("user_id")));
        QCOMPARE(mine.size(), 1);
        QVERIFY(keeper->client->auth().currentSession());
        const QString renewed = keeper->client->auth().currentSession()->refreshToken;
        QVERIFY(renewed != first);
        QVERIFY(keeper->prefs.text(QStringLiteral("sb-local-auth-token")).contains(renewed));

        // The window that shares the preferences reads as the merchant still.
        const RowList seen =
            fetch(window->from(QStringLiteral("user_settings")).select(QStringLiteral("user_id")));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(window->auth().currentUser() ? window->auth().currentUser()->id : QString(), keeper->uid());

        // The refresh token it had is no one's any more.
        auto copy = m_backend.openClient(stale);
        const RowList none =
            fetch(copy->from(QStringLiteral("user_settings")).select(QStringLiteral("user_id")));
        QCOMPARE(none.size(), 0);
        QVERIFY(!copy->auth().currentUser());
        QVERIFY(!stale.contains(QStringLiteral("sb-local-auth-token")));
        // The device's own session is untouched by the refused copy.
        QCOMPARE(
            fetch(keeper->from(QStringLiteral("user_settings")).select(QStringLiteral("user_id"))).size(), 1);
    }

    // A refresh token unused for 30 days ends its session.
    void aRefreshTokenEndsUnused_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("lives");
        QTest::newRow("used 29 days ago") << 29 << true;
        QTest::newRow("unused for 31 days") << 31 << false;
    }
    void aRefreshTokenEndsUnused()
    {
        QFETCH(int, days);
        QFETCH(bool, lives);
        const auto keeper = m_backend.newMerchant();
        ageSessions(keeper->uid(), days);
        const auto rows =
            attempt(keeper->from(QStringLiteral("user_settings")).select(QStringLiteral("user_id")));
        if (lives) {
            QVERIFY2(rows.ok(), why(rows));
            QCOMPARE(rows->size(), 1);
        } else {
            // The request that finds the session ended is refused, or runs as nobody.
            QVERIFY2(rows.ok() ? rows->isEmpty() : rows.error().code == QLatin1String("401"), why(rows));
        }
        QCOMPARE(bool(keeper->client->auth().currentUser()), lives);
    }

    // Five wrong passwords in a row and the account refuses every password for a while, the
    // right one too; once the wait is over the right one opens it and clears the count.
    void wrongPasswordsSlowTheAccountDown()
    {
        const auto keeper = m_backend.newMerchant();
        const Account& account = keeper->account;
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(codeOf(signIn(account, QStringLiteral("guess-%1").arg(i))),
                     QStringLiteral("invalid_credentials"));
        const auto refused = signIn(account, account.password);
        QCOMPARE(codeOf(refused), QStringLiteral("too_many_attempts"));
        QCOMPARE(refused.error().details, QStringLiteral("auth"));
        // A password change in the wait is refused too, whatever the current password.
        QCOMPARE(codeOf(run(keeper->client->auth().updatePassword(account.password,
                                                                  QStringLiteral("Fresh-pass-7")))),
                 QStringLiteral("too_many_attempts"));

        passWait(keeper->uid());
        QCOMPARE(codeOf(signIn(account, account.password)), QString());
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(codeOf(signIn(account, QStringLiteral("again-%1").arg(i))),
                     QStringLiteral("invalid_credentials"));
        QCOMPARE(codeOf(signIn(account, account.password)), QString());
        QCOMPARE(waitSeconds(keeper->uid()), 0);
    }

    // The wait after the n-th wrong password in a row: 30 s from the 5th, doubling, at most 15
    // minutes; wrong current passwords of a password change count as well.
    void theWaitGrowsWithEachWrongPassword_data()
    {
        QTest::addColumn<int>("wrong");
        QTest::addColumn<int>("wait");
        QTest::newRow("4 wrong") << 4 << 0;
        QTest::newRow("5 wrong") << 5 << 30;
        QTest::newRow("6 wrong") << 6 << 60;
        QTest::newRow("10 wrong") << 10 << 900;
    }
    void theWaitGrowsWithEachWrongPassword()
    {
        QFETCH(int, wrong);
        QFETCH(int, wait);
        const auto keeper = m_backend.newMerchant();
        for (int i = 1; i <= wrong; ++i) {
            passWait(keeper->uid());
            if (i % 2)
                QCOMPARE(codeOf(signIn(keeper->account, QStringLiteral("guess-%1").arg(i))),
                         QStringLiteral("invalid_credentials"));
            else
                QCOMPARE(codeOf(run(keeper->client->auth().updatePassword(QStringLiteral("guess-%1").arg(i),
                                                                          QStringLiteral("Fresh-pass-7")))),
                         QStringLiteral("invalid_credentials"));
        }
        const qint64 left = waitSeconds(keeper->uid());
        QVERIFY2(left <= wait && left >= wait - (embedded() ? 0 : 3), qPrintable(QString::number(left)));
    }
};

VELTO_SHARED_BACKEND_MAIN(AccountSessionsTest)
#include "AccountSessionsTest.moc"
