// The bodies of the shared server's answers: 100,000 contracts with their customer and group
// embedded (the installments tab's load) written by the server and read by a device, beside a
// copy of the same rows (what a list holding them costs anyway). Reports the body's size.

#include "backend/Wire.h"

#include <benchmark/benchmark.h>

using namespace velto;

namespace {

// Builds `count` rows, the same ones on every call, since each value is fixed or derived from the
// row number `i`. The two column sets of the embedded rows are static and shared by all calls,
// while the contract's own set is made once per call and shared by its rows.
RowList contracts(int count)
{
    static const auto customer =
        std::make_shared<const RowColumns>(QStringList{"id", "cust_name", "phone", "address", "created_at"});
    static const auto group = std::make_shared<const RowColumns>(QStringList{"id", "name"});
    // The order here is the contract between the names and the switch below: `build` asks for
    // values by column index, so a name added or moved needs its case moved too. Index 16 is
    // "customers" and index 17, "groups", falls to the default.
    QStringList names{"id",
                      "user_id",
                      "customer_id",
                      "group_id",
                      "item_type",
                      "sale_price",
                      "total_with_interest",
                      "monthly_payment",
                      "remaining_amount",
                      "interest_rate",
                      "start_date",
                      "due_date",
                      "installment_type",
                      "notes",
                      "is_archived",
                      "created_at",
                      "customers",
                      "groups"};
    const auto columns = std::make_shared<const RowColumns>(names);
    RowList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        RowMap c = RowMap::build(customer, [&](int k) -> QVariant {
            switch (k) {
            case 0:
                // Padding to 12 digits keeps the id at full UUID length whatever the row number:
                // row 42 ends in 000000000042.
                return QStringLiteral("0b8f7c1e-5a8d-4e55-9d1f-") + n.rightJustified(12, QLatin1Char('0'));
            case 1:
                return QStringLiteral("زبون رقم ") + n;
            case 2:
                return QStringLiteral("07701234567");
            case 3:
                return QStringLiteral("بغداد - الكرادة");
            default:
                return QStringLiteral("2025-01-01T10:00:00.000+00:00");
            }
        });
        RowMap g = RowMap::build(group, [&](int k) -> QVariant {
            return k == 0 ? QVariant(QStringLiteral("6c1e0b8f-5a8d-4e55-9d1f-000000000001"))
                          : QVariant(QStringLiteral("المجموعة الأولى"));
        });
        rows.append(RowMap::build(columns, [&](int k) -> QVariant {
            switch (k) {
            case 0:
            case 1:
            case 2:
                return QStringLiteral("a1e0b8f7-5a8d-4e55-9d1f-") + n.rightJustified(12, QLatin1Char('0'));
            case 3:
                // Rows 0, 3, 6 and so on have no group. The test must match the one for "groups"
                // below, so that a row without a group id has no embedded group either.
                return i % 3 ? QVariant(QStringLiteral("6c1e0b8f-5a8d-4e55-9d1f-000000000001")) : QVariant();
            case 4:
                return QStringLiteral("ثلاجة");
            case 5:
                return qint64(800'000);
            case 6:
                return qint64(1'000'000);
            case 7:
                return qint64(100'000);
            case 8:
                // Differs from row to row: with 100,000 rows it runs from 600,000 to 699,999,
                // staying below the total of 1,000,000.
                return qint64(600'000 + i);
            case 9:
                return 12.5;
            case 10:
                return QStringLiteral("2025-01-01");
            case 11:
                return QStringLiteral("2025-02-01");
            case 12:
                return QStringLiteral("monthly");
            case 13:
                return QVariant();
            case 14:
                return false;
            case 15:
                return QStringLiteral("2025-01-01T10:00:00.000+00:00");
            case 16:
                // The customer goes in as a whole nested row, so the writer and the reader have to
                // handle a row within a row.
                return QVariant::fromValue(c);
            default:
                return i % 3 ? QVariant::fromValue(g) : QVariant();
            }
        }));
    }
    return rows;
}

void BM_WriteRows(benchmark::State& state)
{
    // Built before the loop, so the time measured is the encoding and the release of each body,
    // not the making of the rows.
    const RowList rows = contracts(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray body = wire::encodeRows(rows);
        bytes = body.size();
        benchmark::DoNotOptimize(body.constData());
    }
    // The size of the last body, shared out over the rows; the division needs a row count above
    // zero.
    state.counters["bytes_per_row"] = double(bytes) / double(rows.size());
}
// Five iterations are fixed here, so the library does not pick a count by running time.
BENCHMARK(BM_WriteRows)->Arg(100'000)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ReadRows(benchmark::State& state)
{
    // The rows are a temporary that is gone after this statement; only the encoded body lives
    // through the loop. Each round then decodes the same bytes and also pays for freeing the
    // decoded rows.
    const QByteArray body = wire::encodeRows(contracts(int(state.range(0))));
    for (auto _ : state) {
        const Result<RowList> rows = wire::decodeRows(body);
        benchmark::DoNotOptimize(rows.ok());
    }
}
BENCHMARK(BM_ReadRows)->Arg(100'000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
