/*
 * Fetches the merchant's delegates and payments from the backend and keeps them, with the chosen
 * delegate, the range and the opened cards, for the screen to read. Each change is announced by
 * changed(), which carries no data. start() asks for the delegates at once and lets a timer begin
 * the first payments load; a new delegate loads directly, a new range through a second timer. All
 * payment loads meet in loadPayments().
 */
#include "delegates/DelegatePaymentsReportState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Clock.h"
#include "core/Dates.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "delegates/DelegateFilters.h"

namespace velto::delegates {

namespace {

const QString kUserId = QStringLiteral("user_id");
// The embedded tables come back under their own names, as hasCustomerName() and
// splitPaymentProfit() look them up. An installments column the split uses, such as sale_price,
// would count as 0 there if it were dropped here.
const QString kColumns = QStringLiteral(
    "*, customers(cust_name), installments(item_type, sponsor_name, interest_rate, total_with_interest, "
    "remaining_amount,sale_price), groups(group_name), delegates(username)");

// False when the customer or the name is missing or null; an empty name still counts as one.
bool hasCustomerName(const RowMap& payment)
{
    const QVariant name = payment.embedded(QStringLiteral("customers")).value(QStringLiteral("cust_name"));
    return !name.isNull() && name.isValid();
}

} // namespace

DelegatePaymentsReportState::DelegatePaymentsReportState(AppContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{
    for (QTimer* timer : {&m_firstLoadTimer, &m_rangeTimer})
        timer->setSingleShot(true);
    m_firstLoadTimer.setInterval(FirstLoadDelayMs);
    m_rangeTimer.setInterval(RangeDelayMs);
    connect(&m_firstLoadTimer, &QTimer::timeout, this,
            &DelegatePaymentsReportState::loadTodayDelegatePayments);
    connect(&m_rangeTimer, &QTimer::timeout, this, [this] {
        // The confirmed days become the range only now, so the heading keeps the old one until the
        // load begins.
        m_rangeFrom = m_pendingFrom;
        m_rangeTo = m_pendingTo;
        emit changed();
        loadDelegatePaymentsInRange();
    });
}

void DelegatePaymentsReportState::start()
{
    loadReportDelegates();
    m_firstLoadTimer.start();
}

QCoro::Task<> DelegatePaymentsReportState::loadReportDelegates()
{
    const ResumeGuard guard(this);
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return;
    // Every delegate of the merchant, switched off ones too: their payments stay in the report.
    QueryBuilder request = m_context.backend.from(QStringLiteral("delegates"));
    request.select(QStringLiteral("id, username, user_id, isactive")).eq(kUserId, *userId);
    const Result<RowList> rows = co_await request.execute();
    if (guard.gone())
        co_return;
    // A failure leaves the delegates as they were, and the payments and their loading flag are not
    // affected.
    if (!rows.ok()) {
        diag::log(QStringLiteral("❌ خطأ في تحميل المندوبين: ") + rows.error().toString());
        co_return;
    }
    m_delegates = *rows;
    emit changed();
}

// One end being set is enough to leave both alone.
void DelegatePaymentsReportState::setTodayIfUnset()
{
    if (m_rangeFrom || m_rangeTo)
        return;
    const QDate today = m_context.clock.today();
    m_rangeFrom = today;
    m_rangeTo = today;
}

QCoro::Task<> DelegatePaymentsReportState::loadTodayDelegatePayments()
{
    setTodayIfUnset();
    co_await loadPayments(isoDate(m_context.clock.today()));
}

QCoro::Task<> DelegatePaymentsReportState::loadDelegatePaymentsInRange()
{
    co_await loadPayments(std::nullopt);
}

// Builds the filters, has the pages fetched and narrowed, and replaces m_rows only when the whole
// load succeeded. After an error the earlier rows stay and are shown again.
QCoro::Task<> DelegatePaymentsReportState::loadPayments(std::optional<QString> day)
{
    const ResumeGuard guard(this);
    m_loading = true;
    emit changed();
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    // Without a merchant nothing is asked: the loading view stays.
    if (!userId)
        co_return;
    QList<Filter> filters{Filter{kUserId, FilterOp::Eq, *userId}};
    if (day)
        filters.append(Filter{QStringLiteral("payment_date"), FilterOp::Eq, *day});
    // kNoDelegate asks for rows whose delegate_id is null, which an equality filter would not
    // match. An empty id adds no filter, so payments of every delegate come.
    if (m_delegate == kNoDelegate)
        filters.append(Filter{QStringLiteral("delegate_id"), FilterOp::Is, QVariant()});
    else if (!m_delegate.isEmpty())
        filters.append(Filter{QStringLiteral("delegate_id"), FilterOp::Eq, m_delegate});
    // Today's load asks the store for the day; a range is applied here, to every page.
    const bool byRange = !day && m_rangeFrom && m_rangeTo;
    const QDateTime from = byRange ? m_rangeFrom->startOfDay() : QDateTime();
    const QDateTime to = byRange ? m_rangeTo->startOfDay() : QDateTime();
    // The range is captured by value: pages that arrive later are judged by the days this load
    // began with, even if the range has changed meanwhile.
    const PageNarrowing narrow = [byRange, from, to](qint64, RowList& rows) {
        rows.removeIf([&](const RowMap& row) {
            // Payments without a customer name are dropped in both kinds of load; with a range, so
            // are those whose date cannot be read.
            if (!hasCustomerName(row))
                return true;
            if (!byRange)
                return false;
            const std::optional<QDateTime> paid = momentOf(row.value(QStringLiteral("payment_date")));
            return !paid || !inMomentRange(*paid, from, to);
        });
    };
    const QString table = QStringLiteral("payments");
    Result<RowList> loaded = co_await loadAllPages(m_context.backend, table, kColumns, std::move(filters),
                                                   QStringLiteral("created_at"), SortOrder::Desc, narrow);
    if (guard.gone())
        co_return;
    if (!loaded.ok()) {
        diag::log(QStringLiteral("❌ خطأ في تحميل الدفعات: ") + loaded.error().toString());
        m_loading = false;
        emit changed();
        co_return;
    }
    // The rows and the flag are both set before changed(), because the screen reads them during
    // the signal. Opened ids are kept across loads.
    m_rows = std::move(loaded).value();
    m_loading = false;
    emit changed();
}

void DelegatePaymentsReportState::chooseDelegate(const QString& delegateId)
{
    m_delegate = delegateId;
    setTodayIfUnset();
    emit changed();
    loadDelegatePaymentsInRange();
}

// Confirming again before the timer fires restarts it, so only the last pair of days is loaded.
void DelegatePaymentsReportState::confirmRange(const QDate& from, const QDate& to)
{
    m_pendingFrom = from;
    m_pendingTo = to;
    m_rangeTimer.start();
}

QDate DelegatePaymentsReportState::rangeDraftFrom() const
{
    return m_rangeFrom.value_or(m_context.clock.today());
}

// Before any range is set, 10 March gives 9 April. Once the first load has set both ends to today,
// the sheet starts from today for both.
QDate DelegatePaymentsReportState::rangeDraftTo() const
{
    return m_rangeTo.value_or(m_context.clock.today().addDays(30));
}

void DelegatePaymentsReportState::toggleExpanded(const QString& paymentId)
{
    // remove() returns false when the id was not there, which means the card was closed and is now
    // to open.
    if (!m_expanded.remove(paymentId))
        m_expanded.insert(paymentId);
    emit changed();
}

// Added up anew on each call, unrounded. A payment of 100 on a contract with sale_price 1000 and
// total_with_interest 1250 adds 100 paid, 20 profit (250 × 100 / 1250) and 80 principal. A
// negative payment lowers paid but adds 0 to the other two.
ProfitSplit DelegatePaymentsReportState::summary() const
{
    ProfitSplit sum;
    for (const RowMap& payment : m_rows) {
        const ProfitSplit one = splitPaymentProfit(payment);
        sum.paid += one.paid;
        sum.profit += one.profit;
        sum.principal += one.principal;
    }
    return sum;
}

} // namespace velto::delegates
