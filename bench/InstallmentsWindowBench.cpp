// The installments window of a merchant with 100,000 contracts on the embedded store (a file):
// the load end to end (100 pages of 1000 with their customers and groups, narrowed as they
// arrive), and the rebuild of the shown list from the loaded rows (the display narrowing, the
// sort of a code and the summary sums), as the window does on every redraw.

#include "BenchShop.h"
#include "common/PreferenceKeys.h"
#include "installments/InstallmentRow.h"
#include "installments/InstallmentsWindowState.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace velto;
using namespace velto::installments;

namespace {

constexpr int Contracts = 100000;

// 5,000 customers and 100,000 contracts.
struct Shop : bench::BenchShop
{
    Shop() : BenchShop(bench::installmentsShopSql(5000, Contracts)) {}
};

Shop& shop()
{
    static Shop s;
    return s;
}

// The window with every contract loaded once.
InstallmentsWindowState& loadedWindow()
{
    static InstallmentsWindowState* state = [] {
        auto* s = new InstallmentsWindowState(shop().fx.context, InstallmentsViewKind::Detailed);
        test::run(s->loadInstallmentsPage());
        if (s->installmentRows().size() != Contracts)
            qFatal("loaded %lld contracts", qlonglong(s->installmentRows().size()));
        return s;
    }();
    return *state;
}

void BM_InstallmentsLoad(benchmark::State& state)
{
    Shop& s = shop();
    InstallmentsWindowState window(s.fx.context, InstallmentsViewKind::Detailed);
    for (auto _ : state) {
        test::run(window.loadInstallmentsPage());
        if (window.installmentRows().size() != Contracts)
            state.SkipWithError("wrong row count");
    }
    state.counters["rows"] = double(window.installmentRows().size());
}
BENCHMARK(BM_InstallmentsLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// One rebuild: the shown rows under a code (0 all, 1 due and late, 3 due today, 4 by name,
// 6 by due date) and their sums; the last argument 1 searches a name as typed.
void BM_InstallmentsVisibleList(benchmark::State& state)
{
    InstallmentsWindowState& window = loadedWindow();
    const int code = int(state.range(0));
    // The code only decides the rebuild here; the loaded rows stay those of code 0. What a load reads
    // of each row once (its facts) is read before the timing, as the window reads it at the load.
    const InstallmentSearch search{QStringLiteral("cust_name"),
                                   state.range(1) ? QStringLiteral("رقم 12") : QString(), std::nullopt};
    const QDate today = shop().store.clock.today();
    const QList<InstallmentFacts> facts = installmentFactsOf(window.installmentRows());
    qsizetype shown = 0;
    for (auto _ : state) {
        const QList<qsizetype> visible =
            visibleInstallments(window.installmentRows(), facts, code, search, today);
        const InstallmentsSummary sums = summarizeInstallments(facts, visible);
        benchmark::DoNotOptimize(sums);
        shown = visible.size();
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_InstallmentsVisibleList)
    ->Unit(benchmark::kMillisecond)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({6, 0})
    ->Args({0, 1});

// The name search when no two contracts share a customer: 100,000 distinct names, each matched once
// per rebuild (the case the shop above, 20 contracts per customer, spares).
void BM_InstallmentsNameSearchDistinctNames(benchmark::State& state)
{
    RowList rows;
    rows.reserve(100000);
    const QDate today(2025, 7, 15);
    for (int i = 0; i < 100000; ++i) {
        rows.append(RowMap{
            {QStringLiteral("id"), QString::number(i)},
            {QStringLiteral("remaining_amount"), 250000},
            {QStringLiteral("monthly_payment"), 25000},
            {QStringLiteral("due_date"), today.addDays(i % 60 - 30).toString(Qt::ISODate)},
            {QStringLiteral("customers"),
             QVariant::fromValue(
                 RowMap{{QStringLiteral("cust_name"), QStringLiteral("زبون رقم %1 الحسيني").arg(i)}})},
        });
    }
    const QList<InstallmentFacts> facts = installmentFactsOf(rows);
    const InstallmentSearch search{QStringLiteral("cust_name"), QStringLiteral("رقم 12"), std::nullopt};
    qsizetype shown = 0;
    for (auto _ : state) {
        const QList<qsizetype> visible = visibleInstallments(rows, facts, 0, search, today);
        const InstallmentsSummary sums = summarizeInstallments(facts, visible);
        benchmark::DoNotOptimize(sums);
        shown = visible.size();
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_InstallmentsNameSearchDistinctNames)->Unit(benchmark::kMillisecond);

// From the commit of a payment on another connection to the file (another process) to the detailed
// window holding the new remaining amount, for a shop of 300 contracts: the change log's poll, the
// window's 400 ms gathering of changes and the reload.
void BM_PaymentFromAnotherProcessShown(benchmark::State& state)
{
    test::StoreFixture store;
    const test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7709876543"));
    test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
    const QString customer = test::addCustomer(store.client(), merchant.id, QStringLiteral("علي حسن"));
    QStringList contracts;
    for (int i = 0; i < 300; ++i)
        contracts.append(test::addContract(store.client(), merchant.id, customer, 1000000));
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    InstallmentsWindowState window(fx.context, InstallmentsViewKind::Detailed);
    window.subscribeInstallmentChanges();
    test::run(window.loadInstallmentsPage());

    test::FakePreferenceStore otherPrefs;
    test::FakeClock otherClock;
    auto other = store.openClient(otherPrefs, otherClock);
    test::must(test::run(other->auth().signInWithPassword(merchant.email, merchant.password)), "sign in");
    // One payment a contract: the store refuses a second one of the same day as a duplicate.
    QString contract;
    const auto remainingOfContract = [&] {
        for (const RowMap& row : window.installmentRows())
            if (row.text(QStringLiteral("id")) == contract)
                return remainingOf(row);
        return -1.0;
    };
    const double remaining = 1000000 - 1000;
    for (auto _ : state) {
        contract = contracts.takeFirst();
        const QVariantMap params =
            test::paymentParams(merchant.id, contract, customer, QVariant(), 1000, remaining);
        auto saved = test::run(other->rpc(QStringLiteral("save_payment_tx_v2"), params));
        if (!saved.ok() || !saved->toMap().value(QStringLiteral("success")).toBool()) {
            state.SkipWithError(qPrintable(
                QStringLiteral("payment refused: ") +
                (saved.ok() ? QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(saved->toMap()))
                                                    .toJson(QJsonDocument::Compact))
                            : saved.error().toString())));
            break;
        }
        QElapsedTimer waited;
        waited.start();
        while (remainingOfContract() != remaining && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (remainingOfContract() != remaining)
            state.SkipWithError("the change never arrived");
    }
}
BENCHMARK(BM_PaymentFromAnotherProcessShown)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
