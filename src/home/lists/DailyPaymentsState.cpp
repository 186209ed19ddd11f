/*
 * Loads one day's payments for the stored merchant and turns the ticked ones into a report.
 * Choosing a day sets it, shows the loading state and runs loadDailyPayments, which reads every
 * page between two time bounds and hands the result to the base list. A generation number, raised
 * by each load, drops answers that a newer load has overtaken. The total and the report read
 * amounts and items through the same helpers, so the sheet and the document agree.
 */
#include "home/lists/DailyPaymentsState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"

namespace velto::home {

namespace {

// Carries no zone offset, so the bounds reach the backend as local wall-clock texts.
const QString kStampFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// Braced lists stay out of the coroutine (g++ 12).
QList<Filter> dayFilters(const QString& userId, const QDateTime& start)
{
    const QDateTime end = start.addSecs(24 * 60 * 60);
    // Gte with Lt makes the range half-open: a payment stamped exactly at the end bound belongs to
    // the next day and is not listed twice.
    return {{QStringLiteral("user_id"), FilterOp::Eq, userId},
            {QStringLiteral("payment_date"), FilterOp::Gte, start.toString(kStampFormat)},
            {QStringLiteral("payment_date"), FilterOp::Lt, end.toString(kStampFormat)}};
}

} // namespace

double paymentAmount(const RowMap& row)
{
    return receipts::listDecimal(row.value(QStringLiteral("amount_paid")));
}

QString paymentItem(const RowMap& row)
{
    const QVariant item = row.embedded(QStringLiteral("installments")).value(QStringLiteral("item_type"));
    // The fallback covers a null item and a payment without an installment; an empty text is kept
    // as it is.
    return item.isNull() || !item.isValid() ? QStringLiteral("غير محدد") : item.toString();
}

DailyPaymentsState::DailyPaymentsState(AppContext& context, QObject* parent)
    : receipts::DailyListState(context, parent), m_day(context.clock.now())
{}

double DailyPaymentsState::total() const
{
    // A row with a missing or unreadable amount adds 0, so one bad row does not spoil the sum.
    double sum = 0.0;
    for (const RowMap& row : rows())
        sum += paymentAmount(row);
    return sum;
}

QString DailyPaymentsState::dayText() const
{
    return m_day.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QDate DailyPaymentsState::lastDay() const
{
    return context().clock.now().addDays(365).date();
}

QCoro::Task<> DailyPaymentsState::loadDailyPayments()
{
    AppContext& context = this->context();
    // Tested before the generation goes up, so a call without a merchant does not make a running
    // load's answer stale.
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId)
        co_return;
    const ResumeGuard guard(this);
    // Say load 1 is waiting when another day starts load 2: m_generation is then 2, and load 1
    // finds its own 1 unequal on resuming and leaves without touching the rows.
    const quint64 generation = ++m_generation;
    beginLoad();
    // m_day begins as the moment of opening, so its time is dropped here; otherwise the payments
    // made earlier that day would be left out.
    const QDateTime start(m_day.date(), QTime(0, 0));
    const QList<Filter> filters = dayFilters(*userId, start);
    const QString columns = QStringLiteral(
        "id, amount_paid, payment_date, notes, customers(cust_name), installments(item_type, remaining_amount)");
    // Ordered by the day alone, so the payments come in the order they were recorded.
    Result<RowList> rows = co_await loadAllPages(context.backend, QStringLiteral("payments"), columns,
                                                 filters, QStringLiteral("payment_date"), SortOrder::Asc);
    // A later day's load has started meanwhile: its answer is the one to show.
    if (guard.gone() || generation != m_generation)
        co_return;
    // Success and failure both go through here, which ends the loading begun by beginLoad.
    finishLoad(std::move(rows), QStringLiteral("❌ تعذر تحميل تسديدات اليوم: "),
               QStringLiteral("تعذر تحميل التسديدات، تحقق من الاتصال وحاول مرة أخرى."));
}

void DailyPaymentsState::rowsLoaded()
{
    // Only logs; the rows are left as they are.
    for (const RowMap& row : rows())
        diag::log(QStringLiteral("remaining_amount = ") +
                  row.embedded(QStringLiteral("installments")).text(QStringLiteral("remaining_amount")));
    diag::log(QStringLiteral("✅ Payments Loaded: ") + QString::number(rows().size()));
}

QCoro::Task<> DailyPaymentsState::chooseDailyPaymentsDay(std::optional<QDate> picked)
{
    if (!picked || !picked->isValid())
        co_return;
    const QDateTime day(*picked, QTime(0, 0));
    if (day == m_day)
        co_return;
    // The day moves before showLoading, so whatever is redrawn for the loading state already names
    // the new day, and loadDailyPayments builds its bounds from it.
    m_day = day;
    showLoading();
    co_await loadDailyPayments();
}

receipts::ReportDocument dailyPaymentsReport(const RowList& selected)
{
    using receipts::ReportCell;
    receipts::ReportDocument report;
    report.title = QStringLiteral("تقرير  بالتسديدات اليومية");
    report.titleGap = 25;
    // Stays "-" when nothing is selected or the first row has no date.
    QString day = QStringLiteral("-");
    if (!selected.isEmpty()) {
        // The heading takes its day from the first row alone, which relies on the selection coming
        // from a single day. The part before "T" is kept; a text without "T" is used whole.
        const QString stored = selected.first().text(QStringLiteral("payment_date"));
        if (!stored.isEmpty())
            day = stored.section(QLatin1Char('T'), 0, 0);
    }
    report.headingLines.append(
        receipts::ReportLine{QStringLiteral("تاريخ التسديد: ") + day, 8, receipts::TextStyle{.size = 12}});
    // Sized by their content: the frame keeps the amounts on one line and wraps a long item.
    report.columns = {{QStringLiteral("المبلغ المتبقي")},
                      {QStringLiteral("المسددة")},
                      {QStringLiteral("الصنف")},
                      {QStringLiteral("اسم العميل")}};
    double paid = 0;
    for (const RowMap& row : selected) {
        const RowMap installment = row.embedded(QStringLiteral("installments"));
        paid += paymentAmount(row);
        // The cells follow the order of report.columns: remaining, paid, item, customer. A change
        // to one needs the same change in the other and in the totals.
        report.rows.append(
            {ReportCell::amount(receipts::listDecimal(installment.value(QStringLiteral("remaining_amount")))),
             ReportCell::amount(paymentAmount(row)), ReportCell(receipts::reportItemText(paymentItem(row))),
             ReportCell(receipts::listCustomerName(row))});
    }
    // The empty cells keep the sum in the second column, under the paid amounts. Payments of
    // 50,000 and 25,000 give 75,000 there.
    report.totals =
        QList<ReportCell>{ReportCell(), ReportCell::amount(paid, receipts::ReportColours::totalBlue),
                          ReportCell(), ReportCell()};
    return report;
}

QByteArray buildDailyPaymentsReport(const receipts::DocumentFont& font, const RowList& selected,
                                    const QDateTime& at)
{
    receipts::ReportDocument report = dailyPaymentsReport(selected);
    // The stamp is added here rather than in dailyPaymentsReport, whose result thus depends on the
    // rows alone.
    report.printStamp = receipts::reportPrintStamp(at);
    return receipts::reportPdf(report, font);
}

} // namespace velto::home
