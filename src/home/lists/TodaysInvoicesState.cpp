/*
 * Loads the signed-in merchant's contracts that start today and turns contract rows into a report
 * document. A load goes from the stored user id through beginLoad and a paged query to finishLoad,
 * which takes the rows or the error alike. The report function reads only the rows it is given and
 * needs no state.
 */
#include "home/lists/TodaysInvoicesState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/ResumeGuard.h"

namespace velto::home {

namespace {

// Braced lists stay out of the coroutine (g++ 12).
QList<Filter> todayFilters(const QString& userId, const QString& today)
{
    return {{QStringLiteral("user_id"), FilterOp::Eq, userId},
            {QStringLiteral("start_date"), FilterOp::Eq, today}};
}

} // namespace

TodaysInvoicesState::TodaysInvoicesState(AppContext& context, QObject* parent)
    : receipts::DailyListState(context, parent)
{}

QCoro::Task<> TodaysInvoicesState::loadTodaysInvoices()
{
    AppContext& context = this->context();
    const std::optional<QString> userId = storedUserId(context.prefs);
    // Leaves before beginLoad, so without a user no load is begun and finishLoad is not called.
    if (!userId)
        co_return;
    const ResumeGuard guard(this);
    // The day is fixed once before the wait, so all pages are read for the same date even when
    // midnight passes meanwhile.
    const QString today = this->today().toString(QStringLiteral("yyyy-MM-dd"));
    beginLoad();
    const QList<Filter> filters = todayFilters(*userId, today);
    const QString columns = QStringLiteral(
        "id, customer_id, sponsor_name, group_id, item_type, notes, remaining_amount, start_date, "
        "customers(cust_name)");
    Result<RowList> rows = co_await loadAllPages(context.backend, QStringLiteral("installments"), columns,
                                                 filters, QStringLiteral("start_date"), SortOrder::Desc);
    // The state may be destroyed while the pages load; after that no member may be touched,
    // finishLoad included.
    if (guard.gone())
        co_return;
    finishLoad(std::move(rows), QStringLiteral("❌ تعذر تحميل فواتير اليوم: "),
               QStringLiteral("تعذر تحميل فواتير اليوم، تحقق من الاتصال وحاول مرة أخرى."));
}

receipts::ReportDocument todaysInvoicesReport(const RowList& rows)
{
    using receipts::ReportCell;
    receipts::ReportDocument report;
    report.title = QStringLiteral("تقرير فواتير اليوم");
    // Sized by their content: the frame keeps the date and the amount on one line and wraps a long
    // item.
    report.columns = {{QStringLiteral("تاريخ القسط")},
                      {QStringLiteral("المتبقي")},
                      {QStringLiteral("الصنف")},
                      {QStringLiteral("اسم العميل")}};
    for (const RowMap& row : rows) {
        const QVariant start = row.value(QStringLiteral("start_date"));
        const QVariant item = row.value(QStringLiteral("item_type"));
        // The cells must follow the order of the columns above. A missing date prints as "-" and a
        // missing item as the word of its column heading; an empty item text is not missing and
        // goes to reportItemText as it is.
        report.rows.append(
            {ReportCell(start.isNull() || !start.isValid() ? QStringLiteral("-") : start.toString()),
             ReportCell::amount(receipts::listDecimal(row.value(QStringLiteral("remaining_amount")))),
             ReportCell(receipts::reportItemText(item.isNull() || !item.isValid() ? QStringLiteral("الصنف")
                                                                                  : item.toString())),
             ReportCell(receipts::listCustomerName(row))});
    }
    return report;
}

} // namespace velto::home
