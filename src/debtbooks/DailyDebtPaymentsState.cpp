/*
 * Loads the debt payments of one day and turns payment rows into display texts and a printable
 * report. Picking a day stores it and starts a load; a load clears the ticks, fetches the rows and
 * passes them, or the error, to the base list state. A counter tells overlapping loads apart, so a
 * late answer can't replace a newer one. The text functions take their fallback words from the
 * caller, which lets the card, the summary and the report word a missing name differently.
 */
#include "debtbooks/DailyDebtPaymentsState.h"

#include "common/AppContext.h"
#include "common/Paging.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/ResumeGuard.h"
#include "debtbooks/DebtBookRules.h"

namespace velto::debtbooks {

namespace {

const QString kAmount = QStringLiteral("amount_paid");

// The fallback stands in for a missing or null value. A stored empty text is present and comes
// back empty.
QString presentOr(const QVariant& value, const QString& none)
{
    return value.isValid() && !value.isNull() ? value.toString() : none;
}

} // namespace

QString dailyPaymentCustomer(const RowMap& payment, const QString& none)
{
    return presentOr(payment.embedded(QStringLiteral("customer")).value(QStringLiteral("cust_name")), none);
}

// With book "A", page "B" and number 3 the line is "A - B (رقم: 3)". Without a number, or with
// withNumber false, it stops at "A - B".
QString dailyPaymentBookLine(const RowMap& payment, const QString& noBook, const QString& noPage,
                             bool withNumber)
{
    const RowMap page = payment.embedded(QStringLiteral("page"));
    QString line = presentOr(page.embedded(QStringLiteral("book")).value(QStringLiteral("name")), noBook) +
                   QStringLiteral(" - ") + presentOr(page.value(QStringLiteral("page_name")), noPage);
    const QString number = page.text(QStringLiteral("page_number"));
    if (withNumber && !number.isEmpty())
        line += QStringLiteral(" (رقم: ") + number + QStringLiteral(")");
    return line;
}

QString dailyPaymentDay(const RowMap& payment)
{
    return formatPageDueDate(payment.text(QStringLiteral("payment_date")));
}

receipts::ReportDocument dailyDebtPaymentsReport(const RowList& selected)
{
    using receipts::ColumnWidth;
    using receipts::ReportCell;
    receipts::ReportDocument report;
    report.title = QStringLiteral("تقرير بالتسديدات اليومية (دفاتر الديون)");
    report.titleGap = 12;
    // Dashes, where the other debt reports write the day with slashes.
    report.stampPattern = QStringLiteral("yyyy-MM-dd - hh:mm AP");
    report.margin = 24;
    report.headingBox = true;
    // Light lines between the cells, a darker one around the table.
    for (receipts::CellStyle* style : {&report.headerStyle, &report.dataStyle, &report.totalsStyle}) {
        style->border = receipts::ReportColours::headerFill;
        style->borderWidth = 0.4;
    }
    report.tableFrame = QColor(0x75, 0x75, 0x75);
    // The first row shaded, the second white, and so on.
    report.stripe = kDebtRowShade;
    report.stripeFirst = true;
    double total = 0;
    for (const RowMap& row : selected)
        total += debtAmount(row.value(kAmount));
    // The day is the first row's date up to its "T", so "2024-05-03T00:00:00" gives "2024-05-03".
    // No rows, or an empty date, leave the dash.
    QString day = QStringLiteral("-");
    if (!selected.isEmpty() && !selected.first().text(QStringLiteral("payment_date")).isEmpty())
        day = selected.first().text(QStringLiteral("payment_date")).section(QLatin1Char('T'), 0, 0);
    report.headingLines = {
        {QStringLiteral("تاريخ التسديد: ") + leftToRight(day), 4, receipts::TextStyle{.size = 12}},
        {QStringLiteral("عدد التسديدات: ") + QString::number(selected.size()), 4,
         receipts::TextStyle{.size = 12}},
        {QStringLiteral("إجمالي المبالغ المسددة: ") + formatAmount(total) + QStringLiteral(" د.ع"), 4,
         receipts::TextStyle{.size = 12, .bold = true}},
    };
    // From the left edge of the page: the number, where a reader starts, comes last.
    report.columns = {{QStringLiteral("التاريخ"), ColumnWidth::flexible(2)},
                      {QStringLiteral("المبلغ المسدد"), ColumnWidth::flexible(2)},
                      {QStringLiteral("اسم العميل"), ColumnWidth::flexible(3), 4},
                      {QStringLiteral("م"), ColumnWidth::fixed(35)}};
    int number = 0;
    for (const RowMap& row : selected) {
        QString date = dailyPaymentDay(row);
        // An unchanged text is either a date already written as "yyyy-MM-dd" or one that could not
        // be read. Cutting at "T" leaves the first as it is and drops the time part from the
        // second.
        if (date == row.text(QStringLiteral("payment_date")))
            date = date.section(QLatin1Char('T'), 0, 0);
        // The cells must follow the order of report.columns: date, amount, customer, number. The
        // number counts from 1 in the order of the given rows.
        report.rows.append({ReportCell(date), ReportCell::amount(debtAmount(row.value(kAmount))),
                            ReportCell(dailyPaymentCustomer(row, QStringLiteral("غير معروف"))),
                            ReportCell(QString::number(++number))});
    }
    // Four cells for the four columns, the empty ones keeping the total under the amounts.
    report.totals =
        QList<ReportCell>{ReportCell(), ReportCell::amount(total, receipts::ReportColours::totalBlue),
                          ReportCell(), ReportCell()};
    return report;
}

DailyDebtPaymentsState::DailyDebtPaymentsState(AppContext& context, QString userId, QObject* parent)
    : DailyListState(context, parent), m_userId(std::move(userId)), m_day(context.clock.now())
{}

// Adds up the listed rows on each call, ticked or not, whereas the report totals just the rows it
// is given.
double DailyDebtPaymentsState::total() const
{
    double sum = 0;
    for (const RowMap& row : rows())
        sum += debtAmount(row.value(kAmount));
    return sum;
}

QString DailyDebtPaymentsState::dayText() const
{
    return m_day.date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Counted from the clock and not from the chosen day, so picking a late day does not push the
// range further out.
QDate DailyDebtPaymentsState::lastDay() const
{
    return context().clock.now().addDays(365).date();
}

QCoro::Task<> DailyDebtPaymentsState::loadDebtPaymentsOfDay()
{
    // The guard and this load's number are taken before the first suspension. If load 1 answers
    // after load 2 has started, its number 1 no longer equals m_generation, which is 2, and its
    // rows are dropped.
    const ResumeGuard guard(this);
    const quint64 generation = ++m_generation;
    clearSelection();
    showLoading();
    const QString day = dayText();
    diag::log(QStringLiteral("📅 selectedDate = ") + m_day.toString(Qt::ISODate) +
              QStringLiteral("  -> todayStr = ") + day);
    const QList<Filter> filters = ownedAnd(m_userId, "payment_date", FilterOp::Eq, day);
    // The words before the colons (customer, page, book) are the keys under which
    // dailyPaymentCustomer and dailyPaymentBookLine look for the embedded rows, so a renamed one
    // must change in both places.
    const QString columns =
        QStringLiteral("id, amount_paid, payment_note, payment_date, client_id, page_id, "
                       "customer:customers!debt_payments_client_id_fkey(cust_name), "
                       "page:debt_pages!debt_payments_page_id_fkey(id, page_name, page_number, "
                       "book:debt_books!debt_pages_book_id_fkey(name))");
    // Page by page, so a busy day is never cut at a backend's cap; the day's order is the store's.
    Result<RowList> rows = co_await loadAllPages(context().backend, QStringLiteral("debt_payments"), columns,
                                                 filters, QStringLiteral("payment_date"), SortOrder::Desc);
    // The guard is asked first: when this object is gone, reading m_generation would touch freed
    // memory.
    if (guard.gone() || generation != m_generation)
        co_return;
    if (!rows.ok()) {
        keepRowsAfterFailure(rows.error(), QStringLiteral("❌ _loadTodayPayments error: "));
        emit loadFailed(QStringLiteral("حدث خطأ في تحميل تسديدات اليوم: ") + debtErrorText(rows.error()));
        co_return;
    }
    // The count is logged before the rows are moved into finishLoad.
    diag::log(QStringLiteral("✅ parsed list length = ") + QString::number(rows->size()));
    finishLoad(std::move(rows), QStringLiteral("❌ _loadTodayPayments error: "), QString());
}

QCoro::Task<> DailyDebtPaymentsState::pickPaymentsDay(std::optional<QDate> picked)
{
    if (!picked || !picked->isValid())
        co_return;
    const QDateTime day(*picked, QTime(0, 0));
    // Moments are compared, not dates. A sheet opened at 10:30 holds 10:30, so picking today gives
    // midnight, which differs and loads again; picking today a second time finds the same midnight
    // and does nothing.
    if (day == m_day)
        co_return;
    m_day = day;
    co_await loadDebtPaymentsOfDay();
}

} // namespace velto::debtbooks
