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

// Reads every row of `table` of the merchant `userId` (page after page, so no cap of the backend
// cuts the copy short) and writes its file in `format` into `directory`; the file named after the
// table and the moment in milliseconds. Completes with the file to hand on.
QCoro::Task<Result<SharedFile>> writeExportFile(AppContext& context, QString userId, ExportTable table,
                                                ExportFormat format, QString directory);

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

    AppContext& m_context;
    ExportFormat m_format = ExportFormat::Excel;
    QList<ExportTable> m_chosen{ExportTable::Customers, ExportTable::Installments, ExportTable::Payments};
    double m_progress = 0;
    bool m_busy = false;
};

} // namespace velto::settings
