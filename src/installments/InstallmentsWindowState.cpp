/*
 * Reads the merchant's contracts from the backend in coroutines on the event loop and answers the
 * views from the rows held in memory. Timers, change channels, filter choices and, in the simple
 * view, a saved form lead to loadInstallmentsPage, which gathers rows in a list of its own and
 * then swaps them in together with the facts read from them. m_rows and m_facts therefore match by
 * position. Views hear of new state through changed() and ask for the visible rows, which are
 * worked out from the current filter and search. After each wait a coroutine asks its ResumeGuard
 * before touching a member, as the window may have closed.
 */
#include "installments/InstallmentsWindowState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "common/PreferenceKeys.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "installments/InstallmentRow.h"
#include "installments/InstallmentSearchKeys.h"
#include "installments/contracts/NewInvoiceFormState.h"
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "platform/PreferenceStore.h"

#include <QTimer>

namespace velto::installments {

namespace {

const QString kUserId = QStringLiteral("user_id");

// The select list of one view. The shared part ends in a comma, so either tail can follow
// directly; both tails embed the customer's and the group's name from related tables. Only the
// detailed view fetches installment_type, and only the simple one the embedded customer id.
QString columnsOf(InstallmentsViewKind kind)
{
    const QString common = QStringLiteral(
        "id, customer_id, sponsor_name, group_id, item_type, notes, sale_price, interest_rate, "
        "total_with_interest, monthly_payment, remaining_amount, start_date, due_date, user_id, created_at, ");
    if (kind == InstallmentsViewKind::Simple)
        return common + QStringLiteral(
                            "customers:customer_id(id, cust_name), groups:fk_installments_group(group_name)");
    return common +
           QStringLiteral("installment_type, customers(cust_name), groups:fk_installments_group(group_name)");
}

} // namespace

// m_invoiceForm is the last member declared, so the others are already initialised when the form
// receives *this. Moving its declaration up would hand it a state with unbuilt members.
InstallmentsWindowState::InstallmentsWindowState(AppContext& context, InstallmentsViewKind kind,
                                                 QObject* parent)
    : QObject(parent), m_context(context), m_kind(kind),
      m_receiveFlow(new ReceiveInstallmentFlow(context, ReceiveHost::InstallmentsWindow, this)),
      m_invoiceForm(new NewInvoiceFormState(context, *this, this))
{
    m_receiveFlow->setReload([this] { return loadInstallmentsPage(); });
    // A contract the merchant just added shows at once: the detailed view hears of it through its
    // change feed, the simple view has none and loads again; the picker's counts follow.
    connect(m_invoiceForm, &NewInvoiceFormState::saved, this, [this] {
        if (m_kind == InstallmentsViewKind::Simple)
            loadInstallmentsPage();
        loadInstallmentCountsByCustomer();
    });
    for (QTimer* timer : {&m_reloadTimer, &m_firstLoadTimer, &m_periodTimer})
        timer->setSingleShot(true);
    m_reloadTimer.setInterval(ReloadDelayMs);
    m_firstLoadTimer.setInterval(FirstLoadDelayMs);
    m_periodTimer.setInterval(PeriodDelayMs);
    // The timer drops the task it gets back. A QCoro task starts at once and runs on without its
    // handle, so the load can outlast this state and has to guard against that.
    connect(&m_reloadTimer, &QTimer::timeout, this, &InstallmentsWindowState::loadInstallmentsPage);
    connect(&m_firstLoadTimer, &QTimer::timeout, this, &InstallmentsWindowState::loadInstallmentsPage);
    // Only now does the confirmed period replace the old one. It is marked active under whichever
    // filter code is chosen; the load itself checks whether the code lets it count.
    connect(&m_periodTimer, &QTimer::timeout, this, [this] {
        m_range.set(m_pending);
        m_rangeActive = true;
        emit changed();
        loadInstallmentsPage();
    });
}

InstallmentsWindowState::~InstallmentsWindowState()
{
    // The channels are children of this state and go with it; they stop delivering first.
    for (RealtimeChannel* channel : {m_installmentsChannel.data(), m_paymentsChannel.data()}) {
        // A channel is null when none was opened, as in the simple view or without a signed-in
        // merchant.
        if (channel)
            channel->unsubscribe();
    }
}

QString InstallmentsWindowState::searchKeyLabel() const
{
    return searchFieldLabel(m_search.key);
}

QDate InstallmentsWindowState::today() const
{
    return m_context.clock.today();
}

void InstallmentsWindowState::start()
{
    loadShowSummary();
    // Started without waiting, on the next turn of the event loop: a store that answers at once
    // (the embedded one) would otherwise read every contract before the window first shows.
    QTimer::singleShot(0, this, [this] {
        loadInstallmentCountsByCustomer();
        loadGroupNames();
    });
    // Subscribed before the first load starts, so a change delivered while that load reads still
    // leads to a reload.
    if (m_kind == InstallmentsViewKind::Detailed)
        subscribeInstallmentChanges();
    m_firstLoadTimer.start();
}

QCoro::Task<> InstallmentsWindowState::loadInstallmentsPage()
{
    const ResumeGuard guard(this);
    // Numbers the loads from 1. A first page may show only if its number is still the newest,
    // while a finished load replaces the rows whatever its number.
    const quint64 serial = ++m_loadSerial;
    m_loading = true;
    emit changed();
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    // Without a stored user there is nothing to ask for: loading ends and the rows stay as they
    // are.
    if (!userId) {
        m_loading = false;
        emit changed();
        co_return;
    }

    // The choices current when the load starts decide it, whatever changes while it runs.
    const InstallmentSearch search = m_search;
    const int code = m_filter;
    const bool detailed = m_kind == InstallmentsViewKind::Detailed;
    // All four conditions must hold. With a period confirmed and DueToday chosen, for example, the
    // rows are not narrowed by days at all.
    const bool byPeriod = detailed && (code == filtercode::All || code == filtercode::DueAndLate) &&
                          m_rangeActive && m_range.isSet();
    const QDate from = m_range.from().value_or(QDate());
    const QDate to = m_range.to().value_or(QDate());
    // The rows arrive into this task's own list; the state may be gone by the end.
    RowList rows;
    const QPointer<InstallmentsWindowState> self(this);
    // `rows` is captured by reference, which works because this coroutine's frame waits in the
    // co_await while pages arrive. The state itself may be deleted meanwhile, so it is reached
    // through the QPointer.
    const PageSink take = [&rows, self, serial, code, search, byPeriod, from, to,
                           detailed](qint64 page, RowList pageRows) {
        if (detailed)
            diag::log(QStringLiteral("📥 [LOAD] صفحة رقم ") + QString::number(page) +
                      QStringLiteral(" - عدد السجلات: ") + QString::number(pageRows.size()));
        // A full first page has more behind it: it shows while they are read.
        const bool more = pageRows.size() == kPageSize;
        const bool bySearch = search.narrowsLoad();
        // The page's size is read before this narrowing on purpose: 1000 rows received and 40 kept
        // still means that more may follow.
        if (bySearch || byPeriod) {
            // A row goes if it fails either active test, so with both in force it has to match the
            // search and lie in the period.
            pageRows.removeIf([&](const RowMap& row) {
                return (bySearch && !matchesSearch(row, search)) ||
                       (byPeriod && !inSearchPeriod(row, from, to));
            });
        }
        rows.append(std::move(pageRows));
        if (page == 0 && more && self)
            self->takeFirstPage(serial, rows, code);
        return true;
    };
    QList<Filter> filters{Filter{kUserId, FilterOp::Eq, *userId}};
    const QString table = QStringLiteral("installments");
    const QString order = QStringLiteral("created_at");
    const Status loaded = co_await loadPages(m_context.backend, table, columnsOf(m_kind), std::move(filters),
                                             order, SortOrder::Desc, take);
    // Comes before the result is looked at, because the failure branch writes members as well.
    if (guard.gone())
        co_return;
    if (!loaded.ok()) {
        diag::log(QStringLiteral("❌ خطأ في تحميل الأقساط: ") + loaded.error().toString());
        // What this load showed of its first page goes: nothing had ended well before it.
        if (m_arrivingSerial == serial) {
            // Reached only when this load's own first page is on screen. A load that ended well
            // leaves 0 here and bars later first pages, so a failed reload skips this and the
            // earlier rows stay.
            m_arrivingSerial = 0;
            m_rows.clear();
            m_facts.clear();
        }
        m_loading = false;
        emit changed();
        co_return;
    }

    if (detailed)
        diag::log(QStringLiteral("📊 [LOAD] المجموع النهائي قبل التصفية بالـ selectedFilter: ") +
                  QString::number(rows.size()));
    // Runs once over the complete list, not page by page, since an order by name or due date needs
    // every row.
    rows = loadTimeSelection(std::move(rows), code, m_kind);
    // The facts must be read before the next statement moves `rows` away; the other way round they
    // would come from an emptied list.
    m_facts = installmentFactsOf(rows);
    m_rows = std::move(rows);
    m_arrivingSerial = 0;
    m_loadedOnce = true;
    m_loading = false;
    emit changed();
}

void InstallmentsWindowState::takeFirstPage(quint64 serial, const RowList& page, int code)
{
    // Only the newest load shows, and only while nothing that ended well is shown.
    if (serial != m_loadSerial || m_loadedOnce)
        return;
    // The kept rows are copied, not moved: `page` is the load's own list, which goes on growing
    // and is needed whole at the end.
    RowList shown;
    shown.reserve(page.size());
    for (const RowMap& row : page) {
        if (keptByLoader(row, code, m_kind))
            shown.append(row);
    }
    m_facts = installmentFactsOf(shown);
    m_rows = std::move(shown);
    m_arrivingSerial = serial;
    emit changed();
}

void InstallmentsWindowState::subscribeInstallmentChanges()
{
    // A second call opens nothing new, so one change does not arrive through doubled channels.
    if (m_installmentsChannel || m_paymentsChannel)
        return;
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        return;
    // Limits both channels to the merchant's own rows; for a user id of 7 the text is
    // "user_id=eq.7".
    const QString filter = kUserId + QStringLiteral("=eq.") + *userId;
    // The payload is ignored: whatever changed, the rows are read again as a whole, so no single
    // row is patched in place.
    const auto reload = [this](const ChangePayload&) { scheduleReload(); };
    const QString schema = QStringLiteral("public");
    m_installmentsChannel =
        &m_context.backend.channel(QStringLiteral("public:installments"), this)
             .onPostgresChanges(ChangeEvent::All, schema, QStringLiteral("installments"), filter, reload)
             .subscribe();
    m_paymentsChannel =
        &m_context.backend.channel(QStringLiteral("public:payments"), this)
             .onPostgresChanges(ChangeEvent::All, schema, QStringLiteral("payments"), filter, reload)
             .subscribe();
}

// Changes at 0, 100 and 300 ms give one load at 700 ms. A stream with gaps shorter than the delay
// keeps putting the load off.
void InstallmentsWindowState::scheduleReload()
{
    m_reloadTimer.start(); // a pending reload starts its wait again
}

QCoro::Task<> InstallmentsWindowState::loadGroupNames()
{
    const ResumeGuard guard(this);
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return;
    const QString nameColumn = QStringLiteral("group_name");
    QueryBuilder request = m_context.backend.from(QStringLiteral("groups"));
    request.select(nameColumn).eq(kUserId, *userId);
    const Result<RowList> rows = co_await request.execute();
    if (guard.gone())
        co_return;
    if (!rows.ok()) {
        diag::log(QStringLiteral("❌ فشل في تحميل أسماء المجموعات: ") + rows.error().toString());
        co_return;
    }
    // The names are gathered apart and swapped in at the end, so an earlier failure leaves the old
    // list standing.
    QStringList names;
    for (const RowMap& row : *rows)
        names.append(row.text(nameColumn));
    m_groupNames = std::move(names);
    emit changed();
}

QCoro::Task<> InstallmentsWindowState::loadGroupChoices()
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
    // A merchant without groups gets an empty list here, which differs from the unset value that
    // means no request has succeeded yet.
    m_groupChoices = *groups;
    emit changed();
}

QCoro::Task<> InstallmentsWindowState::loadInstallmentCountsByCustomer()
{
    const ResumeGuard guard(this);
    // The counts arrive into a map of this task's own; the state may be gone by then.
    QHash<QString, int> counts = m_counts;
    // The helper fills the copy, so a failure partway leaves m_counts as it was.
    const Status counted = co_await countInstallmentsPerCustomer(m_context.backend, m_context.prefs, counts);
    if (guard.gone())
        co_return;
    if (!counted.ok()) {
        diag::log(QStringLiteral("❌ فشل في تحميل عدد الأقساط: ") + counted.error().toString());
        co_return;
    }
    // The customer picker reads the counts when it is next built: no redraw.
    m_counts = std::move(counts);
}

void InstallmentsWindowState::loadShowSummary()
{
    m_showSummary = m_context.prefs.flag(prefkey::showSummary, true);
    emit changed();
}

void InstallmentsWindowState::toggleSummary()
{
    // The flag flips and is announced before it is stored. If storing fails, the choice still
    // holds in this window, but it is not there to be read at the next opening.
    m_showSummary = !m_showSummary;
    emit changed();
    if (Status stored = m_context.prefs.setBool(prefkey::showSummary, m_showSummary); !stored)
        diag::log(QStringLiteral("⚠️ تعذر حفظ إظهار الملخص: ") +
                  stored.error().toString());
}

void InstallmentsWindowState::setSearchText(const QString& text)
{
    // An unchanged text ends here, which spares the views a redraw. A changed one is not loaded
    // for, but the next load copies the search as it then stands.
    if (text == m_search.text)
        return;
    m_search.text = text;
    emit changed();
}

void InstallmentsWindowState::setSearchKey(const QString& key)
{
    if (key == m_search.key)
        return;
    m_search.key = key;
    emit changed();
}

void InstallmentsWindowState::chooseGroup(const QString& groupId)
{
    m_search.groupId = groupId;
    // Cleared before changed() goes out, so no view sees the new group together with the old text.
    // There is no check for the same group: choosing it again loads again.
    m_search.text.clear();
    emit changed();
    loadInstallmentsPage();
}

void InstallmentsWindowState::chooseFilter(int code)
{
    m_filter = code;
    // Only the flag changes; the confirmed days stay in m_range. Going from All to DueToday sets
    // them aside, and going back to All brings them into force again.
    m_rangeActive = code == filtercode::All || code == filtercode::DueAndLate;
    emit changed();
    loadInstallmentsPage();
}

void InstallmentsWindowState::confirmPeriod(const QDate& from, const QDate& to)
{
    // A second confirmation within the delay replaces the first and restarts the wait: with calls
    // at 0 and 200 ms, only the second takes effect, at 500 ms.
    m_pending = DayRange{from, to};
    m_periodTimer.start();
}

DayRange InstallmentsWindowState::periodDraft() const
{
    return m_range.draft(today());
}

QList<int> InstallmentsWindowState::filterCodes() const
{
    using namespace filtercode;
    if (m_kind == InstallmentsViewKind::Simple)
        return {All, DueAndLate, DueToday};
    return {All,      DueAndLate,    Finished,       Monthly,        Daily,         Weekly,
            DueToday, NameAscending, NameDescending, DueOldestFirst, DueNewestFirst};
}

FilterSheetCounts InstallmentsWindowState::filterSheetCounts() const
{
    // The namespace is spelled out because the method hides the free function of the same name;
    // without it the call would look up the method itself and not compile.
    return installments::filterSheetCounts(m_rows, today());
}

// Worked out anew at each call from the current choices and today's date. The positions fit only
// the rows held at that moment, so drop them once a load has replaced m_rows.
QList<qsizetype> InstallmentsWindowState::visibleIndexes() const
{
    return visibleInstallments(m_rows, m_facts, m_filter, m_search, today());
}

// Returns copies of the rows, which stay valid after a reload, unlike the positions they were
// picked by.
RowList InstallmentsWindowState::visibleRows() const
{
    RowList rows;
    for (qsizetype i : visibleIndexes())
        rows.append(m_rows.at(i));
    return rows;
}

} // namespace velto::installments
