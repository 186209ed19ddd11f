/*
 * Keeps the state behind a daily list and announces its changes through changed(). A load opens
 * with beginLoad() or showLoading() and ends with finishLoad() or keepRowsAfterFailure(), which
 * settle the rows, the loading flag and the error text before they signal. Those steps also raise
 * the revision, while ticks and the print flag only signal, so a view can tell a changed list from
 * a changed tick. The free functions turn stored row values into the dates, numbers and texts that
 * cards and reports show.
 */
#include "receipts/lists/DailyListState.h"

#include "common/AppContext.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"

#include <QDateTime>

namespace velto::receipts {

namespace {

QDate dateOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toLocalTime().date();
    // Text is tried as a full date and time first, so that an instant lands on its local day:
    // 2024-05-01T22:30:00Z is 2 May where the clock is three hours ahead of UTC.
    const QString text = value.toString().trimmed();
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (at.isValid())
        return at.toLocalTime().date();
    // Otherwise the first ten characters are read as a plain date; if that fails too, the date is
    // invalid and dayBadge() takes it as today.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

} // namespace

DayBadge dayBadge(const QVariant& date, const QDate& today, const QString& onTime)
{
    const QDate day = dateOf(date);
    // Negative for a past day: with today 10 May, a row of 7 May gives -3 and the badge says 3
    // days late.
    const qint64 days = day.isValid() ? today.daysTo(day) : 0;
    if (days < 0)
        return {QStringLiteral("متأخر ") + QString::number(-days) + QStringLiteral(" يوم"), true};
    return {onTime, false};
}

void ListSelection::set(const QString& id, bool selected)
{
    if (selected) {
        // An id is kept once only, since toggleAll() and coversAll() go by the number of ticks.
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
    // Starting from empty drops ticks whose rows are no longer listed; with 2 of 3 rows ticked,
    // the result is all 3.
    m_ids.clear();
    for (const RowMap& row : rows)
        m_ids.append(row.text(QStringLiteral("id")));
}

bool ListSelection::coversAll(const RowList& rows) const
{
    return !rows.isEmpty() && m_ids.size() == rows.size();
}

double listDecimal(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    return ok ? number : 0;
}

QString listCustomerName(const RowMap& row)
{
    const QVariant name = row.embedded(QStringLiteral("customers")).value(QStringLiteral("cust_name"));
    return name.isNull() || !name.isValid() ? QStringLiteral("غير معروف") : name.toString();
}

QString reportItemText(const QString& item)
{
    return item.size() > 40 ? item.left(40) + QStringLiteral("...") : item;
}

DailyListState::DailyListState(AppContext& context, QObject* parent) : QObject(parent), m_context(context) {}

QDate DailyListState::today() const
{
    return m_context.clock.now().date();
}

void DailyListState::setSelected(const QString& id, bool selected)
{
    m_selection.set(id, selected);
    emit changed();
}

void DailyListState::toggle(const QString& id)
{
    m_selection.toggle(id);
    emit changed();
}

void DailyListState::toggleAll()
{
    m_selection.toggleAll(m_rows);
    emit changed();
}

void DailyListState::setPrintRunning(bool running)
{
    if (m_printRunning == running)
        return;
    m_printRunning = running;
    emit changed();
}

void DailyListState::beginLoad()
{
    // Without an earlier error nothing changes or signals: rows already shown stay up during a
    // reload, and the very first load relies on m_loading starting as true.
    if (m_error.isEmpty())
        return;
    m_error.clear();
    m_loading = true;
    ++m_revision;
    emit changed();
}

void DailyListState::showLoading()
{
    m_loading = true;
    m_error.clear();
    ++m_revision;
    emit changed();
}

void DailyListState::finishLoad(Result<RowList> rows, const QString& failureLog, const QString& failureText)
{
    m_loading = false;
    if (!rows.ok()) {
        diag::log(failureLog + rows.error().message);
        m_error = failureText;
        m_rows.clear();
    } else {
        m_error.clear();
        m_rows = std::move(rows).value();
        // Runs before the revision goes up and changed() is sent, so a derived list can bring its
        // own state in line with the new rows before listeners read it. The ticks are left alone
        // here.
        rowsLoaded();
    }
    ++m_revision;
    emit changed();
}

void DailyListState::keepRowsAfterFailure(const Error& error, const QString& failureLog)
{
    diag::log(failureLog + error.message);
    m_loading = false;
    m_error.clear();
    ++m_revision;
    emit changed();
}

} // namespace velto::receipts
