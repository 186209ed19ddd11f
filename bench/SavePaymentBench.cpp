// save_payment_tx_v2 on a store of 100,000 contracts, on a real file with full durability
// (WAL, synchronous=FULL): every call is one committed, synced transaction. Reports the median
// and the 95th percentile of single calls besides Google Benchmark's mean.

#include "backend/local/LocalBackendClient.h"
#include "backend/local/services/Passwords.h"
#include "backend/local/store/Database.h"
#include "platform/SystemClock.h"
#include "support/FakePlatform.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace velto;

namespace {

// Runs a task to its end; unlike QCoro::waitFor it takes results without a default value.
template <typename T> T run(QCoro::Task<T>&& task)
{
    std::optional<T> result;
    QCoro::waitFor([](QCoro::Task<T> t, std::optional<T>& into) -> QCoro::Task<void> {
        into.emplace(co_await std::move(t));
    }(std::move(task), result));
    return std::move(*result);
}

const int Contracts = qEnvironmentVariableIntValue("VELTO_BENCH_CONTRACTS") > 0
                          ? qEnvironmentVariableIntValue("VELTO_BENCH_CONTRACTS")
                          : 100'000;
constexpr int Customers = 1'000;

struct Store
{
    // Next to the working directory, not in a memory-backed temporary folder.
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/velto-bench-XXXXXX")};
    test::FakePreferenceStore prefs;
    SystemClock clock;
    std::unique_ptr<local::LocalBackendClient> client;
    QString uid;
    QList<std::pair<QString, QString>> contracts; // id, customer id
    QList<qint64> remaining;                      // per contract, as the client would show it
    qint64 calls = 0; // across the benchmark's runs: no two calls repeat a payment
};

template <typename T> T must(Result<T> r, const char* what)
{
    if (!r)
        qFatal("%s: %s", what, qPrintable(r.error().toString()));
    return std::move(r).value();
}

std::unique_ptr<Store>& storeSlot()
{
    static std::unique_ptr<Store> s;
    return s;
}

Store& store()
{
    std::unique_ptr<Store>& s = storeSlot();
    if (!s) {
        s = std::make_unique<Store>();
        Store* st = s.get();
        local::LocalBackendClient::Options o;
        o.path = st->dir.filePath(QStringLiteral("velto.db"));
        st->client = std::make_unique<local::LocalBackendClient>(o, st->prefs, st->clock);
        if (auto ok = st->client->open(); !ok)
            qFatal("open: %s", qPrintable(ok.error().toString()));
        BackendClient& c = *st->client;
        st->uid = must(run(c.auth().signUp(QStringLiteral("9647701234567@velto.app"),
                                           QStringLiteral("Secret-123"))),
                       "sign up")
                      .id;
        RowList customers;
        for (int i = 0; i < Customers; ++i)
            customers.append(RowMap{{"user_id", st->uid}, {"cust_name", QStringLiteral("زبون %1").arg(i)}});
        const RowList customerIds = must(
            run(c.from(QStringLiteral("customers")).insert(customers).select(QStringLiteral("id")).execute()),
            "customers");
        for (int batch = 0; batch < Contracts / 1000; ++batch) {
            RowList rows;
            for (int i = 0; i < 1000; ++i) {
                const int n = batch * 1000 + i;
                rows.append(RowMap{{"customer_id", customerIds.at(n % Customers).value(QStringLiteral("id"))},
                                   {"item_type", QStringLiteral("ثلاجة")},
                                   {"sale_price", 800'000},
                                   {"total_with_interest", 1'000'000},
                                   {"monthly_payment", 100'000},
                                   {"remaining_amount", 1'000'000},
                                   {"start_date", QStringLiteral("2025-01-01")},
                                   {"due_date", QStringLiteral("2025-02-01")},
                                   {"installment_type", QStringLiteral("monthly")},
                                   {"user_id", st->uid}});
            }
            const RowList ids = must(run(c.from(QStringLiteral("installments"))
                                             .insert(rows)
                                             .select(QStringLiteral("id, customer_id"))
                                             .execute()),
                                     "contracts");
            for (const RowMap& r : ids) {
                st->contracts.append({r.text(QStringLiteral("id")), r.text(QStringLiteral("customer_id"))});
                st->remaining.append(1'000'000);
            }
        }
    }
    return *s;
}

void BM_SavePaymentTxV2(benchmark::State& state)
{
    Store& s = store();
    std::vector<double> ms;
    ms.reserve(100'000);
    qint64& n = s.calls;
    const QDate start(2020, 1, 1);
    for (auto _ : state) {
        const int index = int((n * 7919) % Contracts);
        const auto& [id, customer] = s.contracts.at(index);
        qint64& remaining = s.remaining[index];
        const QVariantMap params{{"p_customer_id", customer},
                                 {"p_installment_id", id},
                                 {"p_payment_date", start.addDays(n % 3000).toString(Qt::ISODate)},
                                 {"p_amount_paid", 1000},
                                 {"p_notes", QString()},
                                 {"p_user_id", s.uid},
                                 {"p_group_id", QVariant()},
                                 {"p_remaining_amount", remaining - 1000},
                                 {"p_due_date", QStringLiteral("2025-03-01")}};
        const auto t0 = std::chrono::steady_clock::now();
        auto reply = run(s.client->rpc(QStringLiteral("save_payment_tx_v2"), params));
        const auto t1 = std::chrono::steady_clock::now();
        if (!reply || !reply->toMap().value(QStringLiteral("success")).toBool()) {
            static QByteArray why;
            why = reply ? reply->toMap().value(QStringLiteral("error")).toString().toUtf8()
                        : reply.error().toString().toUtf8();
            state.SkipWithError(why.constData());
            break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        remaining -= 1000;
        ++n;
    }
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.at(ms.size() / 2);
    state.counters["p95_ms"] = ms.at(std::min(ms.size() - 1, ms.size() * 95 / 100));
    state.counters["contracts"] = Contracts;
}
BENCHMARK(BM_SavePaymentTxV2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    store();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    storeSlot().reset(); // closes the store and removes its folder
    return 0;
}
