#include "support/StoreFixture.h"

using namespace velto;
using namespace velto::test;

// Two windows hold one session (they share the stored sign-in); when one signs out or deletes
// the account, the other can no longer write, even though its access token has not run out. A
// password change ends the sessions of other devices.
class SessionEndTest : public QObject
{
    Q_OBJECT
private slots:
    void aSessionEndsEverywhere_data()
    {
        QTest::addColumn<bool>("deleteAccount");
        QTest::newRow("signed out in the other window") << false;
        QTest::newRow("account deleted in the other window") << true;
    }
    void aSessionEndsEverywhere()
    {
        QFETCH(bool, deleteAccount);
        StoreFixture store;
        FakeClock clock;
        FakePreferenceStore prefs;
        auto first = store.openClient(prefs, clock);
        const Account merchant = signUpMerchant(*first, QStringLiteral("7701234567"));
        auto second = store.openClient(prefs, clock);
        QCOMPARE(second->auth().currentUser() ? second->auth().currentUser()->id : QString(), merchant.id);
        addGroup(*second, merchant.id, QStringLiteral("قبل"));

        if (deleteAccount) {
            auto reply = run(first->rpc(QStringLiteral("delete_user_account"), {{"p_user_id", merchant.id}}));
            QVERIFY2(reply.ok() && reply->toMap().value(QStringLiteral("success")).toBool(), why(reply));
        } else {
            must(run(first->auth().signOut()), "sign out");
        }
        clock.advanceMs(1000); // well within the access token's hour

        const auto written =
            run(second->from(QStringLiteral("groups"))
                    .insert(RowMap{{"user_id", merchant.id}, {"group_name", QStringLiteral("بعد")}})
                    .execute());
        QCOMPARE(written.ok() ? QString() : written.error().code, QStringLiteral("42501"));
        QCOMPARE(scalar(second->database(), QStringLiteral("SELECT COUNT(*) FROM groups WHERE user_id = ?"),
                        {merchant.id})
                     .toInt(),
                 deleteAccount ? 0 : 1);
        const auto paid =
            run(second->rpc(QStringLiteral("delete_user_account"), {{"p_user_id", merchant.id}}));
        QVERIFY(paid.ok());
        QCOMPARE(paid->toMap().value(QStringLiteral("error")).toString(), QStringLiteral("user_id_mismatch"));
        // The window forgets the session, as at a sign-out of its own.
        QVERIFY(!second->auth().currentUser());
    }

    // A changed password signs the account out on every other device, as someone who knew the
    // old one may hold a session there; the session that changed it, and the windows sharing it,
    // go on.
    void aPasswordChangeEndsTheOtherSessions()
    {
        StoreFixture store;
        FakeClock clock;
        FakePreferenceStore here, elsewhere;
        auto changing = store.openClient(here, clock);
        const Account merchant = signUpMerchant(*changing, QStringLiteral("7701234567"));
        auto window = store.openClient(here, clock);
        auto other = store.openClient(elsewhere, clock);
        must(run(other->auth().signInWithPassword(merchant.email, merchant.password)), "sign in elsewhere");
        addGroup(*other, merchant.id, QStringLiteral("قبل"));

        must(run(changing->auth().updatePassword(merchant.password, QStringLiteral("New-pass-2"))),
             "change the password");
        clock.advanceMs(1000); // well within the access token's hour

        const auto written =
            run(other->from(QStringLiteral("groups"))
                    .insert(RowMap{{"user_id", merchant.id}, {"group_name", QStringLiteral("بعد")}})
                    .execute());
        QCOMPARE(written.ok() ? QString() : written.error().code, QStringLiteral("42501"));
        QVERIFY(!other->auth().currentUser());
        QCOMPARE(scalar(changing->database(), QStringLiteral("SELECT COUNT(*) FROM groups WHERE user_id = ?"),
                        {merchant.id})
                     .toInt(),
                 1);
        addGroup(*changing, merchant.id, QStringLiteral("هنا"));
        addGroup(*window, merchant.id, QStringLiteral("نافذة"));
        // Only the new password opens a session again.
        QVERIFY(!run(other->auth().signInWithPassword(merchant.email, merchant.password)).ok());
        must(run(other->auth().signInWithPassword(merchant.email, QStringLiteral("New-pass-2"))),
             "sign in with the new password");
    }
};

QTEST_GUILESS_MAIN(SessionEndTest)
#include "SessionEndTest.moc"
