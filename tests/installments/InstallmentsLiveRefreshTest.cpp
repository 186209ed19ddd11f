// The detailed view's list follows a payment that another process records on the same store file:
// the other connection's commit reaches the window's change channels, and the gathered reload shows
// the contract's new remaining amount. (How soon is measured by the window's benchmark.)
#include "common/PreferenceKeys.h"
#include "installments/InstallmentRow.h"
#include "installments/InstallmentsWindowState.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QTest>

using namespace velto;
using namespace velto::installments;

class InstallmentsLiveRefreshTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void paymentFromAnotherConnectionReachesTheList()
    {
        test::StoreFixture store;
        const test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
        test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
        const QString customer = test::addCustomer(store.client(), merchant.id, QStringLiteral("علي حسن"));
        const QString contract = test::addContract(store.client(), merchant.id, customer, 100000);

        test::FakeContext fx{store.client(), store.prefs, store.clock};
        InstallmentsWindowState window(fx.context, InstallmentsViewKind::Detailed);
        window.start();
        QTRY_VERIFY(!window.isLoading());
        QCOMPARE(window.installmentRows().size(), 1);
        QTest::qWait(100); // the channels have joined

        // Another process: its own connection to the file, signed in as the same merchant.
        test::FakePreferenceStore otherPrefs;
        test::FakeClock otherClock;
        auto other = store.openClient(otherPrefs, otherClock);
        test::must(test::run(other->auth().signInWithPassword(merchant.email, merchant.password)),
                   "sign the other process in");
        const QVariantMap params =
            test::paymentParams(merchant.id, contract, customer, QVariant(), 25000, 75000);
        auto saved = test::run(other->rpc(QStringLiteral("save_payment_tx_v2"), params));
        QVERIFY2(saved.ok() && saved->toMap().value(QStringLiteral("success")).toBool(), test::why(saved));

        QTRY_COMPARE_WITH_TIMEOUT(remainingOf(window.installmentRows().value(0)), 75000.0, 5000);
    }
};

QTEST_GUILESS_MAIN(InstallmentsLiveRefreshTest)
#include "InstallmentsLiveRefreshTest.moc"
