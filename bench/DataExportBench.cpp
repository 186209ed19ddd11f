// The merchant's export of a shop at lifetime scale (20,000 customers with photos, 100,000
// contracts, 1,000,000 payments), as the export button runs it, in both formats: its time, the
// process's memory high-water mark while it runs and the longest the interface thread was late
// (a timer on it measuring its own lateness). Beside it, in the same run, the anchors: a hand-written
// statement per table over the same store file, its rows written as they are stepped by
// libxlsxwriter or by a plain fopen/fwrite CSV writer; and the bare read of the same pages from the
// store. The counters give the ratios.

#include "BenchShop.h"
#include "common/Paging.h"
#include "settings/export/DataExportState.h"
#include "settings/export/ExportFiles.h"
#include "settings/export/ExportTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>

using namespace velto;
using namespace velto::settings;

namespace {

constexpr int Customers = 20000;
constexpr int Contracts = 100000;
// Nothing is seeded from this figure: the payments come from ten rows (0 to 9) joined to each
// contract, so 100,000 × 10 gives 1,000,000. It has to be changed by hand together with the
// contract count or that row range, since it is reported as a counter.
constexpr int Payments = 1000000;

// The installments shop with a photo on every customer (an 8 KB picture, 16,000 characters of
// text) and a second, larger one (20 KB, longer than a spreadsheet cell holds) on one in five;
// 20 delegates, and ten payments on each contract, one in three taken by a delegate, one in ten
// with a note.
QString exportShopSql()
{
    // The installments shop comes first because the statements after it update its customers and
    // join its contracts. Hex doubles the length, so 8,000 random bytes become 16,000 characters
    // and 20,000 become 40,000, past a cell's 32,767. For the contract with rowid 1 and n = 2 the
    // sum 3 divides by three, so delegate d-04 takes 27,000, dated 33 days before 15 July, created
    // at second 12. As n stays below 10, rowid * 10 + n is different for every payment. The note
    // holds a comma, which makes the CSV writers quote it.
    return bench::installmentsShopSql(Customers, Contracts) + QStringLiteral(R"sql(
UPDATE customers SET image1 = hex(randomblob(8000)),
                     image2 = CASE WHEN rowid % 5 = 0 THEN hex(randomblob(20000)) ELSE NULL END;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20)
INSERT INTO delegates (id, user_id, username, password, isactive, created_at)
  SELECT printf('d-%02d', i), '{merchant}', 'collector' || i, printf('%064d', i), 1,
         '2024-01-01T00:00:00+00:00' FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9)
INSERT INTO payments (installment_id, customer_id, group_id, delegate_id, amount_paid, payment_date, notes,
                      user_id, created_at)
  SELECT c.id, c.customer_id, c.group_id,
         CASE WHEN (c.rowid + n.i) % 3 = 0 THEN printf('d-%02d', 1 + (c.rowid + n.i) % 20) ELSE NULL END,
         25000 + 1000 * (n.i % 7), date('2025-07-15', '-' || ((c.rowid * 7 + n.i * 13) % 365) || ' days'),
         CASE WHEN n.i % 10 = 0 THEN 'دفعة نقدية, ' || n.i ELSE NULL END, '{merchant}',
         strftime('%Y-%m-%dT%H:%M:%f+00:00', '2025-01-01', '+' || (c.rowid * 10 + n.i) || ' seconds')
  FROM installments c CROSS JOIN n;
)sql");
}

// Gives the export a temporary directory of this benchmark's own, so that its files can be
// counted, measured and removed without touching anything else. The folder goes when the object is
// destroyed.
class FolderFiles : public test::FakeFiles
{
public:
    QString temporaryDirectory() const override { return folder.path(); }
    QTemporaryDir folder;
};

struct Shop : bench::BenchShop
{
    FolderFiles files;
    // The base class builds `fx` before `files` exists, so the pointer is put into the context in
    // the body, once both are alive. The seed's "{merchant}" is filled in by the base constructor.
    Shop() : BenchShop(exportShopSql()) { fx.context.files = &files; }
};

Shop& shop()
{
    // Signing up and seeding happen on the first call, and later calls get the same store. The
    // benchmark makes that first call before its timed loop.
    static Shop s;
    return s;
}

// The anchors and the page reads go through the tables in this order. The enum's values also index
// `longestPageMs`, whose entries 0, 1 and 2 are reported as customers, installments and payments,
// so the two orders have to agree.
const QList<ExportTable> tables{ExportTable::Customers, ExportTable::Installments, ExportTable::Payments};

// Run before an export or an anchor writes, so that `folderBytes` counts that run's files alone.
// Subfolders are left in place, and `folderBytes` does not count them either.
void emptyFolder()
{
    QDir folder(shop().files.folder.path());
    for (const QString& name : folder.entryList(QDir::Files))
        folder.remove(name);
}

qint64 folderBytes()
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(shop().files.folder.path()).entryInfoList(QDir::Files))
        bytes += file.size();
    return bytes;
}

// The process's resident memory in KB: now, and its high-water mark since the last reset.
qint64 statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon makes the whole field name match and not just its beginning. The number parser
    // then skips the blanks after it and stops at the unit: "VmHWM:   123456 kB" gives 123456.
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    // A field that is not in the file gives -1, which is not a size and would show up as a
    // negative figure in the counters.
    return -1;
}
void resetHighWaterMark()
{
    // On Linux, writing 5 here sets the peak resident size back to the current one. Without it
    // VmHWM would still hold the peak of the seeding or of an earlier export. The stream is a
    // temporary, so the write is flushed and closed by the end of the statement.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A timer on the interface thread that measures how late it fires: the longest the thread was
// held by anything (a page read, a handed page, a message).
class LatenessWatch
{
public:
    static constexpr int intervalMs = 4;
    LatenessWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // A tick is due 4 ms after the last one, so a gap of 54 ms means the thread was held
            // for 50 ms. Ticks come only while the event loop of the thread that made the watch is
            // turning. An early tick gives a negative lateness, which the maximum, starting from
            // 0, drops.
            const double gapMs = double(m_since.nsecsElapsed()) / 1e6;
            m_since.restart();
            m_longestMs = std::max(m_longestMs, gapMs - intervalMs);
            ++m_ticks;
        });
        m_since.start();
        m_timer.start();
    }
    double longestMs() const { return m_longestMs; }
    qint64 ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longestMs = 0;
    qint64 m_ticks = 0;
};

// One export's figures: wall time, longest lateness of the interface thread, resident memory at
// the start and at its peak, and the size of the files written. The peak less the start is the
// memory the run added.
struct ExportRun
{
    double seconds = 0;
    double stallMs = 0;
    qint64 peakKb = 0;
    qint64 baseKb = 0;
    qint64 bytes = 0;
};

// Runs one export and leaves its files in the folder, which `checkSameColumns` relies on after the
// CSV run. The old shares are cleared first because success is judged by there being exactly one
// share.
ExportRun runExport(ExportFormat format)
{
    emptyFolder();
    shop().fx.share.shares.clear();
    ExportRun run;
    // The mark is reset before the state is made, so the peak also covers what the state itself
    // allocates, and the base is read right after so that both start from the same point.
    resetHighWaterMark();
    run.baseKb = statusKb("VmRSS");
    DataExportState state(shop().fx.context);
    state.setFormat(format);
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    {
        // The watch lives in a scope of its own, so its timer ticks during the export and is gone
        // before the time and the memory are read.
        LatenessWatch watch;
        done = test::run(state.exportData());
        run.stallMs = watch.longestMs();
    }
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.peakKb = statusKb("VmHWM");
    run.bytes = folderBytes();
    // A run counts only if the export reports success and has handed over a single share of three
    // files, one for each table. Anything else ends the process, so that no ratio is worked out
    // from a partial export.
    if (!done || shop().fx.share.shares.size() != 1 || shop().fx.share.shares.first().files.size() != 3)
        qFatal("the export failed");
    return run;
}

// The anchors: a hand-written statement per table over the same store file (the columns the export's
// files hold, in their order, the embedded names joined), each row written as it is stepped, by
// libxlsxwriter or by fopen/fwrite. What a program written for this one export alone would do.
struct PlainQuery
{
    QStringList columns; // the export's column names, for the titles
    const char* sql;
};

// The column list and the SELECT are parallel: titles are taken from the list and values from the
// statement by position, so a column added, moved or removed in one must be changed in the other.
// The parameter ?1 is the merchant's id.
PlainQuery plainQuery(ExportTable table)
{
    switch (table) {
    case ExportTable::Customers:
        return {
            QStringList{
                "cust_name",        "cust_phone",     "cust_age",   "cust_address", "cust_card_number",
                "cust_note",        "spon_name",      "spon_phone", "spon_address", "spon_kinship",
                "spon_card_number", "bigner_balance", "type",       "image1",       "image2",
                "image3",           "image4",         "image5",     "image6",       "image7",
                "image8",           "image9",         "created_at"},
            "SELECT cust_name, cust_phone, cust_age, cust_address, cust_card_number, cust_note, spon_name, "
            "spon_phone, spon_address, spon_kinship, spon_card_number, bigner_balance, type, image1, "
            "image2, image3, image4, image5, image6, image7, image8, image9, created_at FROM customers "
            "WHERE user_id = ?1 ORDER BY created_at DESC"};
    case ExportTable::Installments:
        // The joins are LEFT so that a contract without a group or a customer still gives a row.
        // Coalesce turns the absent name into an empty text, which the CSV anchor writes as an
        // empty field, where a NULL would be written as "null".
        return {QStringList{"customer_name", "group_name", "sponsor_name", "item_type", "notes",
                            "image_base64", "sale_price", "monthly_payment", "remaining_amount", "start_date",
                            "due_date", "interest_rate", "total_with_interest", "created_at"},
                "SELECT coalesce(c.cust_name, ''), coalesce(g.group_name, ''), i.sponsor_name, i.item_type, "
                "i.notes, i.image_base64, i.sale_price, i.monthly_payment, i.remaining_amount, i.start_date, "
                "i.due_date, i.interest_rate, i.total_with_interest, i.created_at FROM installments i "
                "LEFT JOIN customers c ON c.id = i.customer_id LEFT JOIN groups g ON g.id = i.group_id "
                "WHERE i.user_id = ?1 ORDER BY i.created_at DESC"};
    case ExportTable::Payments:
        break;
    }
    // Payments are returned after the switch, so every path through the function returns a query.
    // A payment's group name is found through its contract's group_id and not through the
    // payment's own.
    return {
        QStringList{"customer_name", "group_name", "item_type", "delegate_name", "payment_date",
                    "amount_paid", "notes", "created_at"},
        "SELECT coalesce(c.cust_name, ''), coalesce(g.group_name, ''), coalesce(i.item_type, ''), "
        "coalesce(d.username, ''), p.payment_date, p.amount_paid, p.notes, p.created_at FROM payments p "
        "LEFT JOIN customers c ON c.id = p.customer_id LEFT JOIN installments i ON i.id = p.installment_id "
        "LEFT JOIN groups g ON g.id = i.group_id LEFT JOIN delegates d ON d.id = p.delegate_id "
        "WHERE p.user_id = ?1 ORDER BY p.created_at DESC"};
}

// Prepares the table's statement on the store's own connection and binds the merchant. The caller
// steps it and has to finalize it.
sqlite3_stmt* plainStatement(ExportTable table)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(shop().store.db.handle(), plainQuery(table).sql, -1, &stmt, nullptr) != SQLITE_OK)
        qFatal("the anchor's statement failed");
    // SQLITE_STATIC tells SQLite not to copy the bytes, so they must outlive the statement. That
    // is why they are kept in a static and not in a local that would be gone on return.
    static const QByteArray owner = shop().merchant.id.toUtf8();
    sqlite3_bind_text(stmt, 1, owner.constData(), int(owner.size()), SQLITE_STATIC);
    return stmt;
}

std::vector<std::string> plainTitles(ExportTable table)
{
    std::vector<std::string> titles;
    for (const QString& title : exportHeaderTitles(table, plainQuery(table).columns))
        titles.push_back(title.toStdString());
    return titles;
}

void writeXlsxAnchor(ExportTable table, const std::string& path)
{
    static const std::string tooLong = xlsxTooLongText().toStdString();
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps just the current row in memory and writes it out when a
    // later row begins. Rows must therefore be written from top to bottom, as the loop below does.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, exportTableName(table).toUtf8().constData());
    worksheet_right_to_left(sheet);
    sqlite3_stmt* stmt = plainStatement(table);
    const int columns = sqlite3_column_count(stmt);
    lxw_row_t row = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // The titles go to sheet row 0 when the first record arrives, and the records start at row
        // 1. A table without records gets a sheet without titles.
        if (row == 0) {
            const std::vector<std::string> titles = plainTitles(table);
            for (size_t c = 0; c < titles.size(); ++c)
                worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c].c_str(), nullptr);
        }
        ++row;
        for (int c = 0; c < columns; ++c) {
            // Numbers stay numbers in the sheet. NULL falls to the default case and leaves the
            // cell unwritten, as an empty text does.
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                worksheet_write_number(sheet, row, lxw_col_t(c), sqlite3_column_double(stmt, c), nullptr);
                break;
            case SQLITE_TEXT: {
                // These texts are Arabic or ASCII; a cell holds 32,767 characters.
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                const int bytes = sqlite3_column_bytes(stmt, c);
                // A text never has more UTF-16 units than UTF-8 bytes, so the cheap byte count
                // spares decoding nearly everything. A photo of 40,000 hex digits fails both tests
                // and is replaced by the notice; 20,000 Arabic letters take 40,000 bytes but are
                // 20,000 characters, so they are written whole.
                if (bytes > 32767 && QString::fromUtf8(text, bytes).size() > 32767)
                    worksheet_write_string(sheet, row, lxw_col_t(c), tooLong.c_str(), nullptr);
                else if (bytes > 0)
                    worksheet_write_string(sheet, row, lxw_col_t(c), text, nullptr);
                break;
            }
            default:
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    // Closing is what assembles the workbook file and frees the book, so it belongs to the
    // anchor's measured time, and its result tells whether the file was written.
    if (workbook_close(book) != LXW_NO_ERROR)
        qFatal("the anchor's workbook failed");
}

// Writes one CSV field. A field without a comma, quote or line break goes out as it is; any other
// is wrapped in quotes with its inner quotes doubled, so a"b becomes "a""b".
void putField(std::FILE* file, const char* field, size_t size)
{
    if (std::string_view(field, size).find_first_of(",\"\r\n") == std::string_view::npos) {
        std::fwrite(field, 1, size, file);
        return;
    }
    std::fputc('"', file);
    for (size_t i = 0; i < size; ++i) {
        if (field[i] == '"')
            std::fputc('"', file);
        std::fputc(field[i], file);
    }
    std::fputc('"', file);
}

void writeCsvAnchor(ExportTable table, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        qFatal("the anchor's CSV file failed");
    // The UTF-8 byte order mark, which `checkSameColumns` also expects at the start of the
    // export's own files.
    std::fwrite("\xEF\xBB\xBF", 1, 3, file);
    const std::vector<std::string> titles = plainTitles(table);
    for (size_t c = 0; c < titles.size(); ++c) {
        if (c > 0)
            std::fputc(',', file);
        putField(file, titles[c].data(), titles[c].size());
    }
    sqlite3_stmt* stmt = plainStatement(table);
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // The line break goes before each record and not after it, so the file does not end with
        // one. The titles are already written by then, even when the table has no records.
        std::fwrite("\r\n", 1, 2, file);
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                std::fputc(',', file);
            // The type is asked before the text, because reading a number as text converts the
            // value and its reported type can no longer be relied on. NULL becomes the bare word
            // null, while an empty text becomes an empty field.
            if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
                std::fwrite("null", 1, 4, file);
            else
                putField(file, reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                         size_t(sqlite3_column_bytes(stmt, c)));
        }
    }
    sqlite3_finalize(stmt);
    // The flush hands the stdio buffer to the system and must come before the fsync, which can
    // force to disk only what the system already has. Both fall within the anchor's measured time.
    std::fflush(file);
    ::fsync(::fileno(file));
    std::fclose(file);
}

struct AnchorRun
{
    double seconds = 0;
    qint64 bytes = 0;
};

// Writes the three tables one after another in the given format. The clock is read before the
// files are measured, and the folder is left empty for whatever runs next.
AnchorRun timeAnchor(ExportFormat format)
{
    emptyFolder();
    QElapsedTimer clock;
    clock.start();
    for (ExportTable table : tables) {
        const std::string path =
            (shop().files.folder.path() + QLatin1Char('/') + exportTableName(table) +
             (format == ExportFormat::Excel ? QStringLiteral(".xlsx") : QStringLiteral(".csv")))
                .toStdString();
        if (format == ExportFormat::Excel)
            writeXlsxAnchor(table, path);
        else
            writeCsvAnchor(table, path);
    }
    AnchorRun run;
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.bytes = folderBytes();
    emptyFolder();
    return run;
}

// The export's CSV files begin with the anchors' titles: both write the same columns.
void checkSameColumns()
{
    // Needs the CSV export's files still in the folder, so it runs after that export and before
    // the folder is emptied. A missing or second file for a table ends the process.
    for (ExportTable table : tables) {
        const QStringList found =
            QDir(shop().files.folder.path())
                .entryList(QStringList{exportTableName(table) + QStringLiteral("_*.csv")});
        if (found.size() != 1)
            qFatal("no CSV file of %s", qPrintable(exportTableName(table)));
        QFile file(shop().files.folder.path() + QLatin1Char('/') + found.first());
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the CSV file did not open");
        // Trimming takes off the line's ending but not the byte order mark, which is why the
        // expected text starts with the mark too.
        const QByteArray first = file.readLine().trimmed();
        std::string titles = "\xEF\xBB\xBF";
        for (const std::string& title : plainTitles(table))
            titles += (titles.size() > 3 ? "," : "") + title;
        if (first.toStdString() != titles)
            qFatal("the anchor's columns of %s differ: %s", qPrintable(exportTableName(table)),
                   first.constData());
    }
}

// The longest single page read of each table, in ms.
std::vector<double> longestPageMs(3, 0.0);

// Every page of the three tables read from the store and let go: what the export cannot save.
double timeReads()
{
    QElapsedTimer clock;
    clock.start();
    for (ExportTable table : tables) {
        QList<Filter> filters;
        filters.append(Filter{QLatin1String("user_id"), FilterOp::Eq, shop().merchant.id});
        QElapsedTimer page;
        page.start();
        double& longest = longestPageMs[size_t(table)];
        // Takes the time since the previous page was let go, or since the table's read began for
        // the first one. The rows are released before the clock restarts, so freeing them is not
        // counted in the next page's time.
        const PageSink drop = [&page, &longest](qint64, RowList rows) {
            longest = std::max(longest, double(page.nsecsElapsed()) / 1e6);
            rows = RowList();
            page.restart();
            return true;
        };
        // The filter and the order match the anchors' statements: one merchant's rows, newest
        // first.
        const Status read =
            test::run(loadPages(shop().fx.context.backend, exportTableName(table), exportSelect(table),
                                filters, QStringLiteral("created_at"), SortOrder::Desc, drop));
        if (!read.ok())
            qFatal("the read failed");
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

// The whole comparison in one run, so that every figure meets the same machine.
void BM_LifetimeShopExport(benchmark::State& state)
{
    // Builds and seeds the shop here, outside the loop, so that it is not part of the measured
    // iteration.
    shop();
    for (auto _ : state) {
        const ExportRun xlsx = runExport(ExportFormat::Excel);
        const ExportRun csv = runExport(ExportFormat::Csv);
        checkSameColumns();
        emptyFolder();
        const double reads = timeReads();
        const AnchorRun xlsxAnchor = timeAnchor(ExportFormat::Excel);
        const AnchorRun csvAnchor = timeAnchor(ExportFormat::Csv);

        state.counters["xlsx_ms"] = xlsx.seconds * 1000;
        state.counters["xlsx_anchor_ms"] = xlsxAnchor.seconds * 1000;
        // Above 1 the export is slower than its anchor: 30 s against 20 s gives 1.5.
        state.counters["xlsx_ratio"] = xlsx.seconds / xlsxAnchor.seconds;
        state.counters["xlsx_stall_ms"] = xlsx.stallMs;
        state.counters["xlsx_peak_MB"] = double(xlsx.peakKb) / 1024;
        state.counters["xlsx_peak_over_start_MB"] = double(xlsx.peakKb - xlsx.baseKb) / 1024;
        state.counters["xlsx_files_MB"] = double(xlsx.bytes) / 1048576;
        state.counters["xlsx_anchor_files_MB"] = double(xlsxAnchor.bytes) / 1048576;
        state.counters["csv_ms"] = csv.seconds * 1000;
        state.counters["csv_anchor_ms"] = csvAnchor.seconds * 1000;
        state.counters["csv_ratio"] = csv.seconds / csvAnchor.seconds;
        state.counters["csv_stall_ms"] = csv.stallMs;
        state.counters["csv_peak_MB"] = double(csv.peakKb) / 1024;
        state.counters["csv_peak_over_start_MB"] = double(csv.peakKb - csv.baseKb) / 1024;
        state.counters["csv_files_MB"] = double(csv.bytes) / 1048576;
        state.counters["csv_anchor_files_MB"] = double(csvAnchor.bytes) / 1048576;
        state.counters["store_reads_ms"] = reads * 1000;
        state.counters["longest_page_customers_ms"] = longestPageMs[0];
        state.counters["longest_page_installments_ms"] = longestPageMs[1];
        state.counters["longest_page_payments_ms"] = longestPageMs[2];
    }
    state.counters["payments"] = Payments;
}
// A single fixed iteration, because one pass already holds both exports, the reads and both
// anchors. The time the framework prints is for all of them together, so the results are to be
// read from the counters.
BENCHMARK(BM_LifetimeShopExport)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before the benchmarks run, since the timers in them need
    // its event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
