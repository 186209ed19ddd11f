#include "accounts/PaymentsLogState.h"

#include "accounts/PaymentSplit.h"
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

#include <QHash>

#include <algorithm>

namespace velto::accounts {

namespace {

const int kFarDay = int(QDate(2100, 1, 1).toJulianDay());

QVariant searchedValue(const RowMap& row, const QString& key)
{
    if (key == installments::kSearchByName)
        return row.embedded(QStringLiteral("customers")).value(key);
    if (key == installments::kSearchByItem || key == installments::kSearchBySponsor)
        return row.embedded(QStringLiteral("installments")).value(key);
    return row.value(key);
}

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
    const PageNarrowing narrow = [search, byRange, from, to](qint64, RowList& rows) {
        rows.removeIf([&](const RowMap& row) {
            return !matchesPaymentSearch(row, search, GroupMatch::Loading) ||
                   (byRange && !inDayRange(row, from, to));
        });
    };
    QList<Filter> filters{Filter{QStringLiteral("user_id"), FilterOp::Eq, *userId}};
    if (todayOnly)
        filters.append(Filter{QStringLiteral("payment_date"), FilterOp::Eq, today().toString(Qt::ISODate)});
    const QString table = QStringLiteral("payments");
    Result<RowList> loaded =
        co_await loadAllPages(m_context.backend, table, loadColumns(), std::move(filters),
                              QStringLiteral("created_at"), SortOrder::Desc, narrow);
    if (guard.gone())
        co_return;
    if (!loaded.ok()) {
        diag::log(QStringLiteral("❌ خطأ في تحميل الدفعات: ") + loaded.error().toString());
        m_loading = false;
        emit changed();
        co_return;
    }
    takeRows(std::move(loaded).value());
    m_loading = false;
    emit changed();
}

void PaymentsLogState::takeRows(RowList rows)
{
    m_rows = std::move(rows);
    m_facts.clear();
    m_facts.reserve(m_rows.size());
    for (const RowMap& row : m_rows) {
        Facts facts;
        if (const std::optional<QDate> day = paymentDay(row)) {
            facts.day = int(day->toJulianDay());
            facts.hasDay = true;
        } else {
            facts.day = kFarDay;
        }
        const PaymentMoney money = PaymentMoney::of(row);
        const PaymentSplit split = summaryPaymentSplit(money);
        facts.amount = money.amount;
        facts.profit = split.profit;
        facts.capital = split.capital;
        m_facts.append(facts);
    }
    m_byDay.resize(m_rows.size());
    for (qsizetype i = 0; i < m_byDay.size(); ++i)
        m_byDay[i] = i;
    std::stable_sort(m_byDay.begin(), m_byDay.end(),
                     [this](qsizetype a, qsizetype b) { return m_facts.at(a).day < m_facts.at(b).day; });
    // From here on the facts stand in the order shown, so every pass over them runs straight on.
    QList<Facts> ordered;
    ordered.reserve(m_facts.size());
    for (const qsizetype i : m_byDay)
        ordered.append(m_facts.at(i));
    m_facts = std::move(ordered);
    QHash<QString, int> customers;
    QHash<QString, int> contracts;
    m_customerOf.assign(size_t(m_rows.size()), 0);
    m_contractOf.assign(size_t(m_rows.size()), 0);
    m_firstOfCustomer.clear();
    m_firstOfContract.clear();
    const auto numberOf = [](QHash<QString, int>& known, QList<qsizetype>& firsts, const QString& id,
                             qsizetype row) {
        auto found = known.constFind(id);
        if (found == known.constEnd()) {
            found = known.insert(id, int(firsts.size()));
            firsts.append(row);
        }
        return *found;
    };
    for (qsizetype k = 0; k < m_byDay.size(); ++k) {
        const qsizetype row = m_byDay.at(k);
        const RowMap& payment = m_rows.at(row);
        m_customerOf[size_t(k)] =
            numberOf(customers, m_firstOfCustomer, payment.text(QStringLiteral("customer_id")), row);
        m_contractOf[size_t(k)] =
            numberOf(contracts, m_firstOfContract, payment.text(QStringLiteral("installment_id")), row);
    }
    m_valuesKey.clear();
    m_otherKeyValues.clear();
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
    if (m_valuesKey == m_search.key && qsizetype(m_valueIds.size()) == m_rows.size())
        return;
    // The values of the column searched before are kept, so going back to it costs nothing.
    if (!m_valuesKey.isEmpty())
        m_otherKeyValues.insert(m_valuesKey,
                                {std::move(m_distinct), std::move(m_distinctStarts), std::move(m_valueIds)});
    m_valuesKey = m_search.key;
    if (const auto kept = m_otherKeyValues.find(m_search.key); kept != m_otherKeyValues.end()) {
        m_distinct = std::move(kept->distinct);
        m_distinctStarts = std::move(kept->starts);
        m_valueIds = std::move(kept->ids);
        m_otherKeyValues.erase(kept);
        return;
    }
    // Payments of one customer or contract repeat its value: each distinct value is kept once.
    QHash<QString, int> ids;
    m_distinct.clear();
    m_distinctStarts.clear();
    const auto valueIdOf = [&](const RowMap& row) {
        const QVariant value = searchedValue(row, m_search.key);
        if (!value.isValid() || value.isNull())
            return -1;
        const QString lower = value.toString().toLower();
        auto found = ids.constFind(lower);
        if (found == ids.constEnd()) {
            found = ids.insert(lower, int(m_distinctStarts.size()));
            m_distinctStarts.append(m_distinct.size());
            m_distinct.append(lower);
            m_distinct.append(QChar(0));
        }
        return *found;
    };
    m_valueIds.assign(size_t(m_rows.size()), -1);
    // The customer's name is the same on all its payments, the item and sponsor on all of a
    // contract's: read once each. The payment's own columns are read row by row.
    const bool byCustomer = m_search.key == installments::kSearchByName;
    const bool byContract =
        m_search.key == installments::kSearchByItem || m_search.key == installments::kSearchBySponsor;
    if (byCustomer || byContract) {
        const QList<qsizetype>& firsts = byCustomer ? m_firstOfCustomer : m_firstOfContract;
        const std::vector<int>& owner = byCustomer ? m_customerOf : m_contractOf;
        std::vector<int> valueOfOwner(size_t(firsts.size()));
        for (qsizetype o = 0; o < firsts.size(); ++o)
            valueOfOwner[size_t(o)] = valueIdOf(m_rows.at(firsts.at(o)));
        for (size_t k = 0; k < m_valueIds.size(); ++k)
            m_valueIds[k] = valueOfOwner[size_t(owner[k])];
    } else {
        for (qsizetype k = 0; k < m_byDay.size(); ++k)
            m_valueIds[size_t(k)] = valueIdOf(m_rows.at(m_byDay.at(k)));
    }
    m_distinctStarts.append(m_distinct.size());
}

std::vector<char> PaymentsLogState::valuesContaining(const QString& needle) const
{
    const qsizetype count = m_distinctStarts.size() - 1;
    std::vector<char> hits(size_t(std::max<qsizetype>(count, 0)), needle.isEmpty() ? 1 : 0);
    if (needle.isEmpty())
        return hits;
    const QStringView text(m_distinct);
    qsizetype from = 0;
    qsizetype value = 0;
    for (;;) {
        const qsizetype at = text.indexOf(needle, from);
        if (at < 0)
            break;
        while (m_distinctStarts.at(value + 1) <= at)
            ++value;
        hits[size_t(value)] = 1;
        // One hit is enough for a value: go on at the next one.
        from = m_distinctStarts.at(value + 1);
    }
    return hits;
}

const QList<qsizetype>& PaymentsLogState::visibleIndexes() const
{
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
    const auto keeps = [&](qsizetype k) {
        if (m_period == period::Today && (!m_facts.at(k).hasDay || m_facts.at(k).day != todayJulian))
            return false;
        if (m_period == period::ThisMonth &&
            !(m_facts.at(k).hasDay &&
              inPeriod(QDate::fromJulianDay(m_facts.at(k).day), period::ThisMonth, day)))
            return false;
        if (byGroup)
            return matchesPaymentSearch(m_rows.at(m_byDay.at(k)), m_search, GroupMatch::Showing);
        const int id = m_valueIds[size_t(k)];
        return id >= 0 && hits[size_t(id)] != 0;
    };
    QList<qsizetype> shownAt;
    if (narrowing) {
        shownAt.reserve(m_shownAt.size());
        for (const qsizetype k : m_shownAt)
            if (keeps(k))
                shownAt.append(k);
    } else {
        shownAt.reserve(m_byDay.size());
        for (qsizetype k = 0; k < m_byDay.size(); ++k)
            if (keeps(k))
                shownAt.append(k);
    }
    QList<qsizetype> shown;
    shown.reserve(shownAt.size());
    for (const qsizetype k : shownAt)
        shown.append(m_byDay.at(k));
    m_shownAt = std::move(shownAt);
    m_shown = std::move(shown);
    m_shownSearch = m_search;
    m_shownPeriod = m_period;
    m_shownToday = day;
    m_shownDirty = false;
    return m_shown;
}

PaymentsSummary PaymentsLogState::summary() const
{
    visibleIndexes();
    PaymentsSummary sums;
    for (const qsizetype k : m_shownAt) {
        const Facts& facts = m_facts.at(k);
        sums.received += facts.amount;
        sums.profit += facts.profit;
        sums.capital += facts.capital;
    }
    sums.count = int(m_shownAt.size());
    return sums;
}

PeriodCounts PaymentsLogState::periodSheetCounts() const
{
    return periodCounts(m_rows, today());
}

} // namespace velto::accounts
