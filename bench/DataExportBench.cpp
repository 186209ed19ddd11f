// The export of 100,000 payments with their customer, contract, group and delegate to xlsx, beside
// the anchor: libxlsxwriter writing the same cells from a plain array in the same mode. The load
// of the rows from the store is measured apart. The counters give the two ratios: the export's
// writing (reshaping, ordering and the workbook) against the anchor, and the load and the writing
// together against the anchor.

#include "BenchShop.h"
#include "common/Paging.h"
#include "settings/export/DataExportState.h"
#include "settings/export/ExportFiles.h"
#include "settings/export/ExportTables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include <xlsxwriter.h>

using namespace velto;
using namespace velto::settings;

namespace {

constexpr int Payments = 100000;

// The installments shop (5,000 customers, 20,000 contracts) and five payments on each contract,
// one in three taken by one of 20 delegates, one in ten with a note.
QString exportShopSql()
{
    return bench::installmentsShopSql(5000, 20000) + QStringLiteral(R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20)
INSERT INTO delegates (id, user_id, username, password, isactive, created_at)
  SELECT printf('d-%02d', i), '{merchant}', 'collector' || i, printf('%064d', i), 1,
         '2024-01-01T00:00:00+00:00' FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4)
INSERT INTO payments (installment_id, customer_id, group_id, delegate_id, amount_paid, payment_date, notes,
                      user_id, created_at)
  SELECT c.id, c.customer_id, c.group_id,
         CASE WHEN (c.rowid + n.i) % 3 = 0 THEN printf('d-%02d', 1 + (c.rowid + n.i) % 20) ELSE NULL END,
         25000 + 1000 * (n.i % 7), date('2025-07-15', '-' || ((c.rowid * 7 + n.i * 13) % 365) || ' days'),
         CASE WHEN n.i % 10 = 0 THEN 'دفعة نقدية, ' || n.i ELSE NULL END, '{merchant}',
         strftime('%Y-%m-%dT%H:%M:%f+00:00', '2025-01-01', '+' || (c.rowid * 5 + n.i) || ' seconds')
  FROM installments c CROSS JOIN n;
)sql");
}

struct Shop : bench::BenchShop
{
    Shop() : BenchShop(exportShopSql()) {}
};

Shop& shop()
{
    static Shop s;
    return s;
}

RowList loadPayments()
{
    QList<Filter> filters;
    filters.append(Filter{QLatin1String("user_id"), FilterOp::Eq, shop().merchant.id});
    Result<RowList> rows =
        test::run(loadAllPages(shop().fx.context.backend, exportTableName(ExportTable::Payments),
                               exportSelect(ExportTable::Payments), filters));
    if (!rows.ok() || rows->size() != Payments)
        qFatal("loaded %lld payments", rows.ok() ? qlonglong(rows->size()) : -1LL);
    return std::move(rows).value();
}

// The loaded rows and the time their load took, measured once.
struct Loaded
{
    RowList rows;
    double seconds = 0;
};

Loaded& loaded()
{
    static Loaded l = [] {
        shop();
        QElapsedTimer clock;
        clock.start();
        Loaded out;
        out.rows = loadPayments();
        out.seconds = double(clock.nsecsElapsed()) / 1e9;
        return out;
    }();
    return l;
}

// The anchor's input: every cell of the file already as the library takes it.
struct Cell
{
    enum Kind
    {
        Empty,
        Text,
        Number
    } kind = Empty;
    std::string text;
    double number = 0;
};

struct PlainTable
{
    std::vector<std::string> titles;
    std::vector<std::vector<Cell>> rows;
};

const PlainTable& plainTable()
{
    static const PlainTable table = [] {
        RowList rows = loaded().rows;
        ExportShape shape(ExportTable::Payments);
        for (RowMap& row : rows)
            row = shape.reshape(row);
        const QStringList columns = orderExportColumns(rows);
        PlainTable out;
        for (const QString& title : exportHeaderTitles(ExportTable::Payments, columns))
            out.titles.push_back(title.toStdString());
        for (const RowMap& row : rows) {
            std::vector<Cell> cells;
            for (const QString& column : columns) {
                const QVariant v = row.value(column);
                Cell cell;
                if (!v.isValid() || v.isNull()) {
                    cell.kind = Cell::Empty;
                } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
                           v.typeId() == QMetaType::Int) {
                    cell.kind = Cell::Number;
                    cell.number = v.toDouble();
                } else {
                    cell.kind = Cell::Text;
                    cell.text = v.toString().toStdString();
                }
                cells.push_back(std::move(cell));
            }
            out.rows.push_back(std::move(cells));
        }
        return out;
    }();
    return table;
}

void writeAnchor(const QString& path)
{
    const PlainTable& table = plainTable();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "payments");
    for (size_t c = 0; c < table.titles.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), table.titles[c].c_str(), nullptr);
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const std::vector<Cell>& cells = table.rows[r];
        for (size_t c = 0; c < cells.size(); ++c) {
            const Cell& cell = cells[c];
            if (cell.kind == Cell::Text && !cell.text.empty())
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), cell.text.c_str(), nullptr);
            else if (cell.kind == Cell::Number)
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), cell.number, nullptr);
        }
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        qFatal("the anchor's workbook failed");
}

void writeExport(const QString& path)
{
    if (!writeExportTable(ExportTable::Payments, loaded().rows, ExportFormat::Excel, path).ok())
        qFatal("the export's workbook failed");
}

// The load of the 100,000 rows with their embeds, page after page.
void BM_PaymentsExportLoad(benchmark::State& state)
{
    shop();
    for (auto _ : state) {
        RowList rows = loadPayments();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = Payments;
}
BENCHMARK(BM_PaymentsExportLoad)->Unit(benchmark::kMillisecond)->Iterations(2);

// The anchor alone.
void BM_PaymentsXlsxAnchor(benchmark::State& state)
{
    plainTable();
    QTemporaryDir dir;
    for (auto _ : state)
        writeAnchor(dir.filePath(QStringLiteral("anchor.xlsx")));
}
BENCHMARK(BM_PaymentsXlsxAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);

// The export's writing alone.
void BM_PaymentsXlsxExport(benchmark::State& state)
{
    loaded();
    QTemporaryDir dir;
    for (auto _ : state)
        writeExport(dir.filePath(QStringLiteral("payments.xlsx")));
}
BENCHMARK(BM_PaymentsXlsxExport)->Unit(benchmark::kMillisecond)->Iterations(3);

// The two in turn in each iteration, so that both meet the same machine; the ratios as counters.
void BM_PaymentsXlsxRatio(benchmark::State& state)
{
    plainTable();
    QTemporaryDir dir;
    double anchor = 0;
    double exported = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        writeAnchor(dir.filePath(QStringLiteral("anchor.xlsx")));
        anchor += double(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        writeExport(dir.filePath(QStringLiteral("payments.xlsx")));
        exported += double(clock.nsecsElapsed()) / 1e9;
    }
    const double runs = double(state.iterations());
    state.counters["anchor_ms"] = anchor / runs * 1000;
    state.counters["export_ms"] = exported / runs * 1000;
    state.counters["load_ms"] = loaded().seconds * 1000;
    state.counters["write_ratio"] = exported / anchor;
    state.counters["with_load_ratio"] = (exported / runs + loaded().seconds) / (anchor / runs);
}
BENCHMARK(BM_PaymentsXlsxRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
