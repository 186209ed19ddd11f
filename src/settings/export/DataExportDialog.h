#pragma once

#include "settings/export/ExportTables.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace velto {
struct AppContext;
}

namespace velto::settings {

class DataExportState;

// The export tile's way in: checks that a merchant is signed in (else says so) and shows the
// export sheet over `anchor`'s window; completes when the sheet has opened.
QCoro::Task<> openDataExport(QWidget* anchor, AppContext& context, QColor accent);

// The export sheet: the format, the three tables, the progress of a running export and its two
// buttons. Everything is disabled while an export runs.
class DataExportDialog : public QWidget
{
    Q_OBJECT
public:
    DataExportDialog(AppContext& context, QColor accent, QWidget* parent = nullptr);

    DataExportState* state() const { return m_state; }
    QRadioButton* formatButton(ExportFormat format) const;
    QCheckBox* tableBox(ExportTable table) const;
    QPushButton* exportButton() const { return m_export; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* progressLabel() const { return m_progressText; }
    // The table being written and its rows so far.
    QLabel* progressDetailLabel() const { return m_progressDetail; }

private:
    void render();

    DataExportState* m_state;
    QRadioButton* m_excel;
    QRadioButton* m_csv;
    QList<QCheckBox*> m_tables;
    QProgressBar* m_progress;
    QLabel* m_progressText;
    QLabel* m_progressDetail;
    QPushButton* m_cancel;
    QPushButton* m_export;
};

} // namespace velto::settings
