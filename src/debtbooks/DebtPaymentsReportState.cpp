/*
 * Holds the loaded payments of one debt book and decides which of them are on show. loadPayments()
 * fetches rows from the backend for today, a span of days or all time, and replaces the held rows
 * when it succeeds. displayedRows() then narrows those rows in memory by search, period and range
 * and sorts them by day, so typing needs no new load. Changes to the state emit changed, which
 * tells the view to read again. Overlapping loads are told apart by a generation number: only the
 * newest may write its result.
 */
#include "debtbooks/DebtPaymentsReportState.h"

#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "common/PreferenceKeys.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPageRules.h"
#include "platform/PreferenceStore.h"

#include <QDateTime>

#include <algorithm>

namespace velto::debtbooks {

namespace {

// The loaders' conditions, built outside the coroutine (g++ 12 and braced temporaries).
QList<Filter> paymentFilters(const QString& uid, const QString& bookId)
{
    QList<Filter> filters = ownedBy(uid);
    // Restricts the embedded page only: payments of other books come back with no page.
    filters.append(Filter{QStringLiteral("debt_pages.book_id"), FilterOp::Eq, bookId});
    return filters;
}

// Stands in for a missing date when sorting, so undated payments come last.
const QDate kFarDay(2100, 1, 1);

} // namespace

RowMap reportPage(const RowMap& payment)
{
    return payment.embedded(QStringLiteral("debt_pages"));
}

RowMap reportCustomer(const RowMap& payment)
{
    return reportPage(payment).embedded(QStringLiteral("customers"));
}

// Reads the payment's day in local time from a date value or a text; blank or unreadable text
// gives nothing. A moment with a zone is moved to local time first: 22:30 UTC on the 3rd is the
// 4th at UTC+3. One without a zone is taken as it stands.
std::optional<QDate> reportPaymentDate(const RowMap& payment)
{
    const QVariant value = payment.value(QStringLiteral("payment_date"));
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (moment.isValid())
        return moment.timeSpec() == Qt::LocalTime ? moment.date() : moment.toLocalTime().date();
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid())
        return day;
    return std::nullopt;
}

const QList<PaymentSearchKey>& paymentSearchKeys()
{
    static const QList<PaymentSearchKey> keys{
        {QStringLiteral("cust_name"), QStringLiteral("اسم الزبون")},
        {QStringLiteral("page_name"), QStringLiteral("اسم الصفحة")},
        {QStringLiteral("page_number"), QStringLiteral("رقم الصفحة")},
        {QStringLiteral("payment_note"), QStringLiteral("الملاحظة")},
    };
    return keys;
}

// Blank text matches every payment. Otherwise the field must contain the text, whatever its case;
// a missing or null field doesn't match. The key decides the level: the customer's name lies
// inside the page, the page's name and number on it, and other keys on the payment itself.
bool paymentMatchesSearch(const RowMap& payment, const QString& key, const QString& text)
{
    if (text.trimmed().isEmpty())
        return true;
    QVariant value;
    if (key == QLatin1String("cust_name"))
        value = reportCustomer(payment).value(key);
    else if (key == QLatin1String("page_name") || key == QLatin1String("page_number"))
        value = reportPage(payment).value(key);
    else
        value = payment.value(key);
    if (!value.isValid() || value.isNull())
        return false;
    return value.toString().toLower().contains(text.toLower());
}

DebtPaymentsReportState::DebtPaymentsReportState(AppContext& context, QString bookId, QObject* parent)
    : QObject(parent), m_context(context), m_bookId(std::move(bookId))
{}

QString DebtPaymentsReportState::searchLabel() const
{
    for (const PaymentSearchKey& k : paymentSearchKeys())
        if (k.key == m_searchKey)
            return k.label;
    return QStringLiteral("البحث");
}

QDate DebtPaymentsReportState::today() const
{
    return m_context.clock.today();
}

// Applies the search, then the period, then the range. An undated payment fails Today and Month
// but passes a range, as there is no day to compare.
RowList DebtPaymentsReportState::displayedRows() const
{
    const QDate day = today();
    RowList shown;
    for (const RowMap& row : m_rows) {
        if (!paymentMatchesSearch(row, m_searchKey, m_searchText))
            continue;
        const std::optional<QDate> date = reportPaymentDate(row);
        if (m_period == Period::Today && (!date || *date != day))
            continue;
        if (m_period == Period::Month &&
            (!date || date->year() != day.year() || date->month() != day.month()))
            continue;
        if (hasRange() && date && (*date < *m_rangeStart || *date > *m_rangeEnd))
            continue;
        shown.append(row);
    }
    // Stable, so payments of the same day keep the order they were loaded in.
    std::stable_sort(shown.begin(), shown.end(), [](const RowMap& a, const RowMap& b) {
        return reportPaymentDate(a).value_or(kFarDay) < reportPaymentDate(b).value_or(kFarDay);
    });
    return shown;
}

double DebtPaymentsReportState::displayedTotal() const
{
    return paymentsTotal(displayedRows());
}

// Counts in the rows held now, ignoring search, period and range. A missing date never equals a
// day, so undated rows are left out.
int DebtPaymentsReportState::todayCount() const
{
    const QDate day = today();
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [&day](const RowMap& row) { return reportPaymentDate(row) == day; }));
}

int DebtPaymentsReportState::monthCount() const
{
    const QDate day = today();
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [&day](const RowMap& row) {
        const auto date = reportPaymentDate(row);
        return date && date->year() == day.year() && date->month() == day.month();
    }));
}

void DebtPaymentsReportState::start()
{
    m_summaryShown = m_context.prefs.flag(prefkey::showInstallmentSummary, true);
    m_period = Period::Today;
    emit changed();
}

void DebtPaymentsReportState::setSearchKey(const QString& key)
{
    if (key == m_searchKey)
        return;
    m_searchKey = key;
    emit changed();
}

void DebtPaymentsReportState::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit changed();
}

void DebtPaymentsReportState::toggleExpanded(const QString& id)
{
    if (!m_expanded.remove(id))
        m_expanded.insert(id);
    emit changed();
}

void DebtPaymentsReportState::toggleReportSummary()
{
    m_summaryShown = !m_summaryShown;
    emit changed();
    // The view has already changed by now, so a failed save is only logged and the new setting
    // still holds in this state.
    if (Status stored = m_context.prefs.setBool(prefkey::showInstallmentSummary, m_summaryShown); !stored)
        diag::log(QStringLiteral("❌ تعذر حفظ إظهار الملخص: ") + stored.error().message);
}

QCoro::Task<> DebtPaymentsReportState::choosePeriod(Period period)
{
    m_period = period;
    emit changed();
    if (period == Period::Month) {
        const QDate day = today();
        const QDate first(day.year(), day.month(), 1);
        // The last day is the first plus a month, less a day: for 1 February in a leap year that
        // is 1 March less one, the 29th.
        m_rangeStart = first;
        m_rangeEnd = first.addMonths(1).addDays(-1);
        co_await loadRangeDebtPayments(*m_rangeStart, *m_rangeEnd);
        co_return;
    }
    // An old range would go on hiding rows in displayedRows(), so Today and All clear it before
    // they load.
    m_rangeStart.reset();
    m_rangeEnd.reset();
    emit changed();
    if (period == Period::Today)
        co_await loadTodayDebtPayments();
    else
        co_await loadAllDebtPayments();
}

QCoro::Task<> DebtPaymentsReportState::confirmRange(QDate start, QDate end)
{
    m_rangeStart = start;
    m_rangeEnd = end;
    emit changed();
    co_await loadRangeDebtPayments(start, end);
}

QCoro::Task<> DebtPaymentsReportState::loadTodayDebtPayments()
{
    return loadPayments(Span::Today, {}, {});
}

QCoro::Task<> DebtPaymentsReportState::loadRangeDebtPayments(QDate start, QDate end)
{
    return loadPayments(Span::Range, start, end);
}

QCoro::Task<> DebtPaymentsReportState::loadAllDebtPayments()
{
    return loadPayments(Span::All, {}, {});
}

QCoro::Task<> DebtPaymentsReportState::loadPayments(Span span, QDate start, QDate end)
{
    const ResumeGuard guard(this);
    // Each load takes the next number. If load 1 is still waiting when load 2 begins, load 1 finds
    // 2 in m_generation on its return and leaves without touching the rows or the loading flag.
    const quint64 generation = ++m_generation;
    m_loading = true;
    emit changed();
    const std::optional<QString> uid = storedUserId(m_context.prefs);
    // Without a stored user the load ends here with the held rows unchanged; the loading flag must
    // be lowered or the view would stay on its placeholder.
    if (!uid) {
        m_loading = false;
        emit changed();
        co_return;
    }
    QList<Filter> filters = paymentFilters(*uid, m_bookId);
    SortOrder order = SortOrder::Asc;
    QString failure = QStringLiteral("❌ خطأ في تحميل كل تسديدات الدفاتر: ");
    if (span == Span::Today) {
        filters.append(Filter{QStringLiteral("payment_date"), FilterOp::Eq, today().toString(Qt::ISODate)});
        order = SortOrder::Desc;
        failure = QStringLiteral("❌ خطأ في تحميل تسديدات الدفاتر (اليوم): ");
    } else if (span == Span::Range) {
        filters.append(Filter{QStringLiteral("payment_date"), FilterOp::Gte, start.toString(Qt::ISODate)});
        filters.append(Filter{QStringLiteral("payment_date"), FilterOp::Lte, end.toString(Qt::ISODate)});
        failure = QStringLiteral("❌ خطأ في تحميل تسديدات الدفاتر بالفترة: ");
    }
    const QString book = m_bookId;
    // Only the book decides what is kept: the search narrows the display alone, so a search typed
    // while this loads does not lose rows for good.
    const PageNarrowing ofThisBook = [book](qint64, RowList& rows) {
        // A payment of another book arrives with no page, so its book_id doesn't match and it is
        // dropped.
        rows.removeIf(
            [&book](const RowMap& row) { return reportPage(row).text(QStringLiteral("book_id")) != book; });
    };
    const QString columns = QStringLiteral("id, amount_paid, payment_date, payment_note, page_id, "
                                           "debt_pages(id, page_number, page_name, book_id, client_id, "
                                           "customers(id, cust_name))");
    Result<RowList> rows = co_await loadAllPages(m_context.backend, QStringLiteral("debt_payments"), columns,
                                                 filters, QStringLiteral("payment_date"), order, ofThisBook);
    // gone() is tested first, as m_generation can't be read once the state is destroyed.
    if (guard.gone() || generation != m_generation)
        co_return;
    m_loading = false;
    if (!rows.ok()) {
        diag::log(failure + rows.error().toString());
        emit changed();
        co_return;
    }
    m_rows = std::move(rows).value();
    // A range load can return days other than today, which a period left at Today would hide, so
    // it goes to All; the range still narrows the display.
    if (span != Span::Today)
        m_period = Period::All;
    emit changed();
}

} // namespace velto::debtbooks
