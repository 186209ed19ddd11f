/*
 * Loads the stored user's installments, keeps them with the facts derived from them, and computes
 * which are shown under the current search and filter. Filter, group and range choices, the change
 * channel and the timers lead to loadDelegateInstallments(); search text and column act on the
 * rows already loaded and narrow the next load. Overlapping loads are told apart by a generation
 * number, and `changed` tells the window to draw again. Apart from that, the active check, a
 * refused save and a lost session meet in markDisabled(), which reports a switched-off delegate
 * once.
 */
#include "delegates/DelegateInstallmentsState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "common/PreferenceKeys.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "delegates/DelegateFilters.h"
#include "installments/InstallmentSearchKeys.h"
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "platform/PreferenceStore.h"

namespace velto::delegates {

namespace {

using namespace installments;

const QString kUserId = QStringLiteral("user_id");
// The last two entries embed fields of related rows; the group is reached through the named
// foreign key and comes back under `groups`.
const QString kColumns = QStringLiteral(
    "id, customer_id, sponsor_name, group_id, item_type, notes, sale_price, interest_rate, "
    "total_with_interest, monthly_payment, remaining_amount, start_date, due_date, user_id, created_at, "
    "installment_type, customers(cust_name), groups:fk_installments_group(group_name)");
// The LL suffix matters: the product is 2,592,000,000, above the 2,147,483,647 a 32-bit int can
// hold.
constexpr qint64 kThirtyDaysMs = 30LL * 24 * 60 * 60 * 1000;

} // namespace

DelegateInstallmentsState::DelegateInstallmentsState(AppContext& context, QObject* parent)
    : QObject(parent), m_context(context),
      m_receiveFlow(new ReceiveInstallmentFlow(context, ReceiveHost::DelegateWindow, this))
{
    m_receiveFlow->setReload([this] { return loadDelegateInstallments(); });
    // The store is the guard: a save it refuses for a switched-off delegate shows the notice too,
    // however long the window has been open.
    connect(m_receiveFlow, &ReceiveInstallmentFlow::storeRefused, this, [this](const QString& error) {
        // Other refusals pass without effect here; only this error text says the delegate is
        // switched off.
        if (error == QLatin1String("delegate_inactive"))
            markDisabled();
    });
    // The store ends a switched-off or removed delegate's session at once: the request that finds
    // it ended (401) leaves the device without a session, and the window shows the notice.
    connect(&context.backend.auth(), &AuthClient::authStateChanged, this, [this] {
        // The signal also comes for changes that leave a session in place, so only its absence
        // counts. After leave(), markDisabled() ignores it.
        if (!m_context.backend.auth().currentSession())
            markDisabled();
    });
    // Single-shot timers fire once per start(), and starting a running one begins its wait again.
    for (QTimer* timer : {&m_reloadTimer, &m_firstLoadTimer, &m_rangeTimer})
        timer->setSingleShot(true);
    m_reloadTimer.setInterval(ReloadDelayMs);
    m_firstLoadTimer.setInterval(FirstLoadDelayMs);
    m_rangeTimer.setInterval(RangeDelayMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &DelegateInstallmentsState::loadDelegateInstallments);
    connect(&m_firstLoadTimer, &QTimer::timeout, this, &DelegateInstallmentsState::loadDelegateInstallments);
    connect(&m_rangeTimer, &QTimer::timeout, this, [this] {
        // The pending ends become the range only now. Of two ranges confirmed 100 ms apart, the
        // first never takes effect, as the second restarts the wait and overwrites it.
        m_rangeFrom = m_pendingFrom;
        m_rangeTo = m_pendingTo;
        m_rangeActive = true;
        emit changed();
        loadDelegateInstallments();
    });
}

DelegateInstallmentsState::~DelegateInstallmentsState()
{
    // The QPointer is null if no channel was opened or if it has already been destroyed.
    if (m_channel)
        m_channel->unsubscribe();
}

QString DelegateInstallmentsState::searchColumnLabel() const
{
    return searchFieldLabel(m_search.key);
}

QDate DelegateInstallmentsState::today() const
{
    return m_context.clock.today();
}

// None of the three steps waits for another: the check is still awaiting its answer when the timer
// starts and the channel opens.
void DelegateInstallmentsState::start()
{
    checkDelegateActive();
    m_firstLoadTimer.start();
    subscribeDelegateInstallmentChanges();
}

QCoro::Task<> DelegateInstallmentsState::loadDelegateInstallments()
{
    const ResumeGuard guard(this);
    // Marks this load as the newest. If load 2 starts while load 1 waits, the member is 2 when
    // load 1 returns with 1, and its rows are dropped.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    emit changed();
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    // Without a stored user the previous rows stay, and a load still under way is dropped because
    // the number has moved on.
    if (!userId) {
        m_loading = false;
        emit changed();
        co_return;
    }
    // The choices current when the load starts decide it, whatever changes while it runs.
    const InstallmentSearch search = m_search;
    const int code = m_filter;
    // The range counts only under these two codes and with both ends set; chooseFilter() may
    // switch m_rangeActive on before any range was confirmed.
    const bool byRange = (code == filtercode::All || code == filtercode::DueAndLate) && m_rangeActive &&
                         m_rangeFrom && m_rangeTo;
    const QDateTime from = m_rangeFrom.value_or(QDateTime());
    const QDateTime to = m_rangeTo.value_or(QDateTime());
    // Captures by value, since it runs as pages arrive, when m_search and the range may already
    // have changed.
    const PageNarrowing narrow = [search, byRange, from, to](qint64 page, RowList& rows) {
        diag::log(QStringLiteral("📥 [LOAD] صفحة رقم ") + QString::number(page) +
                  QStringLiteral(" - عدد السجلات: ") + QString::number(rows.size()));
        const bool bySearch = search.narrowsLoad();
        if (!bySearch && !byRange)
            return;
        // A row has to pass each condition in force; one failure removes it.
        rows.removeIf([&](const RowMap& row) {
            return (bySearch && !matchesSearch(row, search)) || (byRange && !inDateRange(row, from, to));
        });
    };
    QList<Filter> filters{Filter{kUserId, FilterOp::Eq, *userId}};
    const QString table = QStringLiteral("installments");
    Result<RowList> loaded = co_await loadAllPages(m_context.backend, table, kColumns, std::move(filters),
                                                   QStringLiteral("created_at"), SortOrder::Desc, narrow);
    if (guard.gone())
        co_return;
    // Only the newest load may end the loading state; an older one failing must not hide that a
    // newer one still runs.
    if (!loaded.ok()) {
        diag::log(QStringLiteral("❌ خطأ في تحميل الأقساط: ") + loaded.error().toString());
        if (generation == m_loadGeneration) {
            m_loading = false;
            emit changed();
        }
        co_return;
    }
    // A load started since then reads newer rows or newer choices: it decides.
    if (generation != m_loadGeneration)
        co_return;
    RowList rows = std::move(loaded).value();
    diag::log(QStringLiteral("📊 [LOAD] المجموع النهائي قبل التصفية بالـ selectedFilter: ") +
              QString::number(rows.size()));
    // Applied to the joined pages, with the code captured at the start rather than the current
    // m_filter.
    rows = loadTimeSelection(std::move(rows), code, InstallmentsViewKind::Detailed);
    // Computed before the move empties `rows`. No wait lies between the two assignments, so
    // m_facts and m_rows are never seen out of step.
    m_facts = installmentFactsOf(rows);
    m_rows = std::move(rows);
    m_loading = false;
    emit changed();
}

// A second call does nothing while the channel lives. Without a stored user none is opened, and a
// later call can try again.
void DelegateInstallmentsState::subscribeDelegateInstallmentChanges()
{
    if (m_channel)
        return;
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        return;
    // For a user id of 7 this reads "user_id=eq.7", limiting the channel to that user's rows.
    const QString filter = kUserId + QStringLiteral("=eq.") + *userId;
    const auto reload = [this](const ChangePayload&) { scheduleReload(); };
    m_channel = &m_context.backend.channel(QStringLiteral("public:installments"), this)
                     .onPostgresChanges(ChangeEvent::All, QStringLiteral("public"),
                                        QStringLiteral("installments"), filter, reload)
                     .subscribe();
}

// Changes at 0, 300 and 600 ms give one load, at 1000 ms.
void DelegateInstallmentsState::scheduleReload()
{
    m_reloadTimer.start(); // a pending reload starts its wait again
}

QCoro::Task<> DelegateInstallmentsState::checkDelegateActive()
{
    const ResumeGuard guard(this);
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    const std::optional<QString> delegateId = storedDelegateId(m_context.prefs);
    if (!userId || !delegateId) {
        diag::log(QStringLiteral("❌ معرف المستخدم أو المندوب غير موجود في التفضيلات"));
        co_return;
    }
    QueryBuilder request = m_context.backend.from(QStringLiteral("delegates"));
    request.select(QStringLiteral("isactive"))
        .eq(kUserId, *userId)
        .eq(QStringLiteral("id"), *delegateId)
        .limit(1);
    const Result<std::optional<RowMap>> row = co_await request.maybeSingle();
    if (guard.gone())
        co_return;
    // A failed request says nothing about the delegate, so it is kept apart from an empty answer,
    // which does disable.
    if (!row.ok()) {
        diag::log(QStringLiteral("❌ خطأ أثناء التحقق من حالة المندوب: ") + row.error().toString());
        co_return;
    }
    // Only a stored true lets the delegate go on: a missing row or an empty state does not.
    const QVariant active = row->has_value() ? (*row)->value(QStringLiteral("isactive")) : QVariant();
    // The type is tested as well because toBool() would also accept a number such as 1 or the text
    // "true".
    if (active.typeId() == QMetaType::Bool && active.toBool())
        co_return;
    markDisabled();
}

void DelegateInstallmentsState::markDisabled()
{
    if (m_disabled || m_leaving)
        return;
    // Set before the signal, so a slot that leads back here returns at once.
    m_disabled = true;
    emit disabled();
}

QCoro::Task<> DelegateInstallmentsState::loadGroupChoices()
{
    const ResumeGuard guard(this);
    const Result<QList<GroupChoice>> groups = co_await loadUserGroups(m_context);
    if (guard.gone())
        co_return;
    // A failed request leaves the choice waiting: the rest of the window keeps working.
    if (!groups.ok()) {
        diag::log(QStringLiteral("⚠️ تعذر تحميل المجموعات: ") +
                  groups.error().toString());
        co_return;
    }
    // Unset until a load succeeds, which keeps "not loaded yet" distinct from an empty list of
    // groups.
    m_groupChoices = *groups;
    emit changed();
}

void DelegateInstallmentsState::setSearchText(const QString& text)
{
    // Under the group column the field takes no text.
    if (m_search.key == kSearchByGroup || text == m_search.text)
        return;
    // No load follows: visibleIndexes() applies the text to the rows in memory.
    m_search.text = text;
    emit changed();
}

void DelegateInstallmentsState::setSearchColumn(const QString& column)
{
    if (column == m_search.key)
        return;
    m_search.key = column;
    emit changed();
}

void DelegateInstallmentsState::chooseGroup(const QString& groupId)
{
    m_search.groupId = groupId;
    m_search.text.clear();
    emit changed();
    loadDelegateInstallments();
}

// The confirmed ends survive a change of code: a range set under All rests under Monthly and takes
// part again on the return to All.
void DelegateInstallmentsState::chooseFilter(int code)
{
    m_filter = code;
    m_rangeActive = code == filtercode::All || code == filtercode::DueAndLate;
    emit changed();
    loadDelegateInstallments();
}

void DelegateInstallmentsState::confirmRange(const QDateTime& from, const QDateTime& to)
{
    m_pendingFrom = from;
    m_pendingTo = to;
    m_rangeTimer.start();
}

QDateTime DelegateInstallmentsState::rangeDraftFrom() const
{
    return m_rangeFrom.value_or(m_context.clock.now());
}

QDateTime DelegateInstallmentsState::rangeDraftTo() const
{
    return m_rangeTo.value_or(m_context.clock.now().addMSecs(kThirtyDaysMs));
}

FilterSheetCounts DelegateInstallmentsState::filterSheetCounts() const
{
    // Qualified because the member of the same name hides the free function. It counts over all
    // loaded rows, not just those shown.
    return installments::filterSheetCounts(m_rows, today());
}

QList<int> DelegateInstallmentsState::filterCodes() const
{
    using namespace filtercode;
    return {All,      DueAndLate,    Finished,       Monthly,        Daily,         Weekly,
            DueToday, NameAscending, NameDescending, DueOldestFirst, DueNewestFirst};
}

// Worked out anew at each call. The positions hold only until a load replaces m_rows, so callers
// should take the rows at the same time.
QList<qsizetype> DelegateInstallmentsState::visibleIndexes() const
{
    return visibleInstallments(m_rows, m_facts, m_filter, m_search, today(), FinishedRows::UnlessDueCode);
}

RowList DelegateInstallmentsState::visibleRows() const
{
    RowList rows;
    for (qsizetype i : visibleIndexes())
        rows.append(m_rows.at(i));
    return rows;
}

} // namespace velto::delegates
