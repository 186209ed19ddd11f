/*
 * Loads the rows for a chosen report, passes them to the print step and tells the outcome through
 * signals. There is a busy flag for each report, yet a run starts only when none is set. The flag
 * is cleared before the failure or finished signal goes out, so listeners find the state idle.
 */
#include "home/reports/PrintReportsState.h"

#include "common/ErrorText.h"
#include "home/reports/InstallmentReportRows.h"

#include <algorithm>

namespace velto::home {

QCoro::Task<Result<RowList>> loadReportRows(AppContext& context, ReportChoice choice)
{
    switch (choice) {
    case ReportChoice::Simplified:
        return loadLastPaymentRows(context);
    case ReportChoice::Daily:
        return loadDailyInstallmentRows(context);
    // Both profit reports print from the same rows and differ only in how they are laid out, so
    // they share the loader below.
    case ReportChoice::ProfitAmount:
    case ReportChoice::ProfitRate:
        break;
    }
    return loadOpenInstallmentRows(context);
}

QString reportReadFailedText()
{
    return QStringLiteral("تعذر تحميل بيانات التقرير، تحقق من الاتصال وحاول مرة أخرى.");
}

PrintReportsState::PrintReportsState(AppContext& context, PrintStep print)
    : m_context(context), m_print(std::move(print))
{}

bool PrintReportsState::anyBusy() const
{
    return std::any_of(m_busy.cbegin(), m_busy.cend(), [](bool b) { return b; });
}

void PrintReportsState::setBusy(ReportChoice choice, bool busy)
{
    m_busy.at(std::size_t(choice)) = busy;
    emit changed();
}

QCoro::Task<> PrintReportsState::run(std::shared_ptr<PrintReportsState> state, ReportChoice choice)
{
    // Nothing is awaited between this check and `setBusy`, so a second tap on the same thread
    // cannot start another run in between.
    if (!state || state->anyBusy())
        co_return;
    state->setBusy(choice, true);
    Result<RowList> rows = co_await loadReportRows(state->m_context, choice);
    if (!rows.ok()) {
        state->setBusy(choice, false);
        emit state->notice(Notice::failure(reportReadFailedText()));
        co_return;
    }
    // The run owns a share of the state: it is there after every wait.
    const PrintStep print = state->m_print;
    Status printed;
    if (print)
        printed = co_await print(choice, std::move(rows).value());
    state->setBusy(choice, false);
    if (!printed.ok()) {
        emit state->notice(Notice::failure(errorDescription(printed.error())));
        co_return;
    }
    emit state->finished();
}

} // namespace velto::home
