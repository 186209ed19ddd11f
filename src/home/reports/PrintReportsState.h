#pragma once

#include "common/Notice.h"
#include "core/Result.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <array>
#include <functional>
#include <memory>

namespace velto {
struct AppContext;
}

namespace velto::home {

// The reports of the print reports sheet, in the sheet's order.
enum class ReportChoice
{
    Simplified,   // every open installment with its last payment
    ProfitAmount, // detailed, with the profit amount
    ProfitRate,   // detailed, with the interest rate
    Daily,        // the daily installments and what was paid on them today
};
inline constexpr std::array<ReportChoice, 4> kReportChoices{
    ReportChoice::Simplified, ReportChoice::ProfitAmount, ReportChoice::ProfitRate, ReportChoice::Daily};

// The rows a report prints, from its loader.
QCoro::Task<Result<RowList>> loadReportRows(AppContext& context, ReportChoice choice);

// The print reports sheet: one busy mark per report, one report at a time. A run loads the report's
// rows, hands them to the print step (which builds the document and shows the print dialog) and
// then asks for the sheet to close. A failure clears the mark, keeps the sheet open and says so.
//
// The state is shared with its runs (`std::shared_ptr`): a run goes on to its print dialog when the
// sheet has been closed meanwhile.
class PrintReportsState : public QObject
{
    Q_OBJECT
public:
    // Builds and prints one report from its rows; fails with the merchant's text when the report
    // could not be built or printed.
    using PrintStep = std::function<QCoro::Task<Status>(ReportChoice choice, RowList rows)>;

    PrintReportsState(AppContext& context, PrintStep print);

    bool isBusy(ReportChoice choice) const { return m_busy.at(std::size_t(choice)); }
    bool anyBusy() const;

    // Runs a report; does nothing while one is running.
    static QCoro::Task<> run(std::shared_ptr<PrintReportsState> state, ReportChoice choice);

signals:
    void changed();
    void notice(const velto::Notice& notice);
    // The run ended without a failure: the sheet closes.
    void finished();

private:
    void setBusy(ReportChoice choice, bool busy);

    AppContext& m_context;
    PrintStep m_print;
    std::array<bool, 4> m_busy{};
};

// The message when a report's rows could not be read.
QString reportReadFailedText();

} // namespace velto::home
