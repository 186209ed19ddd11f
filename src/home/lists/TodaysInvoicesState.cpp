#include "home/lists/TodaysInvoicesState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"

namespace velto::home {

namespace {

QString nameOf(const RowMap& row)
{
    const QVariant name = row.embedded(QStringLiteral("customers")).value(QStringLiteral("cust_name"));
    return name.isNull() || !name.isValid() ? QStringLiteral("غير معروف") : name.toString();
}

double decimalOf(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    return ok ? number : 0;
}

QDate dateOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toLocalTime().date();
    const QString text = value.toString().trimmed();
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (at.isValid())
        return at.toLocalTime().date();
    return QDate::fromString(text.left(10), Qt::ISODate);
}

// Braced lists stay out of the coroutine (g++ 12).
QList<Filter> todayFilters(const QString& userId, const QString& today)
{
    return {{QStringLiteral("user_id"), FilterOp::Eq, userId},
            {QStringLiteral("start_date"), FilterOp::Eq, today}};
}

} // namespace

DayBadge dayBadge(const QVariant& date, const QDate& today, const QString& onTime)
{
    const QDate day = dateOf(date);
    const qint64 days = day.isValid() ? today.daysTo(day) : 0;
    if (days < 0)
        return {QStringLiteral("متأخر ") + QString::number(-days) + QStringLiteral(" يوم"), true};
    return {onTime, false};
}

void ListSelection::set(const QString& id, bool selected)
{
    if (selected) {
        if (!m_ids.contains(id))
            m_ids.append(id);
    } else {
        m_ids.removeAll(id);
    }
}

void ListSelection::toggleAll(const RowList& rows)
{
    // Counts are compared, as the merchant sees them on the print button.
    if (m_ids.size() == rows.size()) {
        m_ids.clear();
        return;
    }
    m_ids.clear();
    for (const RowMap& row : rows)
        m_ids.append(row.text(QStringLiteral("id")));
}

bool ListSelection::coversAll(const RowList& rows) const
{
    return !rows.isEmpty() && m_ids.size() == rows.size();
}

TodaysInvoicesState::TodaysInvoicesState(AppContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{}

QDate TodaysInvoicesState::today() const
{
    return m_context.clock.now().date();
}

QCoro::Task<> TodaysInvoicesState::loadTodaysInvoices()
{
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return;
    const ResumeGuard guard(this);
    const QString today = m_context.clock.now().date().toString(QStringLiteral("yyyy-MM-dd"));
    if (!m_error.isEmpty()) {
        m_error.clear();
        m_loading = true;
        ++m_revision;
        emit changed();
    }
    const QList<Filter> filters = todayFilters(*userId, today);
    const QString columns = QStringLiteral(
        "id, customer_id, sponsor_name, group_id, item_type, notes, remaining_amount, start_date, "
        "customers(cust_name)");
    Result<RowList> rows = co_await loadAllPages(m_context.backend, QStringLiteral("installments"), columns,
                                                 filters, QStringLiteral("start_date"), SortOrder::Desc);
    if (guard.gone())
        co_return;
    m_loading = false;
    if (!rows.ok()) {
        diag::log(QStringLiteral("❌ تعذر تحميل فواتير اليوم: ") + rows.error().message);
        m_error = QStringLiteral("تعذر تحميل فواتير اليوم، تحقق من الاتصال وحاول مرة أخرى.");
    } else {
        m_rows = std::move(rows).value();
    }
    ++m_revision;
    emit changed();
}

void TodaysInvoicesState::setSelected(const QString& id, bool selected)
{
    m_selection.set(id, selected);
    emit changed();
}

void TodaysInvoicesState::toggle(const QString& id)
{
    m_selection.toggle(id);
    emit changed();
}

void TodaysInvoicesState::toggleAll()
{
    m_selection.toggleAll(m_rows);
    emit changed();
}

void TodaysInvoicesState::setPrintRunning(bool running)
{
    if (m_printRunning == running)
        return;
    m_printRunning = running;
    emit changed();
}

QString reportItemText(const QString& item)
{
    return item.size() > 40 ? item.left(40) + QStringLiteral("...") : item;
}

receipts::ReportDocument todaysInvoicesReport(const RowList& rows)
{
    using receipts::ReportCell;
    receipts::ReportDocument report;
    report.title = QStringLiteral("تقرير فواتير اليوم");
    // Shares of the width, so a long item never squeezes the date or the amount onto two lines.
    using receipts::ColumnWidth;
    report.columns = {{QStringLiteral("تاريخ القسط"), ColumnWidth::flexible(1)},
                      {QStringLiteral("المتبقي"), ColumnWidth::flexible(1)},
                      {QStringLiteral("الصنف"), ColumnWidth::flexible(2)},
                      {QStringLiteral("اسم العميل"), ColumnWidth::flexible(1.6)}};
    for (const RowMap& row : rows) {
        const QVariant start = row.value(QStringLiteral("start_date"));
        const QVariant item = row.value(QStringLiteral("item_type"));
        report.rows.append(
            {ReportCell(start.isNull() || !start.isValid() ? QStringLiteral("-") : start.toString()),
             ReportCell::amount(decimalOf(row.value(QStringLiteral("remaining_amount")))),
             ReportCell(reportItemText(item.isNull() || !item.isValid() ? QStringLiteral("الصنف")
                                                                        : item.toString())),
             ReportCell(nameOf(row))});
    }
    return report;
}

} // namespace velto::home
