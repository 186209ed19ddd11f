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

const int kFarDay = int(QDate(2100, 1, 1).toJulianDay());

// A column's place in the rows of one result: the rows of a page share their column list, so the
// place is looked up once per list, not once per row.
class ColumnAt
{
public:
    explicit ColumnAt(QString key) : m_key(std::move(key)) {}
    const QString& key() const { return m_key; }
    const QVariant& of(const RowMap& row)
    {
        if (row.columns() != m_columns) {
            m_columns = row.columns();
            m_index = m_columns ? m_columns->indexOf(m_key) : -1;
        }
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
    const QPointer<PaymentsLogState> self(this);
    const PageSink take = [self, serial, search, byRange, from, to](qint64, RowList rows) {
        if (!self)
            return false;
        // Every value holds the empty text: a long log loaded without a search keeps the rows that
        // have the searched value, read straight from its column.
        SearchedValue searched(search.key);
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
        if (m_partial) {
            m_loaded = std::move(m_previous);
            m_previous = Loaded{};
            m_partial = false;
            forgetDerived();
        }
        m_loadFailed = m_loaded.rows.isEmpty();
        m_loading = false;
        emit changed();
        co_return;
    }
    m_previous = Loaded{};
    m_partial = false;
    m_loadFailed = false;
    m_loading = false;
    emit changed();
}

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
        m_loaded = Loaded{};
        m_partial = true;
        m_arrivingSerial = serial;
        forgetDerived();
    }
    m_loaded.append(std::move(page));
    m_shownDirty = true;
    if (first)
        redrawArrivedRows();
    else if (!m_pageRedraw.isActive() &&
             m_sinceRedraw.elapsed() >= std::max<qint64>(PageRedrawMs, 4 * m_redrawNs / 1000000))
        m_pageRedraw.start();
    return true;
}

void PaymentsLogState::redrawArrivedRows()
{
    if (!pagesArriving())
        return;
    QElapsedTimer took;
    took.start();
    emit changed();
    m_redrawNs = took.nsecsElapsed();
    m_sinceRedraw.start();
}

void PaymentsLogState::Loaded::append(RowList page)
{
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
    const auto textOf = [](const QVariant& value) {
        return value.isValid() && !value.isNull() ? value.toString() : QString();
    };
    ColumnAt customerAt(QStringLiteral("customer_id"));
    ColumnAt contractAt(QStringLiteral("installment_id"));
    ColumnAt dayAt(QStringLiteral("payment_date"));
    ColumnAt amountAt(QStringLiteral("amount_paid"));
    for (qsizetype i = 0; i < page.size(); ++i) {
        const RowMap& row = page.at(i);
        const qsizetype at = rows.size() + i;
        bool isNew = false;
        customerOf.push_back(numberOf(customerIds, firstOfCustomer, textOf(customerAt.of(row)), at, isNew));
        const int contract = numberOf(contractIds, firstOfContract, textOf(contractAt.of(row)), at, isNew);
        contractOf.push_back(contract);
        // The payments of one contract embed the same contract: its part of the money is read once.
        if (isNew)
            contractMoney.push_back(PaymentMoney::ofContract(row.embedded(QStringLiteral("installments"))));
        Facts f;
        if (const std::optional<QDate> day = storedPaymentDay(dayAt.of(row))) {
            f.day = int(day->toJulianDay());
            f.hasDay = true;
        } else {
            f.day = kFarDay;
        }
        PaymentMoney money = contractMoney[size_t(contract)];
        money.amount = receipts::storedAmount(amountAt.of(row));
        const PaymentSplit split = summaryPaymentSplit(money);
        f.amount = money.amount;
        f.profit = split.profit;
        f.capital = split.capital;
        auto known = dayIndex.constFind(f.day);
        if (known == dayIndex.constEnd()) {
            known = dayIndex.insert(f.day, int(days.size()));
            days.push_back(Day{f.day, {}, {}});
        }
        Day& day = days[size_t(*known)];
        day.rows.push_back(at);
        day.facts.push_back(f);
    }
    rows.append(std::move(page));
}

void PaymentsLogState::forgetDerived()
{
    m_orderedCount = -1;
    m_keyValues.clear();
    m_valuesKey.clear();
    m_valuesCount = -1;
    m_openRow.clear();
    m_openScanned = 0;
    m_shownDirty = true;
}

void PaymentsLogState::ensureDayOrder() const
{
    const qsizetype count = m_loaded.rows.size();
    if (m_orderedCount == count)
        return;
    // The days in order, each with its rows in load order: two straight copies, however many rows.
    std::vector<const Day*> byDay;
    byDay.reserve(m_loaded.days.size());
    for (const Day& day : m_loaded.days)
        byDay.push_back(&day);
    std::sort(byDay.begin(), byDay.end(), [](const Day* a, const Day* b) { return a->day < b->day; });
    m_byDay.resize(count);
    m_facts.resize(size_t(count));
    qsizetype k = 0;
    for (const Day* day : byDay) {
        std::copy(day->rows.cbegin(), day->rows.cend(), m_byDay.begin() + k);
        std::copy(day->facts.cbegin(), day->facts.cend(), m_facts.begin() + k);
        k += qsizetype(day->rows.size());
    }
    m_orderedCount = count;
    m_shownDirty = true;
}

void PaymentsLogState::touch()
{
    m_shownDirty = true;
    emit changed();
}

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

void PaymentsLogState::chooseGroup(const QString& groupId)
{
    m_search.groupId = groupId;
    m_search.text.clear();
    touch();
    loadPaymentsLog();
}

void PaymentsLogState::choosePeriod(int paymentPeriod)
{
    m_period = paymentPeriod;
    touch();
    if (paymentPeriod == period::Today)
        loadTodaysPayments();
    else
        loadPaymentsLog();
}

void PaymentsLogState::confirmRange(const QDate& from, const QDate& to)
{
    m_pending = DayRange{from, to};
    m_rangeTimer.start();
}

DayRange PaymentsLogState::rangeDraft() const
{
    return m_range.draft(today());
}

void PaymentsLogState::toggleSummary()
{
    m_summaryShown = !m_summaryShown;
    emit changed();
    if (Status stored = m_context.prefs.setBool(prefkey::showInstallmentSummary, m_summaryShown); !stored)
        diag::log(QStringLiteral("⚠️ تعذر حفظ إظهار الملخص: ") +
                  stored.error().toString());
}

void PaymentsLogState::toggleOpen(const QString& paymentId)
{
    if (!m_open.remove(paymentId))
        m_open.insert(paymentId);
    m_openRow.clear();
    m_openScanned = 0;
    emit changed();
}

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
    ensureDayOrder();
    const qsizetype count = m_loaded.rows.size();
    if (m_valuesKey == m_search.key && m_valuesCount == count)
        return;
    KeyValues& kv = m_keyValues[m_search.key];
    SearchedValue searched(m_search.key);
    // Payments of one customer or contract repeat its value: each distinct value is kept once.
    const auto valueIdOf = [&kv, &searched](const RowMap& row) {
        const QVariant value = searched.of(row);
        if (!value.isValid() || value.isNull())
            return -1;
        const QString lower = value.toString().toLower();
        auto found = kv.ids.constFind(lower);
        if (found == kv.ids.constEnd()) {
            found = kv.ids.insert(lower, int(kv.starts.size()));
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
    kv.rowIds.reserve(size_t(count));
    if (byCustomer || byContract) {
        const QList<qsizetype>& firsts = byCustomer ? m_loaded.firstOfCustomer : m_loaded.firstOfContract;
        const std::vector<int>& owner = byCustomer ? m_loaded.customerOf : m_loaded.contractOf;
        for (qsizetype o = qsizetype(kv.ownerIds.size()); o < firsts.size(); ++o)
            kv.ownerIds.push_back(valueIdOf(m_loaded.rows.at(firsts.at(o))));
        for (size_t r = kv.rowIds.size(); r < size_t(count); ++r)
            kv.rowIds.push_back(kv.ownerIds[size_t(owner[r])]);
    } else {
        for (qsizetype r = qsizetype(kv.rowIds.size()); r < count; ++r)
            kv.rowIds.push_back(valueIdOf(m_loaded.rows.at(r)));
    }
    m_valueIds.resize(size_t(count));
    for (qsizetype k = 0; k < count; ++k)
        m_valueIds[size_t(k)] = kv.rowIds[size_t(m_byDay.at(k))];
    m_valuesKey = m_search.key;
    m_valuesCount = count;
}

std::vector<char> PaymentsLogState::valuesContaining(const QString& needle) const
{
    const KeyValues& kv = m_keyValues[m_valuesKey];
    const qsizetype count = kv.starts.size();
    std::vector<char> hits(size_t(count), needle.isEmpty() ? 1 : 0);
    if (needle.isEmpty())
        return hits;
    const QStringView text(kv.distinct);
    const auto endOf = [&](qsizetype value) {
        return value + 1 < count ? kv.starts.at(value + 1) : kv.distinct.size();
    };
    qsizetype from = 0;
    qsizetype value = 0;
    for (;;) {
        const qsizetype at = text.indexOf(needle, from);
        if (at < 0)
            break;
        while (endOf(value) <= at)
            ++value;
        hits[size_t(value)] = 1;
        // One hit is enough for a value: go on at the next one.
        from = endOf(value);
    }
    return hits;
}

const QList<qsizetype>& PaymentsLogState::visibleIndexes() const
{
    ensureDayOrder();
    const QDate day = today();
    const bool sameChoice = !m_shownDirty && m_shownSearch.key == m_search.key &&
                            m_shownSearch.groupId == m_search.groupId && m_shownPeriod == m_period &&
                            m_shownToday == day;
    if (sameChoice && m_shownSearch.text == m_search.text)
        return m_shown;
    const bool byGroup = m_search.key == installments::kSearchByGroup;
    // A longer text that begins with the last one keeps a subset of what that one kept.
    const bool narrowing = sameChoice && !byGroup && m_search.text.startsWith(m_shownSearch.text);
    std::vector<char> hits;
    if (!byGroup) {
        refreshKeyValues();
        hits = valuesContaining(m_search.text.toLower());
    }
    const int todayJulian = int(day.toJulianDay());
    // The current month as Julian days: the same days the period rule keeps, without a date per row.
    const int monthFirst = int(QDate(day.year(), day.month(), 1).toJulianDay());
    const int monthLast = int(QDate(day.year(), day.month(), 1).addMonths(1).addDays(-1).toJulianDay());
    const auto keeps = [&](qsizetype k) {
        const Facts& facts = m_facts[size_t(k)];
        if (m_period == period::Today && (!facts.hasDay || facts.day != todayJulian))
            return false;
        if (m_period == period::ThisMonth &&
            !(facts.hasDay && facts.day >= monthFirst && facts.day <= monthLast))
            return false;
        if (byGroup)
            return matchesPaymentSearch(m_loaded.rows.at(m_byDay.at(k)), m_search, GroupMatch::Showing);
        const int id = m_valueIds[size_t(k)];
        return id >= 0 && hits[size_t(id)] != 0;
    };
    // What is shown and its sums in one pass.
    QList<qsizetype> shownAt;
    QList<qsizetype> shown;
    PaymentsSummary sums;
    const auto show = [&](qsizetype k) {
        if (!keeps(k))
            return;
        shownAt.append(k);
        shown.append(m_byDay.at(k));
        const Facts& facts = m_facts[size_t(k)];
        sums.received += facts.amount;
        sums.profit += facts.profit;
        sums.capital += facts.capital;
    };
    const qsizetype most = narrowing ? m_shownAt.size() : m_byDay.size();
    shownAt.reserve(most);
    shown.reserve(most);
    if (narrowing) {
        for (const qsizetype k : std::as_const(m_shownAt))
            show(k);
    } else {
        for (qsizetype k = 0; k < m_byDay.size(); ++k)
            show(k);
    }
    sums.count = int(shownAt.size());
    m_shownAt = std::move(shownAt);
    m_shown = std::move(shown);
    m_shownSums = sums;
    m_shownSearch = m_search;
    m_shownPeriod = m_period;
    m_shownToday = day;
    m_shownDirty = false;
    return m_shown;
}

PaymentsSummary PaymentsLogState::summary() const
{
    visibleIndexes();
    return m_shownSums;
}

QList<int> PaymentsLogState::openShownRows() const
{
    QList<int> open;
    if (m_open.isEmpty())
        return open;
    const RowList& rows = m_loaded.rows;
    const QString id = QStringLiteral("id");
    m_openRow.resize(size_t(rows.size()), 0);
    for (; m_openScanned < rows.size(); ++m_openScanned)
        m_openRow[size_t(m_openScanned)] = m_open.contains(rows.at(m_openScanned).text(id)) ? 1 : 0;
    const QList<qsizetype>& shown = visibleIndexes();
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (m_openRow[size_t(shown.at(i))])
            open.append(int(i));
    return open;
}

PeriodCounts PaymentsLogState::periodSheetCounts() const
{
    // The facts hold each row's day as read by the period rule, so no row is parsed again.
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
