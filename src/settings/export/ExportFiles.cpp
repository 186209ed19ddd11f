/*
 * Writes a table's rows to an xlsx workbook or a CSV file, through one sink per format with the
 * same steps: open, titles, rows in order, finish. A sink works under a ".part" name and gives the
 * file its real one in finish; destroyed before that, it deletes what it wrote. ExportFileWriter
 * drives a sink page by page and creates it on the first row, whose columns then hold for the
 * whole file. writeExportXlsx and writeExportCsv drive one in a single call, with columns the
 * caller picked. ColumnIndexes turns column names into positions for both formats.
 */
#include "settings/export/ExportFiles.h"

#include "backend/ErrorCodes.h"
#include "settings/export/XlsxLibrary.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace velto::settings {

namespace {

Error fileError(const QString& path, const QString& reason)
{
    return Error::of(errc::Internal, QStringLiteral("تعذر كتابة الملف"),
                     path + QStringLiteral(": ") + reason);
}

// A variant holding nullptr is valid yet null, and counts as missing. In Qt 6 a null QString
// inside a variant does not make the variant null: it is an empty text, not a missing value.
bool missing(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// Cells of one row, looked up by position once per set of columns rather than by name per cell.
class ColumnIndexes
{
public:
    explicit ColumnIndexes(const QStringList& columns) : m_columns(columns) {}

    // Rows that share a column set are recognised by its pointer alone, so the names are looked up
    // once for all of them. Columns id, name against a row laid out name, id give {1, 0}; a
    // negative position stands for a column the row lacks. The returned list is overwritten when a
    // row with another set comes.
    const QList<int>& of(const RowMap& row)
    {
        // The emptiness test covers a first row with no column set: its null pointer equals the
        // initial m_seen, and without the test the list would stay empty.
        if (row.columns() != m_seen || m_indexes.isEmpty()) {
            m_seen = row.columns();
            m_indexes.clear();
            for (const QString& column : m_columns)
                m_indexes.append(m_seen ? m_seen->indexOf(column) : -1);
        }
        return m_indexes;
    }

private:
    QStringList m_columns;
    std::shared_ptr<const RowColumns> m_seen;
    QList<int> m_indexes;
};

lxw_error writeText(const XlsxLibrary& xlsx, lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                    const QString& text, qsizetype* cut)
{
    // size() counts UTF-16 units: a text of 32767 is written whole, one of 32768 is replaced by
    // the notice and counted.
    if (text.size() > kXlsxCellTextLimit) {
        if (cut)
            ++*cut;
        return xlsx.worksheet_write_string(sheet, row, column, xlsxTooLongText().toUtf8().constData(),
                                           nullptr);
    }
    if (text.isEmpty())
        return LXW_NO_ERROR;
    return xlsx.worksheet_write_string(sheet, row, column, text.toUtf8().constData(), nullptr);
}

lxw_error writeCell(const XlsxLibrary& xlsx, lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                    const QVariant& value, qsizetype* cut)
{
    if (missing(value))
        return LXW_NO_ERROR; // an empty cell
    switch (value.typeId()) {
    case QMetaType::Bool:
        return xlsx.worksheet_write_boolean(sheet, row, column, value.toBool() ? 1 : 0, nullptr);
    // The numeric kinds all go in as a double, as a spreadsheet's numbers are; whole numbers are
    // exact up to 2^53. A number held as a string takes the default branch and stays text, so
    // "007" keeps its zeros.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return xlsx.worksheet_write_number(sheet, row, column, value.toDouble(), nullptr);
    default:
        return writeText(xlsx, sheet, row, column, value.toString(), cut);
    }
}

// The CSV text, a record at a time, in UTF-8 bytes.
class CsvEncoder
{
public:
    QByteArray out;

    void record(const QStringList& fields)
    {
        startRecord();
        for (qsizetype c = 0; c < fields.size(); ++c)
            field(c, fields.at(c));
    }

    void record(const RowMap& row, const QList<int>& at)
    {
        static const QString null = QStringLiteral("null");
        startRecord();
        for (int c = 0; c < at.size(); ++c) {
            const QVariant value = at.at(c) >= 0 ? row.valueAt(at.at(c)) : QVariant();
            if (missing(value))
                field(c, null);
            else if (value.typeId() == QMetaType::QString)
                field(c, *static_cast<const QString*>(value.constData()));
            else
                field(c, value.toString());
        }
    }

private:
    void startRecord()
    {
        if (m_started)
            out.append("\r\n", 2);
        m_started = true;
    }

    void field(qsizetype column, const QString& text)
    {
        if (column > 0)
            out.append(',');
        m_utf8 = text.toUtf8();
        bool quoted = false;
        // Testing single bytes is enough: in UTF-8 every byte of a multi-byte character is 0x80 or
        // above, so none can pass for a comma, a quote or a line break.
        for (const char ch : std::as_const(m_utf8))
            if (ch == ',' || ch == '"' || ch == '\r' || ch == '\n') {
                quoted = true;
                break;
            }
        if (!quoted) {
            out.append(m_utf8);
            return;
        }
        // The text a "b", c comes out as "a ""b"", c".
        out.append('"');
        for (const char ch : std::as_const(m_utf8)) {
            if (ch == '"')
                out.append('"');
            out.append(ch);
        }
        out.append('"');
    }

    // Kept apart from `out`, which is emptied at each flush and holds the byte-order mark before
    // the first record, so its size cannot tell whether a separator is due.
    bool m_started = false;
    QByteArray m_utf8;
};

// Moves the whole file written at `partial` to `path`.
Status takeName(const QString& partial, const QString& path)
{
    // QFile::rename does not overwrite, so a file already at `path` has to go first.
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return fileError(path, QStringLiteral("rename failed"));
    }
    return {};
}

} // namespace

// The file as it grows under its partial name, removed unless it was finished.
class ExportFileWriter::Sink
{
public:
    explicit Sink(QString path) : m_path(std::move(path)), m_partial(m_path + QStringLiteral(".part")) {}
    virtual ~Sink() = default;
    virtual Status open() = 0;
    virtual Status titles(const QStringList& titles) = 0;
    virtual Status row(const RowMap& row, const QList<int>& at) = 0;
    virtual Status finish() = 0;

    const QString& partial() const { return m_partial; }

protected:
    QString m_path;
    QString m_partial;
    bool m_done = false;
};

namespace {

class XlsxSink final : public ExportFileWriter::Sink
{
public:
    XlsxSink(QString path, QString sheet, qsizetype* cut)
        : Sink(std::move(path)), m_sheetName(std::move(sheet)), m_cut(cut)
    {}
    ~XlsxSink() override
    {
        // Closing comes first because libxlsxwriter writes the file out in workbook_close, which
        // would bring back a file deleted before it.
        if (m_book)
            m_xlsx->workbook_close(m_book);
        if (!m_done)
            QFile::remove(m_partial);
    }

    Status open() override
    {
        const Result<const XlsxLibrary*> library = XlsxLibrary::load();
        if (!library)
            return library.error();
        m_xlsx = *library;
        QFile::remove(m_partial);
        lxw_workbook_options options{};
        // Rows go to the file as they are written: a table of a hundred thousand rows is never held
        // twice in memory.
        options.constant_memory = LXW_TRUE;
        // In constant-memory mode a row is written out once a later one is begun, so cells must
        // come in ascending row order; titles() takes row 0 and row() counts up from 1.
        m_book = m_xlsx->workbook_new_opt(QFile::encodeName(m_partial).constData(), &options);
        if (!m_book)
            return fileError(m_path, QStringLiteral("no workbook"));
        m_sheet = m_xlsx->workbook_add_worksheet(m_book, m_sheetName.toUtf8().constData());
        if (!m_sheet)
            return fileError(m_path, QStringLiteral("no sheet"));
        // Arabic titles and rows: the sheet reads from the right, as the program does.
        m_xlsx->worksheet_right_to_left(m_sheet);
        return {};
    }

    Status titles(const QStringList& titles) override
    {
        lxw_error failed = LXW_NO_ERROR;
        for (int c = 0; c < titles.size() && failed == LXW_NO_ERROR; ++c)
            failed = writeText(*m_xlsx, m_sheet, 0, lxw_col_t(c), titles.at(c), m_cut);
        m_next = 1;
        return checked(failed);
    }

    Status row(const RowMap& row, const QList<int>& at) override
    {
        lxw_error failed = LXW_NO_ERROR;
        for (int c = 0; c < at.size() && failed == LXW_NO_ERROR; ++c)
            if (at.at(c) >= 0)
                failed = writeCell(*m_xlsx, m_sheet, m_next, lxw_col_t(c), row.valueAt(at.at(c)), m_cut);
        // A sheet holds 1,048,576 rows, the titles included; a cell written past that makes the
        // library return an error, which stops the export.
        ++m_next;
        return checked(failed);
    }

    Status finish() override
    {
        const lxw_error closed = m_xlsx->workbook_close(m_book);
        // workbook_close frees the workbook even when it fails, so the pointer is cleared before
        // the result is looked at; otherwise the destructor would close it a second time.
        m_book = nullptr;
        if (closed != LXW_NO_ERROR)
            return checked(closed);
        const Status named = takeName(m_partial, m_path);
        m_done = named.ok();
        return named;
    }

private:
    Status checked(lxw_error failed) const
    {
        if (failed == LXW_NO_ERROR)
            return {};
        return fileError(m_path, QString::fromUtf8(m_xlsx->lxw_strerror(failed)));
    }

    QString m_sheetName;
    qsizetype* m_cut;
    const XlsxLibrary* m_xlsx = nullptr;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_row_t m_next = 1;
};

// Keeps the encoded text in memory and moves it to the file in pieces, so a long table costs about
// one piece plus one record.
class CsvSink final : public ExportFileWriter::Sink
{
public:
    explicit CsvSink(QString path) : Sink(std::move(path)) {}
    ~CsvSink() override
    {
        if (m_file)
            std::fclose(m_file);
        if (!m_done)
            QFile::remove(m_partial);
    }

    Status open() override
    {
        m_file = std::fopen(QFile::encodeName(m_partial).constData(), "wb");
        if (!m_file)
            return fileError(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }

    Status titles(const QStringList& titles) override
    {
        // The byte-order mark is what tells a spreadsheet (Excel on Windows) that the file is UTF-8;
        // without it the Arabic reads as the system's code page. An empty file stays empty.
        m_text.out.append("\xEF\xBB\xBF");
        m_text.record(titles);
        return {};
    }

    Status row(const RowMap& row, const QList<int>& at) override
    {
        m_text.record(row, at);
        return m_text.out.size() >= kFlushBytes ? flush() : Status{};
    }

    Status finish() override
    {
        if (Status flushed = flush(); !flushed)
            return flushed;
        // fflush hands the stream's buffer to the system and fsync waits for the disk. Both have
        // to precede the rename, or a crash could leave the final name on a file with content
        // missing.
        if (std::fflush(m_file) != 0 || ::fsync(::fileno(m_file)) != 0)
            return fileError(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        const int closed = std::fclose(m_file);
        m_file = nullptr;
        if (closed != 0)
            return fileError(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        const Status named = takeName(m_partial, m_path);
        m_done = named.ok();
        return named;
    }

private:
    // The text goes to the file in pieces of about this size.
    static constexpr qsizetype kFlushBytes = 1 << 20;

    Status flush()
    {
        const QByteArray& bytes = m_text.out;
        if (!bytes.isEmpty() &&
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_file) != size_t(bytes.size()))
            return fileError(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        m_text.out.resize(0);
        return {};
    }

    std::FILE* m_file = nullptr;
    CsvEncoder m_text;
};

} // namespace

QString xlsxTooLongText()
{
    return QStringLiteral("النص أطول مما تحمله خلية Excel، صدّر بصيغة CSV للحصول عليه كاملًا");
}

Status writeExportXlsx(const QString& path, const QString& sheetName, const RowList& rows,
                       const QStringList& columns, const QStringList& titles, qsizetype* cellsCut)
{
    if (cellsCut)
        *cellsCut = 0;
    XlsxSink sink(path, sheetName, cellsCut);
    if (Status opened = sink.open(); !opened)
        return opened;
    // Without rows the titles are left out too, and the workbook holds an empty sheet. An early
    // return here or below destroys the sink, which deletes the partial file.
    if (!rows.isEmpty())
        if (Status written = sink.titles(titles); !written)
            return written;
    ColumnIndexes indexes(columns);
    for (const RowMap& row : rows)
        if (Status written = sink.row(row, indexes.of(row)); !written)
            return written;
    return sink.finish();
}

QByteArray exportCsvText(const RowList& rows, const QStringList& columns, const QStringList& titles)
{
    if (columns.isEmpty())
        return {};
    CsvEncoder text;
    text.record(titles);
    ColumnIndexes indexes(columns);
    for (const RowMap& row : rows)
        text.record(row, indexes.of(row));
    return text.out;
}

Status writeExportCsv(const QString& path, const RowList& rows, const QStringList& columns,
                      const QStringList& titles)
{
    CsvSink sink(path);
    if (Status opened = sink.open(); !opened)
        return opened;
    if (!columns.isEmpty()) {
        if (Status written = sink.titles(titles); !written)
            return written;
        ColumnIndexes indexes(columns);
        for (const RowMap& row : rows)
            if (Status written = sink.row(row, indexes.of(row)); !written)
                return written;
    }
    return sink.finish();
}

ExportFileWriter::ExportFileWriter(ExportTable table, ExportFormat format, QString path)
    : m_table(table), m_format(format), m_path(std::move(path)), m_shape(table)
{}

// Defined here, where Sink is a complete type, as std::unique_ptr needs in order to delete it;
// destroying m_sink is what removes an unfinished file.
ExportFileWriter::~ExportFileWriter() = default;

QString ExportFileWriter::partialPath() const
{
    return m_path + QStringLiteral(".part");
}

Status ExportFileWriter::start(const QStringList& columns)
{
    if (m_format == ExportFormat::Excel)
        m_sink = std::make_unique<XlsxSink>(m_path, exportTableName(m_table), &m_cut);
    else
        m_sink = std::make_unique<CsvSink>(m_path);
    // Fixed for the whole file: extra columns of a later row are left out, and one it lacks
    // becomes an empty cell, or "null" in CSV.
    m_columns = columns;
    if (Status opened = m_sink->open(); !opened)
        return opened;
    if (columns.isEmpty())
        return {};
    return m_sink->titles(exportHeaderTitles(m_table, columns));
}

Status ExportFileWriter::append(RowList rows)
{
    if (m_failure || m_finished)
        return m_failure ? *m_failure : fileError(m_path, QStringLiteral("already finished"));
    // Filled in after start at the earliest, since m_columns is empty until the first row has been
    // seen.
    std::optional<ColumnIndexes> indexes;
    for (RowMap& row : rows) {
        RowMap shaped = m_shape.reshape(row);
        row = RowMap(); // the page's own copy goes as its row is written
        Status written;
        if (!m_sink) {
            RowList first{shaped};
            written = start(orderExportColumns(first));
        }
        if (written) {
            if (!indexes)
                indexes.emplace(m_columns);
            written = m_sink->row(shaped, indexes->of(shaped));
        }
        if (!written) {
            // Remembering the error makes later calls return it, and dropping the sink removes the
            // partial file at once.
            m_failure = written.error();
            m_sink.reset();
            return written;
        }
        ++m_rows;
    }
    return {};
}

Status ExportFileWriter::finish()
{
    if (m_failure)
        return *m_failure;
    // A table without rows never reached start, so it is run here with no columns: the result is a
    // zero-byte CSV or a workbook with one empty sheet.
    Status done = m_sink ? Status{} : start({});
    if (done)
        done = m_sink->finish();
    if (!done) {
        m_failure = done.error();
        m_sink.reset();
        return done;
    }
    m_finished = true;
    return {};
}

} // namespace velto::settings
