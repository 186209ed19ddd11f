// Storing the merchant's choice of view: the device's preference first, then the merchant's row
// in the embedded store (created once, updated after), and what a failing backend leaves behind.
#include "installments/ViewPreference.h"

#include "common/PreferenceKeys.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QTest>

using namespace velto;
using namespace velto::installments;

namespace {
// The same string names the table in queries on the embedded store, keys the fake backend's rows
// and starts its failure keys, so the three have to agree.
const QString kTable = QStringLiteral("installment_view_preferences");
} // namespace

// Qt Test runs the private slots in the order declared. Each builds its own stores, so no test
// depends on what an earlier one saved.
class ViewPreferenceTest : public QObject
{
    Q_OBJECT

private slots:
    void missingPreferenceIsTheDetailedView();
    void firstChoiceCreatesTheRowThenUpdatesIt();
    void withoutMerchantOnlyTheDeviceKeepsIt();
    void failingBackendLeavesTheDeviceChoice_data();
    void failingBackendLeavesTheDeviceChoice();
};

void ViewPreferenceTest::missingPreferenceIsTheDetailedView()
{
    // Nothing is stored yet, so the first read shows the fallback; the second shows that the text
    // "simple" is what selects the other view.
    test::FakePreferenceStore prefs;
    QCOMPARE(storedInstallmentView(prefs), InstallmentsViewKind::Detailed);
    test::must(prefs.setText(prefkey::installmentView, QStringLiteral("simple")), "prefs");
    QCOMPARE(storedInstallmentView(prefs), InstallmentsViewKind::Simple);
}

void ViewPreferenceTest::firstChoiceCreatesTheRowThenUpdatesIt()
{
    test::StoreFixture store;
    const test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
    // The context works on the fixture's own preferences and clock: what a save writes can be read
    // back through `store.prefs`, and advancing `store.clock` moves the times it stamps.
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");

    QVERIFY(test::run(saveInstallmentViewPreference(fx.context, InstallmentsViewKind::Simple)).ok());
    QCOMPARE(store.prefs.text(prefkey::installmentView), QStringLiteral("simple"));
    RowList rows = store.rows(test::StoreFixture::from(kTable).select(QStringLiteral("*")));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text(QStringLiteral("user_id")), merchant.id);
    QCOMPARE(rows.first().text(QStringLiteral("view_type")), QStringLiteral("simple"));
    // The creation time is kept with its zone; the local time written is the same.
    const QString created = rows.first().text(QStringLiteral("created_at"));
    // The first 23 characters are the date, the "T" and the time to the millisecond, as in
    // "2025-07-15T10:00:00.000"; the cut drops the zone that follows.
    QCOMPARE(rows.first().text(QStringLiteral("updated_at")), created.left(23));

    // The same choice again an hour later: stored again, the row's update time moves.
    store.clock.advanceMs(60 * 60 * 1000);
    QVERIFY(test::run(saveInstallmentViewPreference(fx.context, InstallmentsViewKind::Simple)).ok());
    rows = store.rows(test::StoreFixture::from(kTable).select(QStringLiteral("*")));
    // A second insert would show here as two rows, and a row replaced rather than updated would
    // lose its creation time.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text(QStringLiteral("created_at")), created);
    QCOMPARE(rows.first().text(QStringLiteral("updated_at")), QStringLiteral("2025-07-15T11:00:00.000"));

    QVERIFY(test::run(saveInstallmentViewPreference(fx.context, InstallmentsViewKind::Detailed)).ok());
    rows = store.rows(test::StoreFixture::from(kTable).select(QStringLiteral("*")));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text(QStringLiteral("view_type")), QStringLiteral("detailed"));
    QCOMPARE(store.prefs.text(prefkey::installmentView), QStringLiteral("detailed"));
}

void ViewPreferenceTest::withoutMerchantOnlyTheDeviceKeepsIt()
{
    test::FakeContext fx;
    QVERIFY(test::run(saveInstallmentViewPreference(fx.context, InstallmentsViewKind::Simple)).ok());
    QCOMPARE(fx.prefs.text(prefkey::installmentView), QStringLiteral("simple"));
    // Without a stored merchant id the save still succeeds, and it ends before even the read is
    // sent.
    QVERIFY(fx.backend.queries.isEmpty());
}

// `hasRow` decides which write follows the read: an insert without a row, an update with one. The
// update case therefore needs its row, or the planned failure would never be met.
void ViewPreferenceTest::failingBackendLeavesTheDeviceChoice_data()
{
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<QString>("failing");
    QTest::newRow("the read") << false << QStringLiteral("select");
    QTest::newRow("the insert") << false << QStringLiteral("insert");
    QTest::newRow("the update") << true << QStringLiteral("update");
}

void ViewPreferenceTest::failingBackendLeavesTheDeviceChoice()
{
    QFETCH(bool, hasRow);
    QFETCH(QString, failing);
    test::FakeContext fx;
    const QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
    // The row carries the merchant's own id so that the save finds it and goes on to update it.
    if (hasRow)
        fx.backend.tables[kTable].append(RowMap{{"id", "1"}, {"user_id", uid}, {"view_type", "detailed"}});
    // Starting from the opposite choice makes the last check meaningful: "simple" can only come
    // from this save.
    test::must(fx.prefs.setText(prefkey::installmentView, QStringLiteral("detailed")), "prefs");
    // The key is table and operation, for example "installment_view_preferences:update".
    fx.backend.failNext.insert(kTable + QLatin1Char(':') + failing,
                               Error::of(errc::Network, QStringLiteral("offline")));

    // The device is written before the backend is asked, so a failed status does not mean that
    // nothing changed. The backend's error code reaches the caller as it was.
    const Status saved = test::run(saveInstallmentViewPreference(fx.context, InstallmentsViewKind::Simple));
    QVERIFY(!saved.ok());
    QCOMPARE(saved.error().code, QString::fromLatin1(errc::Network));
    // The device already holds the new choice: the shell opens it at the next selection.
    QCOMPARE(fx.prefs.text(prefkey::installmentView), QStringLiteral("simple"));
}

QTEST_GUILESS_MAIN(ViewPreferenceTest)
#include "ViewPreferenceTest.moc"
