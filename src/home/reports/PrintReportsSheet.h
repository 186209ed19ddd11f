#pragma once

#include "home/reports/PrintReportsState.h"
#include "home/reports/ReportPrinting.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class QPushButton;

namespace velto {
struct AppContext;
}

namespace velto::home {

class ReportChoiceRow;

// The content of the print reports sheet: the printer badge, the title and the prompt, the four
// reports in one card and "إلغاء". A tap on a report runs it (`PrintReportsState`); while one runs
// the others do nothing. A finished run closes the sheet; a failed one says why over it.
class PrintReportsSheet : public QWidget
{
    Q_OBJECT
public:
    // `home` is the page under the sheet: the print dialog stands over it and the daily report's
    // empty-list message shows on it. `print` stands in for the system print dialog when given.
    PrintReportsSheet(QWidget* home, AppContext& context, ReportPrintStep print = {},
                      QWidget* parent = nullptr);

    ReportChoiceRow* choiceRow(ReportChoice choice) const { return m_rows.at(std::size_t(choice)); }
    QPushButton* cancelButton() const { return m_cancel; }
    const PrintReportsState& state() const { return *m_state; }

private:
    void render();
    void choose(ReportChoice choice);

    std::shared_ptr<PrintReportsState> m_state;
    std::array<ReportChoiceRow*, 4> m_rows{};
    QPushButton* m_cancel = nullptr;
};

// The four installment reports, in the reports sheet over `anchor`'s window; completes when it
// closes. `print` stands in for the system print dialog when given.
QCoro::Task<> showPrintReportsSheet(QWidget* anchor, AppContext& context, ReportPrintStep print = {});

} // namespace velto::home
