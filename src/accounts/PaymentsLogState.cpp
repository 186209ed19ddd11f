/*
 * Loads the merchant's payments page by page in a coroutine and derives from them the rows, sums
 * and counts to show. A page passes from load() through its filtering sink to takePage() and
 * Loaded::append(), which numbers its rows and gathers them by day; m_taken then says how many of
 * those rows the list may use. Readers of the list and its sums go through ensureShown(), which
 * brings m_shown up to date with the rows and choices before they read it. The derived data holds
 * row positions, so forgetDerived() has to run whenever m_loaded is replaced. m_loadSerial names
 * the load in charge, and an older load gives up when its serial no longer matches.
 */
#include "accounts/PaymentsLogState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "common/PreferenceKeys.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "installments/InstallmentSearchKeys.h"
#include "platform/PreferenceStore.h"
#include "receipts/PaymentSplit.h"

#include <QCoro/QCoroTimer>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace velto::accounts {

using receipts::PaymentMoney;
using receipts::PaymentSplit;
using receipts::summaryPaymentSplit;

namespace {

// The day given to rows without a readable payment day, so they sort after ordinary dates. A
// payment really dated 1 January 2100 lands in the same Day, which is why Facts::hasDay tells the
// two apart.
const int kFarDay = int(QDate(2100, 1, 1).toJulianDay());

// An invalid or null value becomes the empty text, so rows without a customer or contract id all
// share the one number kept for the empty id.
QString textOf(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

// A column's place in the rows of one result: the rows of a page share their column list, so the
// place is looked up once per list, not once per row.
class ColumnAt
{
public:
    explicit ColumnAt(QString key) : m_key(std::move(key)) {}
    const QString& key() const { return m_key; }
    const QVariant& of(const RowMap& row)
    {
        // Column lists are compared by pointer. Holding the shared pointer keeps the last list
        // alive, so a new list can't appear at the same address and be given the old index.
        if (row.columns() != m_columns) {
            m_columns = row.columns();
            m_index = m_columns ? m_columns->indexOf(m_key) : -1;
        }
        // A column that is not in the list gives this invalid value, so callers test isValid()
        // before they use the result.
        static const QVariant none;
        return m_index >= 0 ? row.valueAt(m_index) : none;
    }

private:
    QString m_key;
    std::shared_ptr<const RowColumns> m_columns;
    int m_index = -1;
};

// The value a search key reads of a payment (the customer's name, the contract's item or sponsor,
// else the payment's own column), its places found once per page.
class SearchedValue
{
public:
    // An empty m_embed means the key is a column of the payment itself, and m_outer then looks up
    // the key directly. m_outer's initializer reads m_embed, so m_embed has to stay declared
    // before it.
    explicit SearchedValue(const QString& key)
        : m_embed(key == installments::kSearchByName ? QStringLiteral("customers")
                  : key == installments::kSearchByItem || key == installments::kSearchBySponsor
                      ? QStringLiteral("installments")
                      : QString()),
          m_outer(m_embed.isEmpty() ? key : m_embed), m_inner(key)
    {}
    QVariant of(const RowMap& row)
    {
        const QVariant& outer = m_outer.of(row);
        if (m_embed.isEmpty())
            return outer;
        // When the embedded record is held as a RowMap it is read in place, without copying it for
        // each payment; other forms go through embedded().
        if (outer.metaType() == QMetaType::fromType<RowMap>())
            return m_inner.of(*static_cast<const RowMap*>(outer.constData()));
        return row.embedded(m_embed).value(m_inner.key());
    }

private:
    QString m_embed;
    ColumnAt m_outer;
    ColumnAt m_inner;
};

} // namespace

QString PaymentsLogState::loadColumns()
{
    // The installments part is what Loaded::append() hands to PaymentMoney::ofContract() and what
    // SearchedValue reads for the item and sponsor, so a column removed here goes missing there
    // too.
    return QStringLiteral("*, customers(cust_name), installments(item_type, sponsor_name, "
                          "interest_rate,sale_price,total_with_interest), groups(group_name)");
}

PaymentsLogState::PaymentsLogState(AppContext& context, QObject* parent) : QObject(parent), m_context(context)
{
    m_firstLoadTimer.setSingleShot(true);
    m_firstLoadTimer.setInterval(FirstLoadDelayMs);
    m_rangeTimer.setSingleShot(true);
    m_rangeTimer.setInterval(RangeDelayMs);
    m_pageRedraw.setSingleShot(true);
    m_pageRedraw.setInterval(0);
    connect(&m_pageRedraw, &QTimer::timeout, this, &PaymentsLogState::redrawArrivedRows);
    connect(&m_firstLoadTimer, &QTimer::timeout, this, &PaymentsLogState::loadTodaysPayments);
    // The range takes effect only when the timer fires. Until then m_range keeps the earlier days,
    // and a load started meanwhile still uses those.
    connect(&m_rangeTimer, &QTimer::timeout, this, [this] {
        m_range.set(m_pending);
        touch();
        loadPaymentsLog();
    });
}

QString PaymentsLogState::searchKeyLabel() const
{
    return installments::searchFieldLabel(m_search.key);
}

void PaymentsLogState::setRefundRunning(bool running)
{
    if (m_refundRunning == running)
        return;
    m_refundRunning = running;
    emit changed();
}

// m_loading is true from construction, so the state already reads as loading during the delay
// before the first load.
void PaymentsLogState::start()
{
    m_summaryShown = m_context.prefs.flag(prefkey::showInstallmentSummary, true);
    m_period = period::Today;
    emit changed();
    m_firstLoadTimer.start();
}

QDate PaymentsLogState::today() const
{
    return m_context.clock.today();
}

QCoro::Task<> PaymentsLogState::loadTodaysPayments()
{
    return load(true);
}

QCoro::Task<> PaymentsLogState::loadPaymentsLog()
{
    return load(false);
}

QCoro::Task<> PaymentsLogState::reloadForPeriod()
{
    return load(m_period == period::Today);
}

// With todayOnly the backend filters by day and the confirmed range is ignored; otherwise every
// day is requested and the sink drops the rows outside the range. Raising the serial first makes
// any load still running outdated at once. After each co_await the object may be gone or a newer
// load may have started, so both are checked before a member is used.
QCoro::Task<> PaymentsLogState::load(bool todayOnly)
{
    const ResumeGuard guard(this);
    const quint64 serial = ++m_loadSerial;
    m_loading = true;
    emit changed();
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId) {
        m_loading = false;
        emit changed();
        co_return;
    }
    // The choices current when the load starts decide it, whatever changes while it runs.
    const PaymentSearch search = m_search;
    const bool byRange = !todayOnly && m_range.isSet();
    const QDate from = m_range.from().value_or(QDate());
    const QDate to = m_range.to().value_or(QDate());
    // The sink can be called after this object is destroyed, so it tests the QPointer first and
    // answers false, as takePage() does for an outdated serial.
    const QPointer<PaymentsLogState> self(this);
    const PageSink take = [self, serial, search, byRange, from, to](qint64, RowList rows) {
        if (!self)
            return false;
        // Every value holds the empty text: a long log loaded without a search keeps the rows that
        // have the searched value, read straight from its column.
        SearchedValue searched(search.key);
        // The group search is left out of the shortcut because its text is empty while its group
        // id still has to be matched.
        const bool anyText = search.text.isEmpty() && search.key != installments::kSearchByGroup;
        rows.removeIf([&](const RowMap& row) {
            if (byRange && !inDayRange(row, from, to))
                return true;
            if (!anyText)
                return !matchesPaymentSearch(row, search, GroupMatch::Loading);
            const QVariant value = searched.of(row);
            return !value.isValid() || value.isNull();
        });
        return self->takePage(serial, std::move(rows));
    };
    QList<Filter> filters{Filter{QStringLiteral("user_id"), FilterOp::Eq, *userId}};
    if (todayOnly)
        filters.append(Filter{QStringLiteral("payment_date"), FilterOp::Eq, today().toString(Qt::ISODate)});
    const QString table = QStringLiteral("payments");
    const QString columns = loadColumns();
    // Rows keep their order of arrival within a day, so this order also makes the payment created
    // last the first one shown of its day.
    const QString order = QStringLiteral("created_at");
    const Status loaded = co_await loadPages(m_context.backend, table, columns, std::move(filters), order,
                                             SortOrder::Desc, take);
    // A newer load took over: it decides the rows and the loading flag.
    if (guard.gone() || serial != m_loadSerial)
        co_return;
    // The last pages were read in the turn of the event loop that ends here: the redraw of the
    // whole list takes a turn of its own.
    m_pageRedraw.stop();
    if (loaded.ok() && m_partial) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (guard.gone() || serial != m_loadSerial)
            co_return;
        m_pageRedraw.stop();
    }
    if (!loaded.ok()) {
        diag::log(QStringLiteral("❌ خطأ في تحميل الدفعات: ") + loaded.error().toString());
        // m_partial means m_loaded holds an unfinished load, so the rows set aside come back and
        // everything derived from the partial ones is dropped. If no page had replaced the rows,
        // they are still in m_loaded. For example, when 1200 rows stood before and the third page
        // fails, those 1200 return and m_loadFailed stays false.
        if (m_partial) {
            m_loaded = std::move(m_previous);
            m_previous = Loaded{};
            m_partial = false;
            forgetDerived();
            m_taken = m_loaded.rows.size();
        }
        m_loadFailed = m_loaded.rows.isEmpty();
        m_loading = false;
        emit changed();
        co_return;
    }
    m_previous = Loaded{};
    m_partial = false;
    // Rows that were still waiting for a redraw join the list here, before changed() makes the
    // views read it.
    m_taken = m_loaded.rows.size();
    m_loadFailed = false;
    m_loading = false;
    emit changed();
}

// Answers false for an outdated load, whose page is then dropped. Otherwise the page joins
// m_loaded at once, but the list doesn't use its rows until m_taken is moved forward.
bool PaymentsLogState::takePage(quint64 serial, RowList page)
{
    if (serial != m_loadSerial)
        return false;
    const bool first = m_arrivingSerial != serial || !m_partial;
    if (first) {
        // The rows of an older load that was still arriving are dropped; those of the last load
        // that ended well stay aside until this one has ended.
        if (!m_partial)
            m_previous = std::move(m_loaded);
        // A moved-from Loaded has no guaranteed content, so it is set to an empty one before rows
        // are appended.
        m_loaded = Loaded{};
        m_taken = 0;
        m_partial = true;
        m_arrivingSerial = serial;
        forgetDerived();
    }
    m_loaded.append(std::move(page));
    // The first page is drawn at once, which also starts m_sinceRedraw, so elapsed() has a valid
    // start for later pages. After a redraw of 60 ms the next one waits 240 ms; after one of 20 ms
    // the floor of 150 ms applies.
    if (first)
        redrawArrivedRows();
    else if (!m_pageRedraw.isActive() &&
             m_sinceRedraw.elapsed() >= std::max<qint64>(PageRedrawMs, 4 * m_redrawNs / 1000000))
        m_pageRedraw.start();
    return true;
}

// A timer left over from a load that has ended or been replaced does nothing here. The time
// measured is that of the slots that run directly inside changed(), and it sets the pause before
// the next redraw.
void PaymentsLogState::redrawArrivedRows()
{
    if (!pagesArriving())
        return;
    QElapsedTimer took;
    took.start();
    m_taken = m_loaded.rows.size();
    emit changed();
    m_redrawNs = took.nsecsElapsed();
    m_sinceRedraw.start();
}

void PaymentsLogState::Loaded::append(RowList page)
{
    // Gives each id a number in order of first appearance, which is also its place in `firsts`.
    // Contract ids A, B, A become 0, 1, 0, with the first rows of A and B recorded. contractMoney
    // grows only when isNew is set, so the same number indexes it.
    const auto numberOf = [](QHash<QString, int>& known, QList<qsizetype>& firsts, const QString& id,
                             qsizetype row, bool& isNew) {
        auto found = known.constFind(id);
        isNew = found == known.constEnd();
        if (isNew) {
            found = known.insert(id, int(firsts.size()));
            firsts.append(row);
        }
        return *found;
    };
    ColumnAt customerAt(QStringLiteral("customer_id"));
    ColumnAt contractAt(QStringLiteral("installment_id"));
    ColumnAt dayAt(QStringLiteral("payment_date"));
    ColumnAt amountAt(QStringLiteral("amount_paid"));
    for (qsizetype i = 0; i < page.size(); ++i) {
        const RowMap& row = page.at(i);
        // The page joins `rows` only after the loop, so a row's final position is the present size
        // plus its place in the page.
        const qsizetype at = rows.size() + i;
        bool isNew = false;
        customerOf.push_back(numberOf(customerIds, firstOfCustomer, textOf(customerAt.of(row)), at, isNew));
        const int contract = numberOf(contractIds, firstOfContract, textOf(contractAt.of(row)), at, isNew);
        contractOf.push_back(contract);
        // The payments of one contract embed the same contract: its part of the money is read once.
        if (isNew)
            contractMoney.push_back(PaymentMoney::ofContract(row.embedded(QStringLiteral("installments"))));
        Facts f;
        int julian = kFarDay;
        if (const std::optional<QDate> day = storedPaymentDay(dayAt.of(row))) {
            julian = int(day->toJulianDay());
            f.hasDay = true;
        }
        // A copy, so that the amount of this payment doesn't enter the contract's shared entry.
        PaymentMoney money = contractMoney[size_t(contract)];
        money.amount = receipts::storedAmount(amountAt.of(row));
        const PaymentSplit split = summaryPaymentSplit(money);
        f.amount = money.amount;
        f.profit = split.profit;
        f.capital = split.capital;
        // A day keeps its place in `days` for good, because dayOf and Shown::ofDay refer to it;
        // only dayOrder is sorted. If 10, 12 and 11 May arrive in that sequence they get places 0,
        // 1 and 2, and dayOrder becomes 0, 2, 1.
        auto known = dayIndex.constFind(julian);
        if (known == dayIndex.constEnd()) {
            const int place = int(days.size());
            known = dayIndex.insert(julian, place);
            days.push_back(Day{julian, {}, {}});
            const auto later =
                std::upper_bound(dayOrder.begin(), dayOrder.end(), julian,
                                 [this](int d, int other) { return d < days[size_t(other)].day; });
            dayOrder.insert(later, place);
        }
        Day& day = days[size_t(*known)];
        day.rows.push_back(at);
        day.facts.push_back(f);
        dayOf.push_back(*known);
    }
    rows.append(std::move(page));
}

// Drops what was built from row positions or values of the old m_loaded. m_open holds payment ids
// and is kept, so open cards stay open across a reload. m_shownList needs no clearing, since the
// next build raises the version it is compared with.
void PaymentsLogState::forgetDerived()
{
    m_shown.built = false;
    m_keyValues.clear();
    m_hitsKey.clear();
    m_hits.clear();
    m_openRows.clear();
    m_openScanned = 0;
}

void PaymentsLogState::touch()
{
    emit changed();
}

// Text is ignored while searching by group. Nothing is loaded here: the list is narrowed among the
// rows in m_loaded, and rows that the search of the last load left out stay out until another
// load.
void PaymentsLogState::setSearchText(const QString& text)
{
    if (m_search.key == installments::kSearchByGroup || text == m_search.text)
        return;
    m_search.text = text;
    emit changed();
}

void PaymentsLogState::setSearchKey(const QString& key)
{
    if (key == m_search.key)
        return;
    m_search.key = key;
    emit changed();
}

// load() copies m_search as it starts, so the group id and the emptied text have to be set before
// it is called.
void PaymentsLogState::chooseGroup(const QString& groupId)
{
    m_search.groupId = groupId;
    m_search.text.clear();
    touch();
    loadPaymentsLog();
}

// Only today has a load of its own. For the other periods the rows of every day are loaded, and
// ensureShown() drops the days outside the period.
void PaymentsLogState::choosePeriod(int paymentPeriod)
{
    m_period = paymentPeriod;
    touch();
    if (paymentPeriod == period::Today)
        loadTodaysPayments();
    else
        loadPaymentsLog();
}

// Starting a running timer restarts it, so ranges confirmed within the delay lead to a single
// load, with the last one.
void PaymentsLogState::confirmRange(const QDate& from, const QDate& to)
{
    m_pending = DayRange{from, to};
    m_rangeTimer.start();
}

DayRange PaymentsLogState::rangeDraft() const
{
    return m_range.draft(today());
}

// The flag changes and the views hear of it before it is stored. If storing fails, that is only
// logged and the choice holds for as long as this object lives.
void PaymentsLogState::toggleSummary()
{
    m_summaryShown = !m_summaryShown;
    emit changed();
    if (Status stored = m_context.prefs.setBool(prefkey::showInstallmentSummary, m_summaryShown); !stored)
        diag::log(QStringLiteral("⚠️ تعذر حفظ إظهار الملخص: ") +
                  stored.error().toString());
}

// Only rows below m_openScanned are searched for an opened card; openShownRows() finds later ones
// when its scan reaches them, so no row is added twice.
void PaymentsLogState::toggleOpen(const QString& paymentId)
{
    // The open rows found so far follow the set: a closed card's row leaves them, an opened card's
    // row is looked for among the rows already scanned (those after them are scanned as they come).
    ColumnAt idAt(QStringLiteral("id"));
    const RowList& rows = m_loaded.rows;
    if (m_open.remove(paymentId)) {
        std::erase_if(m_openRows, [&](qsizetype r) { return textOf(idAt.of(rows.at(r))) == paymentId; });
    } else {
        m_open.insert(paymentId);
        for (qsizetype r = 0; r < m_openScanned; ++r)
            if (textOf(idAt.of(rows.at(r))) == paymentId)
                m_openRows.push_back(r);
    }
    emit changed();
}

// When loading fails the earlier choices stay and no signal is sent.
QCoro::Task<> PaymentsLogState::loadGroupChoices()
{
    const ResumeGuard guard(this);
    Result<QList<installments::GroupChoice>> groups = co_await installments::loadUserGroups(m_context);
    if (guard.gone() || !groups.ok())
        co_return;
    m_groupChoices = std::move(groups).value();
    emit changed();
}

void PaymentsLogState::refreshKeyValues() const
{
    KeyValues& kv = m_keyValues[m_search.key];
    const qsizetype count = m_taken;
    if (qsizetype(kv.rowIds.size()) >= count)
        return;
    SearchedValue searched(m_search.key);
    // Payments of one customer or contract repeat its value: each distinct value is kept once.
    const auto valueIdOf = [&kv, &searched](const RowMap& row) {
        const QVariant value = searched.of(row);
        // Such a row gets -1 and is never shown under this key, not even for an empty search text.
        if (!value.isValid() || value.isNull())
            return -1;
        const QString lower = value.toString().toLower();
        auto found = kv.ids.constFind(lower);
        if (found == kv.ids.constEnd()) {
            found = kv.ids.insert(lower, int(kv.starts.size()));
            // "ali" and "sara" start at 0 and 4, and the text ends at 9. The NUL between them
            // keeps an ordinary search text from matching across the end of one value and the
            // start of the next.
            kv.starts.append(kv.distinct.size());
            kv.distinct.append(lower);
            kv.distinct.append(QChar(0));
        }
        return *found;
    };
    // The customer's name is the same on all its payments, the item and sponsor on all of a
    // contract's: read once each. The payment's own columns are read row by row. Only the rows
    // that joined since the last search are read.
    const bool byCustomer = m_search.key == installments::kSearchByName;
    const bool byContract =
        m_search.key == installments::kSearchByItem || m_search.key == installments::kSearchBySponsor;
    if (byCustomer || byContract) {
        const QList<qsizetype>& firsts = byCustomer ? m_loaded.firstOfCustomer : m_loaded.firstOfContract;
        const BlockColumn<int>& owner = byCustomer ? m_loaded.customerOf : m_loaded.contractOf;
        // The first rows cover everything that has arrived, which may be more than m_taken, so
        // each row read below already has its owner's value.
        for (qsizetype o = qsizetype(kv.ownerIds.size()); o < firsts.size(); ++o)
            kv.ownerIds.push_back(valueIdOf(m_loaded.rows.at(firsts.at(o))));
        for (size_t r = kv.rowIds.size(); r < size_t(count); ++r)
            kv.rowIds.push_back(kv.ownerIds[size_t(owner[r])]);
    } else {
        for (qsizetype r = qsizetype(kv.rowIds.size()); r < count; ++r)
            kv.rowIds.push_back(valueIdOf(m_loaded.rows.at(r)));
    }
}

// Needs refreshKeyValues() to have run for the same key, because m_hits gets one flag for each
// value found there. With the key and text unchanged only the values added since the last call are
// searched.
void PaymentsLogState::refreshHits() const
{
    const KeyValues& kv = m_keyValues[m_search.key];
    const QString needle = m_search.text.toLower();
    if (m_hitsKey != m_search.key || m_hitsNeedle != needle) {
        m_hits.clear();
        m_hitsKey = m_search.key;
        m_hitsNeedle = needle;
    }
    const qsizetype count = kv.starts.size();
    const qsizetype known = qsizetype(m_hits.size());
    if (known >= count)
        return;
    // Every value holds the empty text.
    m_hits.resize(size_t(count), needle.isEmpty() ? 1 : 0);
    if (needle.isEmpty())
        return;
    const QStringView text(kv.distinct);
    const auto endOf = [&](qsizetype value) {
        return value + 1 < count ? kv.starts.at(value + 1) : kv.distinct.size();
    };
    qsizetype from = kv.starts.at(known);
    qsizetype value = known;
    for (;;) {
        // With "ali" and "sara" stored, "ar" is found at 5. The first value ends at 4, so the hit
        // belongs to the second, and the search goes on from 9, where nothing is left.
        const qsizetype at = text.indexOf(needle, from);
        if (at < 0)
            break;
        while (endOf(value) <= at)
            ++value;
        m_hits[size_t(value)] = 1;
        // One hit is enough for a value: go on at the next one.
        from = endOf(value);
    }
}

// Does the least work that the change allows: nothing if choices, day and m_taken are the same,
// only the new rows if m_taken grew, a pass over the shown rows if the text was extended, and
// otherwise a full rebuild. The present day is part of the comparison, so a list built before
// midnight is rebuilt after it.
void PaymentsLogState::ensureShown() const
{
    Shown& s = m_shown;
    const QDate day = today();
    const bool sameChoice = s.built && s.search.key == m_search.key && s.search.groupId == m_search.groupId &&
                            s.period == m_period && s.today == day;
    const bool sameText = sameChoice && s.search.text == m_search.text;
    if (sameText && s.rowsTaken == m_taken)
        return;
    const bool byGroup = m_search.key == installments::kSearchByGroup;
    // A longer text that begins with the last one keeps a subset of what that one kept.
    const bool narrowing = sameChoice && !sameText && !byGroup && m_search.text.startsWith(s.search.text);
    const std::vector<Day>& days = m_loaded.days;
    if (!sameText && !narrowing) {
        s.ofDay.assign(days.size(), {});
        s.judged.assign(days.size(), 0);
        s.sums = PaymentsSummary{};
    }
    // Places in `days` don't move as pages join, so the entries of known days stay matched and new
    // days start empty.
    s.ofDay.resize(days.size());
    s.judged.resize(days.size(), 0);
    if (!byGroup) {
        refreshKeyValues();
        refreshHits();
    }
    // Taken only after refreshKeyValues(), which may insert a key into the hash and so move its
    // entries.
    const BlockColumn<int>* rowIds = byGroup ? nullptr : &m_keyValues[m_search.key].rowIds;
    const auto passes = [&](qsizetype row) {
        if (byGroup)
            return matchesPaymentSearch(m_loaded.rows.at(row), m_search, GroupMatch::Showing);
        const int id = (*rowIds)[size_t(row)];
        return id >= 0 && m_hits[size_t(id)] != 0;
    };
    const auto add = [&s](const Facts& f) {
        s.sums.received += f.amount;
        s.sums.profit += f.profit;
        s.sums.capital += f.capital;
    };
    // Erasing keeps the places of each day in ascending order, which the binary search in
    // openShownRows() relies on. The sums are added again from zero, so nothing of the dropped
    // rows remains in them.
    if (narrowing) {
        s.sums = PaymentsSummary{};
        for (size_t d = 0; d < days.size(); ++d) {
            std::vector<int>& shown = s.ofDay[d];
            std::erase_if(shown, [&](int j) { return !passes(days[d].rows[size_t(j)]); });
            for (const int j : shown)
                add(days[d].facts[size_t(j)]);
        }
    }
    s.search = m_search;
    s.period = m_period;
    s.today = day;
    s.built = true;

    // The rows taken since the last build, day by day. The period keeps or drops whole days: the
    // current month as Julian days, the same days the period rule keeps, without a date per row.
    const int todayJulian = int(day.toJulianDay());
    const int monthFirst = int(QDate(day.year(), day.month(), 1).toJulianDay());
    // The first of the next month less one day gives the right end for every month: for 10
    // February 2024 that is 29 February.
    const int monthLast = int(QDate(day.year(), day.month(), 1).addMonths(1).addDays(-1).toJulianDay());
    const auto dayKept = [&](int julian) {
        return m_period == period::Today       ? julian == todayJulian
               : m_period == period::ThisMonth ? julian >= monthFirst && julian <= monthLast
                                               : true;
    };
    for (size_t d = 0; d < days.size(); ++d) {
        const Day& in = days[d];
        size_t j = s.judged[d];
        // A day's positions ascend, so this finds how many of its rows are already taken. With
        // rows 3, 8 and 1005 and m_taken at 1000, `end` is 2 and the third row waits for the next
        // redraw.
        const size_t end = size_t(std::lower_bound(in.rows.cbegin() + qsizetype(j), in.rows.cend(), m_taken) -
                                  in.rows.cbegin());
        if (j < end && dayKept(in.day)) {
            std::vector<int>& shown = s.ofDay[d];
            // A row without a day stands in the far day, but it is of no period.
            const bool needsDay = m_period != period::All;
            for (; j < end; ++j) {
                const Facts& f = in.facts[j];
                if ((needsDay && !f.hasDay) || !passes(in.rows[j]))
                    continue;
                shown.push_back(int(j));
                add(f);
            }
        }
        // Days outside the period are marked as judged too; a change of period resets all the
        // marks, so their rows are looked at again then.
        s.judged[d] = end;
    }
    s.rowsTaken = m_taken;

    s.order = m_loaded.dayOrder;
    s.rankOf.assign(days.size(), 0);
    // endOf is a running total in day order: days with 2, 0 and 3 shown rows give 2, 2 and 5.
    // shownRowAt() and openShownRows() use it to turn list places into rows and back.
    s.endOf.resize(s.order.size());
    qsizetype count = 0;
    for (size_t rank = 0; rank < s.order.size(); ++rank) {
        const int d = s.order[rank];
        s.rankOf[size_t(d)] = int(rank);
        count += qsizetype(s.ofDay[size_t(d)].size());
        s.endOf[rank] = count;
    }
    s.sums.count = int(count);
    ++s.version;
}

int PaymentsLogState::shownCount() const
{
    ensureShown();
    return m_shown.sums.count;
}

// Finds the first day whose running total exceeds `shown`. With totals 2, 2 and 5, place 2 skips
// the empty second day and is the first shown row of the third. A place outside the list gives -1.
qsizetype PaymentsLogState::shownRowAt(int shown) const
{
    ensureShown();
    const Shown& s = m_shown;
    if (shown < 0 || shown >= s.sums.count)
        return -1;
    const size_t rank =
        size_t(std::upper_bound(s.endOf.cbegin(), s.endOf.cend(), qsizetype(shown)) - s.endOf.cbegin());
    const int d = s.order[rank];
    const qsizetype start = rank > 0 ? s.endOf[rank - 1] : 0;
    return m_loaded.days[size_t(d)].rows[size_t(s.ofDay[size_t(d)][size_t(shown - start)])];
}

// The returned list is replaced at the next call after a rebuild, so a caller must not keep the
// reference across a change. ensureShown() has raised the version to at least 1, so the initial 0
// never passes for a built list.
const QList<qsizetype>& PaymentsLogState::visibleIndexes() const
{
    ensureShown();
    const Shown& s = m_shown;
    if (m_shownListVersion == s.version)
        return m_shownList;
    QList<qsizetype> list;
    list.reserve(s.sums.count);
    for (const int d : s.order) {
        const std::vector<qsizetype>& rows = m_loaded.days[size_t(d)].rows;
        for (const int j : s.ofDay[size_t(d)])
            list.append(rows[size_t(j)]);
    }
    m_shownList = std::move(list);
    m_shownListVersion = s.version;
    return m_shownList;
}

PaymentsSummary PaymentsLogState::summary() const
{
    ensureShown();
    return m_shown.sums;
}

QList<int> PaymentsLogState::openShownRows() const
{
    QList<int> open;
    if (m_open.isEmpty())
        return open;
    ensureShown();
    ColumnAt idAt(QStringLiteral("id"));
    for (; m_openScanned < m_taken; ++m_openScanned)
        if (m_open.contains(textOf(idAt.of(m_loaded.rows.at(m_openScanned)))))
            m_openRows.push_back(m_openScanned);
    // Each open row's place: its day's start in the list and its place among the day's shown rows.
    const Shown& s = m_shown;
    for (const qsizetype r : m_openRows) {
        const size_t d = size_t(m_loaded.dayOf[size_t(r)]);
        const std::vector<qsizetype>& rows = m_loaded.days[d].rows;
        // The row is sure to be among its day's rows, so the search gives its exact place. Whether
        // that place is shown is a separate question: a card hidden by the search or period is
        // skipped below.
        const int j = int(std::lower_bound(rows.cbegin(), rows.cend(), r) - rows.cbegin());
        const std::vector<int>& shown = s.ofDay[d];
        const auto at = std::lower_bound(shown.cbegin(), shown.cend(), j);
        if (at == shown.cend() || *at != j)
            continue;
        const size_t rank = size_t(s.rankOf[d]);
        const qsizetype start = rank > 0 ? s.endOf[rank - 1] : 0;
        open.append(int(start + (at - shown.cbegin())));
    }
    // toggleOpen() adds rows at the end, and day order differs from load order, so the places have
    // to be sorted here.
    std::sort(open.begin(), open.end());
    return open;
}

// Counts all rows in m_loaded, whatever the search text or period, including those that wait for a
// redraw. Today belongs to the month as well: 2 payments today and 5 on other days of the month
// give 2 and 7.
PeriodCounts PaymentsLogState::periodSheetCounts() const
{
    // The facts hold whether each row has a day as read by the period rule, so no row is parsed
    // again.
    const QDate day = today();
    const int todayJulian = int(day.toJulianDay());
    const int first = int(QDate(day.year(), day.month(), 1).toJulianDay());
    const int last = int(QDate(day.year(), day.month(), 1).addMonths(1).addDays(-1).toJulianDay());
    PeriodCounts counts;
    for (const Day& day : m_loaded.days) {
        const bool isToday = day.day == todayJulian;
        if (!isToday && !(day.day >= first && day.day <= last))
            continue;
        // The far day holds the rows without a day too.
        const int n =
            int(std::count_if(day.facts.cbegin(), day.facts.cend(), [](const Facts& f) { return f.hasDay; }));
        counts.today += isToday ? n : 0;
        counts.thisMonth += n;
    }
    return counts;
}

} // namespace velto::accounts
