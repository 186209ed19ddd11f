#include "common/Identity.h"

#include "support/FakePlatform.h"

#include <QTest>

using namespace velto;

class IdentityTest : public QObject
{
    Q_OBJECT
private slots:
    void storesMerchantAndDelegate()
    {
        test::FakePreferenceStore prefs;
        QVERIFY(storeSignedInIdentity(prefs, "merchant-1").ok());
        QCOMPARE(prefs.text("UserID"), QStringLiteral("merchant-1"));
        QVERIFY(prefs.flag("isLoggedIn"));
        QVERIFY(!prefs.contains("isDelegate"));

        test::FakePreferenceStore delegatePrefs;
        QVERIFY(storeSignedInIdentity(delegatePrefs, "merchant-1", QStringLiteral("7")).ok());
        QCOMPARE(delegatePrefs.text("DelegateID"), QStringLiteral("7"));
        QVERIFY(delegatePrefs.flag("isDelegate"));
        QVERIFY(delegatePrefs.flag("isLoggedIn"));
    }

    // Whichever write fails, no flag is left set (the next start would open a screen with no
    // user) and nothing half-written stays behind.
    void failedWriteLeavesNoIdentity_data()
    {
        QTest::addColumn<QString>("failingKey");
        QTest::addColumn<bool>("delegate");
        for (const char* key : {"UserID", "isLoggedIn"})
            QTest::newRow(QByteArray("merchant, ") + key) << QString::fromLatin1(key) << false;
        for (const char* key : {"UserID", "DelegateID", "isDelegate", "isLoggedIn"})
            QTest::newRow(QByteArray("delegate, ") + key) << QString::fromLatin1(key) << true;
    }

    void failedWriteLeavesNoIdentity()
    {
        QFETCH(QString, failingKey);
        QFETCH(bool, delegate);
        test::FakePreferenceStore prefs;
        prefs.failKey = failingKey;
        const Status s = delegate ? storeSignedInIdentity(prefs, "merchant-1", QStringLiteral("7"))
                                  : storeSignedInIdentity(prefs, "merchant-1");
        QVERIFY(!s.ok());
        QVERIFY(!prefs.flag("isLoggedIn"));
        QVERIFY(!prefs.flag("isDelegate"));
        QVERIFY(!prefs.contains("UserID"));
        QVERIFY(!prefs.contains("DelegateID"));
    }
};

QTEST_GUILESS_MAIN(IdentityTest)
#include "IdentityTest.moc"
