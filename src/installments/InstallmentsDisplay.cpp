/*
 * Decides which loaded contracts a list shows, in what order, and what they add up to.
 * installmentFactsOf reads the rows once per load; each redraw then calls visibleInstallments,
 * which filters and sorts positions instead of copying rows, and summarizeInstallments adds up the
 * facts at those positions. Facts and rows are matched by index, so the facts must be rebuilt
 * whenever the rows change.
 */
#include "installments/InstallmentsDisplay.h"

#include "installments/InstallmentSearchKeys.h"

#include <QStringMatcher>

#include <algorithm>
#include <functional>
#include <vector>

namespace velto::installments {

namespace {

// A missing due date sorts as this day: last from the oldest, first from the newest.
const DueMoment kNoDueDate{QDate(2100, 1, 1), 0};

// Sorts positions by a key read once per row, keeping the load order among equal keys.
template <typename Key, typename KeyOf, typename Less>
QList<qsizetype> sortedBy(const QList<qsizetype>& shown, KeyOf keyOf, Less less)
{
    // Each key sits beside its position, so keyOf runs once per row and not again in every
    // comparison.
    std::vector<std::pair<Key, qsizetype>> keys;
    keys.reserve(size_t(shown.size()));
    for (qsizetype i : shown)
        keys.emplace_back(keyOf(i), i);
    // A descending sort passes a reversed comparison instead of reversing the result: with ranks
    // 1, 2, 2 at positions 0, 1, 2 it gives 1, 2, 0, so the equal rows 1 and 2 stay in load order.
    std::stable_sort(keys.begin(), keys.end(),
                     [&less](const auto& a, const auto& b) { return less(a.first, b.first); });
    QList<qsizetype> sorted;
    sorted.reserve(shown.size());
    for (const auto& key : keys)
        sorted.append(key.second);
    return sorted;
}

// Whether a name holds the search text, asked once per distinct name of a redraw: a customer's
// contracts share one name, and 100,000 contracts carry a few tens of thousands of names.
class NameMatches
{
public:
    // One slot per row is enough: ranks count distinct names from 0, so the highest is below the
    // number of rows.
    NameMatches(const QString& lowerText, qsizetype rows)
        : m_matcher(lowerText), m_byRank(size_t(rows), Unknown)
    {}

    bool operator()(const InstallmentFacts& facts)
    {
        // Must come before the cache: a missing name is ranked as "", the same rank as a name that
        // really is empty. A nameless row therefore fails even for an empty search text.
        if (!facts.hasName)
            return false;
        // A reference into the cache, so the answer found below is kept for later rows of the same
        // rank.
        signed char& known = m_byRank[size_t(facts.nameRank)];
        if (known == Unknown)
            known = m_matcher.indexIn(facts.lowerName) >= 0 ? 1 : 0;
        return known == 1;
    }

private:
    static constexpr signed char Unknown = -1;
    // The text's skip table is built once per redraw, not once per name.
    const QStringMatcher m_matcher;
    std::vector<signed char> m_byRank;
};

bool visible(const RowMap& row, const InstallmentFacts& facts, int code, const InstallmentSearch& search,
             NameMatches& nameMatches, const QDate& today, FinishedRows finished)
{
    // The merchant's list hides finished rows under every code except Finished; the other mode
    // hides them only under DueAndLate.
    const bool hidesFinished = finished == FinishedRows::OnlyUnderFinishedCode
                                   ? code != filtercode::Finished
                                   : code == filtercode::DueAndLate;
    if (hidesFinished && !(facts.remaining > 0))
        return false;
    // The name column, the common case, is read from the facts.
    const bool passes = search.key == kSearchByName ? nameMatches(facts) : matchesSearch(row, search);
    if (!passes)
        return false;
    // Codes not named here add no condition; under Finished, an open row among those passed in
    // stays visible too.
    switch (code) {
    case filtercode::DueAndLate:
        // Compares with today's midnight: a due date without a time has msOfDay 0 and passes,
        // while one at 09:00 today has 32,400,000 and does not. DueToday below looks at the day
        // alone and accepts both.
        return facts.due && *facts.due <= DueMoment{today, 0};
    case filtercode::DueToday:
        return facts.due && facts.due->date == today;
    default:
        return true;
    }
}

} // namespace

QList<InstallmentFacts> installmentFactsOf(const RowList& rows)
{
    QList<InstallmentFacts> facts;
    facts.reserve(rows.size());
    QStringList names;
    names.reserve(rows.size());
    for (const RowMap& row : rows) {
        const std::optional<QString> name = customerNameOf(row);
        // Appended even when missing, so that names and rows keep the same indexes.
        names.append(name.value_or(QString()));
        // The rank 0 is a placeholder until the loop at the end fills it in.
        facts.append(InstallmentFacts{remainingOf(row), monthlyPaymentOf(row), dueMomentOf(row),
                                      names.last().toLower(), 0, name.has_value()});
    }
    // The name sorts compare ranks: the names are compared once per load, not on every redraw.
    std::vector<qsizetype> order(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        order[size_t(i)] = i;
    // The sort need not be stable, since equal names receive the same rank whatever their order.
    std::sort(order.begin(), order.end(),
              [&names](qsizetype a, qsizetype b) { return names.at(a) < names.at(b); });
    int rank = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        // The rank rises only where a name differs from its sorted neighbour: "b", "a", "b" sort
        // to "a", "b", "b" and the rows get ranks 1, 0, 1.
        if (k > 0 && names.at(order[k - 1]) != names.at(order[k]))
            ++rank;
        facts[order[k]].nameRank = rank;
    }
    return facts;
}

QList<qsizetype> visibleInstallments(const RowList& rows, const QList<InstallmentFacts>& facts, int code,
                                     const InstallmentSearch& search, const QDate& today,
                                     FinishedRows finished)
{
    QList<qsizetype> shown;
    // Lower-cased once here to match lowerName, which makes the name search ignore case.
    const QString lowerText = search.text.toLower();
    NameMatches nameMatches(lowerText, rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (visible(rows.at(i), facts.at(i), code, search, nameMatches, today, finished))
            shown.append(i);
    }
    // Valid only for ranks from the same load, as a rank is relative to the names it was counted
    // among.
    const auto nameOf = [&facts](qsizetype i) { return facts.at(i).nameRank; };
    const auto dueOf = [&facts](qsizetype i) { return facts.at(i).due.value_or(kNoDueDate); };
    switch (code) {
    case filtercode::NameAscending:
        return sortedBy<int>(shown, nameOf, std::less<int>());
    case filtercode::NameDescending:
        return sortedBy<int>(shown, nameOf, std::greater<int>());
    case filtercode::DueOldestFirst:
        return sortedBy<DueMoment>(shown, dueOf,
                                   [](const DueMoment& a, const DueMoment& b) { return a < b; });
    case filtercode::DueNewestFirst:
        return sortedBy<DueMoment>(shown, dueOf,
                                   [](const DueMoment& a, const DueMoment& b) { return b < a; });
    // Filtering ran in load order, so the remaining codes need no sort.
    default:
        return shown;
    }
}

RowList installmentsDisplayFilter(const RowList& rows, int code, const InstallmentSearch& search,
                                  const QDate& today)
{
    RowList out;
    // Reads the facts afresh on each call; a list that is redrawn often should keep them and call
    // visibleInstallments.
    for (qsizetype i : visibleInstallments(rows, installmentFactsOf(rows), code, search, today))
        out.append(rows.at(i));
    return out;
}

InstallmentsSummary summarizeInstallments(const RowList& visible)
{
    // Every position from 0 up is passed on, so the sums cover all the given rows without any
    // filtering.
    return summarizeInstallments(installmentFactsOf(visible), [&visible] {
        QList<qsizetype> all(visible.size());
        for (qsizetype i = 0; i < all.size(); ++i)
            all[i] = i;
        return all;
    }());
}

InstallmentsSummary summarizeInstallments(const QList<InstallmentFacts>& facts, const QList<qsizetype>& shown)
{
    InstallmentsSummary summary;
    for (qsizetype i : shown) {
        summary.remaining += facts.at(i).remaining;
        summary.monthly += facts.at(i).monthly;
        ++summary.count;
    }
    return summary;
}

} // namespace velto::installments
