/*
 * Checks typed passwords against digests held in a fake backend. The tests that call
 * verifyUserPassword each build their own FakeContext, put the user ids into its preferences and
 * the password rows into its tables, and wait for the result through test::run. Stored rows and
 * expected filters are both made with passwordDigest, so the first test, which compares that
 * function with a separately computed SHA-256, carries the others.
 */
#include "common/PasswordGate.h"

#include "support/FakeContext.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QTest>

using namespace velto;

// Lets the two enums travel as data columns. The macro has to stand outside any namespace, hence
// the qualified names.
Q_DECLARE_METATYPE(velto::PasswordCheck)
Q_DECLARE_METATYPE(velto::IdentityKind)

namespace {

// The reference digest: 32 bytes become 64 lower-case hex characters, all ASCII, so Latin-1 loses
// nothing.
QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

class PasswordGateTest : public QObject
{
    Q_OBJECT
private slots:
    void digestIsOfTheTrimmedUtf8Text()
    {
        // The two leading blanks and the trailing one are dropped before hashing.
        QCOMPARE(passwordDigest("  كلمة1 "), sha256(QStringLiteral("كلمة1").toUtf8()));
        QCOMPARE(passwordDigest("abc").size(), 64);
        QCOMPARE(passwordDigest("abc"), passwordDigest("abc").toLower());
    }

    void checksAgainstTheBackend_data()
    {
        QTest::addColumn<IdentityKind>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<PasswordCheck>("expected");
        QTest::newRow("right") << IdentityKind::Merchant << "Pass-123" << PasswordCheck::Confirmed;
        QTest::newRow("right with spaces around")
            << IdentityKind::Merchant << "  Pass-123\t" << PasswordCheck::Confirmed;
        QTest::newRow("other letter case") << IdentityKind::Merchant << "pass-123" << PasswordCheck::Wrong;
        // With an identity set, even an empty password is sent as a query: the test below expects
        // exactly one for this row too.
        QTest::newRow("empty") << IdentityKind::Merchant << "" << PasswordCheck::Wrong;
        QTest::newRow("portal customer")
            << IdentityKind::PortalCustomer << "Portal-9" << PasswordCheck::Confirmed;
        // This digest exists only in the merchants' table, so looking there by mistake would show
        // up.
        QTest::newRow("merchant's password for the portal")
            << IdentityKind::PortalCustomer << "Pass-123" << PasswordCheck::Wrong;
    }

    void checksAgainstTheBackend()
    {
        QFETCH(IdentityKind, kind);
        QFETCH(QString, typed);
        QFETCH(PasswordCheck, expected);
        test::FakeContext f;
        (void)f.prefs.setText("UserID", "m-1");
        (void)f.prefs.setText("CustomerUserID", "c-1");
        f.backend.tables["users_full_profile"] = {
            RowMap{{"id", "m-1"}, {"password_hash", passwordDigest("Pass-123")}, {"display_name", "x"}}};
        f.backend.tables["Customer_full_profile"] = {
            RowMap{{"id", "c-1"}, {"password_hash", passwordDigest("Portal-9")}}};

        const auto check = test::run(verifyUserPassword(f.context, typed, kind));
        // A wrong password is still a successful result; ok() turns false only when the check
        // itself could not be made.
        QVERIFY(check.ok());
        QCOMPARE(*check, expected);

        // The digest goes to the backend as a filter; only the id is asked back.
        QCOMPARE(f.backend.queries.size(), 1);
        const Query& q = f.backend.queries[0];
        QCOMPARE(q.table, kind == IdentityKind::Merchant ? QStringLiteral("users_full_profile")
                                                         : QStringLiteral("Customer_full_profile"));
        QCOMPARE(q.columns, QStringLiteral("id"));
        QCOMPARE(q.filters.size(), 2);
        QCOMPARE(q.filters[1].column, QStringLiteral("password_hash"));
        // For the padded row the filter carries the digest of "Pass-123", as passwordDigest trims.
        QCOMPARE(q.filters[1].value.toString(), passwordDigest(typed));
    }

    void withoutAnIdentityNothingIsAsked()
    {
        test::FakeContext f;
        // No user id is stored here, which gives a normal value and not an error.
        const auto check = test::run(verifyUserPassword(f.context, "x", IdentityKind::Merchant));
        QCOMPARE(check.value(), PasswordCheck::NoIdentity);
        QVERIFY(f.backend.queries.isEmpty());
    }

    void aFailedQueryIsAnError()
    {
        test::FakeContext f;
        (void)f.prefs.setText("UserID", "m-1");
        // The intercept answers in place of the tables. The user id above is needed, or the check
        // would end with NoIdentity before any query.
        f.backend.intercept = [](const Query&) -> std::optional<Result<RowList>> {
            return Result<RowList>(Error{"network", "offline", {}});
        };
        QVERIFY(!test::run(verifyUserPassword(f.context, "x", IdentityKind::Merchant)).ok());
    }
};

QTEST_GUILESS_MAIN(PasswordGateTest)
#include "PasswordGateTest.moc"
