// The portal home kept live: from the commit of a payment the merchant records on its own
// connection to the store file (the merchant's window) to the portal customer's home holding the
// new paid sum, for a customer with 20 contracts of one merchant: the change log's poll, the
// row check of the portal's feed and the home's reload.

#include "portal/CustomerPortalHomeState.h"
#include "portal/PortalHomeData.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace velto;
using namespace velto::portal;

namespace {

// Each iteration uses up one contract, so this must be at least the Iterations() count below:
// takeFirst() needs a list that is not empty.
constexpr int Contracts = 20;

// The merchant and the portal customer are two clients in one process. The home loads before the
// timed loop; each iteration then pays one contract and pumps events until the home shows it. The
// measured time covers the rpc as well as the wait after it.
void BM_PaymentReachesPortalHome(benchmark::State& state)
{
    test::StoreFixture store;
    const QString password = QStringLiteral("Secret-123");
    const QString merchantId =
        store.addMerchant(QStringLiteral("7709876543"), password, QStringLiteral("متجر"));
    store.addPortalCustomer(QStringLiteral("7501112222"), password);
    const QString row =
        store.seed(QStringLiteral("customers"),
                   {{"user_id", merchantId}, {"cust_name", "علي"}, {"cust_phone", "07501112222"}});
    QStringList contracts;
    for (int i = 0; i < Contracts; ++i)
        contracts.append(
            store.seed(QStringLiteral("installments"), {{"user_id", merchantId},
                                                        {"customer_id", row},
                                                        {"item_type", QStringLiteral("جهاز %1").arg(i)},
                                                        {"remaining_amount", 1000000},
                                                        {"monthly_payment", 50000}}));
    const QString link =
        store.seed(QStringLiteral("customer_links"),
                   {{"user_id", merchantId}, {"customer_table_id", row}, {"phone", "07501112222"}});
    store.rows(
        store.from(QStringLiteral("customer_links")).update(RowMap{{"is_active", true}}).eq("id", link));
    if (!store.signIn(QStringLiteral("7501112222"), password)) {
        state.SkipWithError("portal sign-in failed");
        return;
    }
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    CustomerPortalHomeState home(fx.context);
    home.start();
    QElapsedTimer ready;
    ready.start();
    // No exec() runs the event loop, so events are pumped by hand here and in the timed loop.
    // Waiting for the first load and for the channels keeps that start-up work out of the
    // iterations.
    while ((home.merchantsLoading() || home.installmentChannels().isEmpty()) && ready.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    // The merchant gets its own preferences and clock, so the two signed-in clients share neither.
    test::FakePreferenceStore merchantPrefs;
    test::FakeClock merchantClock;
    auto merchant = store.openClient(merchantPrefs, merchantClock);
    if (!test::run(
            merchant->auth().signInWithPassword(test::emailFor(QStringLiteral("7709876543")), password))) {
        state.SkipWithError("merchant sign-in failed");
        return;
    }
    QString contract;
    // Searches the installments embedded in each merchant row. An empty string means the home does
    // not hold the contract, which the loops below treat as not paid yet.
    const auto paidOfContract = [&] {
        for (const RowMap& m : home.merchants())
            for (const RowMap& r : m.embeddedList(portalkey::installments))
                if (r.text(QStringLiteral("id")) == contract)
                    return r.text(portalkey::paidAmount);
        return QString();
    };
    for (auto _ : state) {
        // A contract not paid before makes the expected sum the same each time: 1000 paid of
        // 1000000 leaves 999000, and the home must show "1000.00".
        contract = contracts.takeFirst();
        const QVariantMap params = test::paymentParams(merchantId, contract, row, QVariant(), 1000, 999000);
        auto saved = test::run(merchant->rpc(QStringLiteral("save_payment_tx_v2"), params));
        if (!saved.ok() || !saved->toMap().value(QStringLiteral("success")).toBool()) {
            state.SkipWithError("payment refused");
            break;
        }
        QElapsedTimer waited;
        waited.start();
        while (paidOfContract() != QLatin1String("1000.00") && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        // The loop above also ends after five seconds, so the sum is checked again to tell arrival
        // from timeout.
        if (paidOfContract() != QLatin1String("1000.00"))
            state.SkipWithError("the payment never reached the portal");
    }
}
// Real time is reported because much of the latency may be waiting, which processor time would not
// count.
BENCHMARK(BM_PaymentReachesPortalHome)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
