#pragma once

#include "common/Notice.h"
#include "core/Result.h"
#include "platform/ShareSheet.h"
#include "settings/export/ExportTables.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <functional>

namespace velto {
struct AppContext;
}

namespace velto::settings {

// Writes the file of `table` at `path` in `format` from the rows the store answered: reshaped,
// their columns ordered and titled. `cellsCut` counts the texts too long for a spreadsheet cell.
Status writeExportTable(ExportTable table, RowList rows, ExportFormat format, const QString& path,
                        qsizetype* cellsCut = nullptr);

// A table's file as written.
struct ExportedFile
{
    SharedFile file;
    qsizetype rows = 0;
    // Texts too long for a spreadsheet cell (pictures) the workbook could not hold.
    qsizetype cellsCut = 0;
};

// Told the rows written so far of the table being written, after each page.
using ExportRowsWritten = std::function<void(qsizetype rows)>;

// Reads every row of `table` of the merchant `userId` (page after page, so no cap of the backend
// cuts the copy short) and writes its file in `format` into `directory`; the file named after the
// table and the moment in milliseconds. The pages are written on a thread of their own, each
// while the next is read, so the interface thread only asks for rows and the window goes on
// answering; no more than two pages are held at once. A failure leaves no file behind.
// Completes with the file to hand on.
QCoro::Task<Result<ExportedFile>> writeExportFile(AppContext& context, QString userId, ExportTable table,
                                                  ExportFormat format, QString directory,
                                                  ExportRowsWritten rowsWritten = {});

// The export sheet's choices and its one action: the format, the three tables, the progress of a
// running export and its busy flag. An export goes on when the sheet closes: its files are still
// written and shared; only the sheet's own updates stop.
class DataExportState : public QObject
{
    Q_OBJECT
public:
    explicit DataExportState(AppContext& context, QObject* parent = nullptr);

    ExportFormat format() const { return m_format; }
    void setFormat(ExportFormat format);
    bool isChosen(ExportTable table) const { return m_chosen.contains(table); }
    void setChosen(ExportTable table, bool chosen);

    bool busy() const { return m_busy; }
    // 0 to 1.
    double progress() const { return m_progress; }
    // The progress line under the bar while an export runs.
    QString progressText() const;
    // The line under it: the table being written and its rows so far.
    QString progressDetail() const { return m_detail; }

    // The export button (`DataExporter`): every chosen table's file, then all of them at once to
    // the share sheet. True once they were handed over.
    QCoro::Task<bool> exportData();

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);
    // Every file was shared: the sheet closes.
    void exported();

private:
    void setProgress(double progress);
    void setDetail(ExportTable table, qsizetype rows);

    AppContext& m_context;
    ExportFormat m_format = ExportFormat::Excel;
    QList<ExportTable> m_chosen{ExportTable::Customers, ExportTable::Installments, ExportTable::Payments};
    double m_progress = 0;
    QString m_detail;
    bool m_busy = false;
};

} // namespace velto::settings
