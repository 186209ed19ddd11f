#pragma once

#include "core/Result.h"
#include "core/RowMap.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// Writes `exportCsvText` to `path`, replacing the file only once the whole text is on disk.
Status writeExportCsv(const QString& path, const RowList& rows, const QStringList& columns,
                      const QStringList& titles);

} // namespace velto::settings
