#include "settings/export/ExportFiles.h"

#include "backend/ErrorCodes.h"
#include "settings/export/XlsxLibrary.h"

#include <QFile>
#include <QSaveFile>

namespace velto::settings {

namespace {

Error fileError(const QString& path, const QString& reason)
{
    return Error::of(errc::Internal, QStringLiteral("تعذر كتابة الملف"),
                     path + QStringLiteral(": ") + reason);
}

bool missing(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// Cells of one row, looked up by position once per set of columns rather than by name per cell.
class ColumnIndexes
{
public:
    explicit ColumnIndexes(const QStringList& columns) : m_columns(columns) {}

    const QList<int>& of(const RowMap& row)
    {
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

// Closes the workbook on every way out, so its temporary files never outlive a failed write.
struct Workbook
{
    const XlsxLibrary& xlsx;
    lxw_workbook* book = nullptr;
    ~Workbook()
    {
        if (book)
            xlsx.workbook_close(book);
    }
    lxw_error close()
    {
        const lxw_error closed = xlsx.workbook_close(book);
        book = nullptr;
        return closed;
    }
};

lxw_error writeText(const XlsxLibrary& xlsx, lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                    const QString& text, qsizetype* cut)
{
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

void appendCsvField(QString& out, const QString& field)
{
    const bool quoted = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                        field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
    if (!quoted) {
        out += field;
        return;
    }
    out += QLatin1Char('"');
    for (const QChar ch : field) {
        if (ch == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += ch;
    }
    out += QLatin1Char('"');
}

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
    const Result<const XlsxLibrary*> library = XlsxLibrary::load();
    if (!library)
        return library.error();
    const XlsxLibrary& xlsx = **library;
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    lxw_workbook_options options{};
    // Rows go to the file as they are written: a table of a hundred thousand rows is never held
    // twice in memory.
    options.constant_memory = LXW_TRUE;
    Workbook workbook{xlsx};
    workbook.book = xlsx.workbook_new_opt(QFile::encodeName(partial).constData(), &options);
    if (!workbook.book)
        return fileError(path, QStringLiteral("no workbook"));
    lxw_worksheet* sheet = xlsx.workbook_add_worksheet(workbook.book, sheetName.toUtf8().constData());
    if (!sheet)
        return fileError(path, QStringLiteral("no sheet"));
    // Arabic titles and rows: the sheet reads from the right, as the program does.
    xlsx.worksheet_right_to_left(sheet);

    lxw_error failed = LXW_NO_ERROR;
    if (!rows.isEmpty()) {
        for (int c = 0; c < titles.size() && failed == LXW_NO_ERROR; ++c)
            failed = writeText(xlsx, sheet, 0, lxw_col_t(c), titles.at(c), cellsCut);
    }
    ColumnIndexes indexes(columns);
    for (qsizetype r = 0; r < rows.size() && failed == LXW_NO_ERROR; ++r) {
        const RowMap& row = rows.at(r);
        const QList<int>& at = indexes.of(row);
        for (int c = 0; c < at.size() && failed == LXW_NO_ERROR; ++c)
            if (at.at(c) >= 0)
                failed =
                    writeCell(xlsx, sheet, lxw_row_t(r + 1), lxw_col_t(c), row.valueAt(at.at(c)), cellsCut);
    }
    if (failed != LXW_NO_ERROR) {
        workbook.close();
        QFile::remove(partial);
        return fileError(path, QString::fromUtf8(xlsx.lxw_strerror(failed)));
    }
    if (const lxw_error closed = workbook.close(); closed != LXW_NO_ERROR) {
        QFile::remove(partial);
        return fileError(path, QString::fromUtf8(xlsx.lxw_strerror(closed)));
    }
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return fileError(path, QStringLiteral("rename failed"));
    }
    return {};
}

QByteArray exportCsvText(const RowList& rows, const QStringList& columns, const QStringList& titles)
{
    if (columns.isEmpty())
        return {};
    QString out;
    for (int c = 0; c < titles.size(); ++c) {
        if (c > 0)
            out += QLatin1Char(',');
        appendCsvField(out, titles.at(c));
    }
    ColumnIndexes indexes(columns);
    const QString null = QStringLiteral("null");
    for (const RowMap& row : rows) {
        out += QLatin1String("\r\n");
        const QList<int>& at = indexes.of(row);
        for (int c = 0; c < at.size(); ++c) {
            if (c > 0)
                out += QLatin1Char(',');
            const QVariant value = at.at(c) >= 0 ? row.valueAt(at.at(c)) : QVariant();
            appendCsvField(out, missing(value) ? null : value.toString());
        }
    }
    return out.toUtf8();
}

Status writeExportCsv(const QString& path, const RowList& rows, const QStringList& columns,
                      const QStringList& titles)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fileError(path, file.errorString());
    QByteArray text = exportCsvText(rows, columns, titles);
    // The byte-order mark is what tells a spreadsheet (Excel on Windows) that the file is UTF-8;
    // without it the Arabic reads as the system's code page. An empty file stays empty.
    if (!text.isEmpty())
        text.prepend("\xEF\xBB\xBF");
    if (file.write(text) != text.size())
        return fileError(path, file.errorString());
    if (!file.commit())
        return fileError(path, file.errorString());
    return {};
}

} // namespace velto::settings
