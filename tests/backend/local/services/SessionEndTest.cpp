#include "support/StoreFixture.h"

using namespace velto;
using namespace velto::test;

// Two windows hold one session (they share the stored sign-in); when one signs out or deletes
// the account, the other can no longer write, even though its access token has not run out.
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
};

QTEST_GUILESS_MAIN(SessionEndTest)
#include "SessionEndTest.moc"
