#pragma once

#include "core/Result.h"
#include "core/RowMap.h"
#include "settings/export/ExportTables.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace velto::settings {

// The most characters a spreadsheet cell holds. A longer text (a photo's base64) cannot go into
// an xlsx cell; the cell says so instead, and the CSV file carries the whole text.
inline constexpr qsizetype kXlsxCellTextLimit = 32767;
// What such a cell holds.
QString xlsxTooLongText();

// Writes one table as an xlsx workbook at `path` whose only sheet is named `sheet`: the titles on
// the first row, then one row per record with each column's value keeping its kind (text, number,
// truth value; nothing for a missing value). The workbook is written beside `path` first and
// takes its name only once it is whole, so a failure never leaves a cut file under that name.
// `cellsCut`, when given, counts the texts too long for a cell.
Status writeExportXlsx(const QString& path, const QString& sheet, const RowList& rows,
                       const QStringList& columns, const QStringList& titles, qsizetype* cellsCut = nullptr);

// The CSV text of a table: the titles first, then one record per row with each value's text
// ("null" for a missing one); fields separated by ",", records by "\r\n" with none after the last;
// a field holding a comma, a double quote, a carriage return or a line feed is quoted, its quotes
// doubled. UTF-8 without a byte-order mark. No columns give no text at all.
QByteArray exportCsvText(const RowList& rows, const QStringList& columns, const QStringList& titles);

// Writes `exportCsvText` to `path` after a UTF-8 byte-order mark (none in an empty file),
// replacing the file only once the whole text is on disk.
Status writeExportCsv(const QString& path, const RowList& rows, const QStringList& columns,
                      const QStringList& titles);

// One table's file written a page of the store's rows at a time, so that no more than a page is
// held however long the table: each page reshaped (ExportShape), the columns ordered and titled
// from the first row (orderExportColumns, exportHeaderTitles), then written on in the file's
// format (an xlsx workbook whose only sheet is named after the table, or the CSV text with its
// byte-order mark). The file grows under a name of its own beside `path` and takes `path` only
// in `finish`; a writer destroyed before that removes it, so a failed or abandoned export leaves
// no cut file. Not tied to a thread: its calls may come from any one thread at a time.
class ExportFileWriter
{
public:
    ExportFileWriter(ExportTable table, ExportFormat format, QString path);
    ~ExportFileWriter();
    ExportFileWriter(const ExportFileWriter&) = delete;
    ExportFileWriter& operator=(const ExportFileWriter&) = delete;

    // Writes the rows of the next page. After a failure every call fails.
    Status append(RowList rows);
    // Completes the file and gives it its name.
    Status finish();

    const QString& path() const { return m_path; }
    // The file's name while it is written.
    QString partialPath() const;
    qsizetype rowsWritten() const { return m_rows; }
    // Texts too long for a spreadsheet cell (pictures, mostly) left out of the workbook.
    qsizetype cellsCut() const { return m_cut; }

    // The file as it grows: the titles, then rows.
    class Sink;

private:
    Status start(const QStringList& columns);

    ExportTable m_table;
    ExportFormat m_format;
    QString m_path;
    ExportShape m_shape;
    std::unique_ptr<Sink> m_sink;
    QStringList m_columns;
    qsizetype m_rows = 0;
    qsizetype m_cut = 0;
    std::optional<Error> m_failure;
    bool m_finished = false;
};

} // namespace velto::settings
