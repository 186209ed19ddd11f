/*
 * Checks how a signed-in identity is written to a preference store and read back. Storing must
 * succeed as a whole or leave nothing usable: a table makes the write of one key fail at a time,
 * then both flags and both ids are inspected. Reading is tried with text, a number and a flag,
 * through readers that return a plain optional and through one that returns a Result and can
 * therefore report an error. Each run builds its own fake store, so no row sees keys left by
 * another.
 */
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
        // For a merchant the key must be absent altogether; a stored false would fail here.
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
        // A delegate brings two more keys, so four writes can fail where the merchant has two.
        for (const char* key : {"UserID", "DelegateID", "isDelegate", "isLoggedIn"})
            QTest::newRow(QByteArray("delegate, ") + key) << QString::fromLatin1(key) << true;
    }

    void failedWriteLeavesNoIdentity()
    {
        QFETCH(QString, failingKey);
        QFETCH(bool, delegate);
        test::FakePreferenceStore prefs;
        // Writes to other keys still succeed, so the call may already have stored some of them
        // when it fails and has to take them back.
        prefs.failKey = failingKey;
        const Status s = delegate ? storeSignedInIdentity(prefs, "merchant-1", QStringLiteral("7"))
                                  : storeSignedInIdentity(prefs, "merchant-1");
        QVERIFY(!s.ok());
        // Flags are checked by value and ids by presence: a flag written back as false passes, but
        // an id key must be gone, even one holding empty text.
        QVERIFY(!prefs.flag("isLoggedIn"));
        QVERIFY(!prefs.flag("isDelegate"));
        QVERIFY(!prefs.contains("UserID"));
        QVERIFY(!prefs.contains("DelegateID"));
    }

    // An id counts only as a non-empty text under its own key; a merchant's id is never taken
    // for a customer's, nor the other way round.
    void storedIds_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("merchant");
        QTest::addColumn<QString>("customer");
        QTest::newRow("merchant id") << "UserID" << QVariant("m-1") << "m-1"
                                     << "";
        QTest::newRow("customer id") << "CustomerUserID" << QVariant("c-1") << ""
                                     << "c-1";
        QTest::newRow("empty text") << "UserID" << QVariant("") << ""
                                    << "";
        // QVariant would gladly convert 7 to "7"; the row demands that the stored type decides,
        // not whether a conversion exists.
        QTest::newRow("a number") << "UserID" << QVariant(7) << ""
                                  << "";
        QTest::newRow("a flag") << "CustomerUserID" << QVariant(true) << ""
                                << "";
        // An invalid QVariant matches none of the setters in the test, so nothing is written and
        // the empty key goes unused.
        QTest::newRow("nothing stored") << "" << QVariant() << ""
                                        << "";
    }
    void storedIds()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, merchant);
        QFETCH(QString, customer);
        test::FakePreferenceStore prefs;
        // The setter is chosen by the variant's type, so that the store holds a real number or
        // flag and not its text form.
        if (stored.typeId() == QMetaType::QString)
            QVERIFY(prefs.setText(key, stored.toString()).ok());
        else if (stored.typeId() == QMetaType::Int)
            QVERIFY(prefs.setInt(key, stored.toInt()).ok());
        else if (stored.typeId() == QMetaType::Bool)
            QVERIFY(prefs.setBool(key, stored.toBool()).ok());
        // An absent id becomes "none", and so does an empty expectation. A reader that returned an
        // optional holding empty text would give "" against "none" and fail.
        QCOMPARE(storedUserId(prefs).value_or("none"), merchant.isEmpty() ? "none" : merchant);
        QCOMPARE(storedCustomerUserId(prefs).value_or("none"), customer.isEmpty() ? "none" : customer);
    }

    // The reader that tells the two apart: an id, no id (absent or empty), or the store's error.
    void readStoredUserIdTellsFailureFromAbsence()
    {
        test::FakePreferenceStore prefs;
        Result<std::optional<QString>> read = readStoredUserId(prefs);
        QVERIFY(read.ok() && !read->has_value());
        // A null text is stored under the key, yet the read must succeed without an id, just as
        // when the key is absent.
        QVERIFY(prefs.setText("UserID", QString()).ok());
        read = readStoredUserId(prefs);
        QVERIFY(read.ok() && !read->has_value());
        QVERIFY(prefs.setText("UserID", "merchant-1").ok());
        read = readStoredUserId(prefs);
        QVERIFY(read.ok());
        QCOMPARE(read->value_or(QString()), QStringLiteral("merchant-1"));
        // The flag replaces the text under the same key. The Result reader must now fail, while
        // storedUserId has no way to report that and gives no id.
        QVERIFY(prefs.setBool("UserID", true).ok());
        QVERIFY(!readStoredUserId(prefs).ok());
        QVERIFY(!storedUserId(prefs).has_value());
    }
};

QTEST_GUILESS_MAIN(IdentityTest)
#include "IdentityTest.moc"
