#include "installments/InstallmentsDisplay.h"

#include "installments/InstallmentRow.h"

#include <algorithm>
#include <vector>

namespace velto::installments {

namespace {

// A missing due date sorts as this day: last from the oldest, first from the newest.
const DueMoment kNoDueDate{QDate(2100, 1, 1), 0};

// Sorts by a key read once per row, keeping the load order among equal keys.
template <typename Key, typename Less>
RowList sortedBy(const RowList& rows, Key (*keyOf)(const RowMap&), Less less)
{
    std::vector<std::pair<Key, qsizetype>> keys;
    keys.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        keys.emplace_back(keyOf(rows.at(i)), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [&less](const auto& a, const auto& b) { return less(a.first, b.first); });
    RowList sorted;
    sorted.reserve(rows.size());
    for (const auto& key : keys)
        sorted.append(rows.at(key.second));
    return sorted;
}

QString nameKey(const RowMap& row)
{
    return customerNameOf(row).value_or(QString());
}

DueMoment dueKey(const RowMap& row)
{
    return dueMomentOf(row).value_or(kNoDueDate);
}

} // namespace

RowList installmentsDisplayFilter(const RowList& rows, int code, const InstallmentSearch& search,
                                  const QDate& today)
{
    RowList visible;
    for (const RowMap& row : rows) {
        if (isRowVisible(row, code, search, today))
            visible.append(row);
    }
    switch (code) {
    case filtercode::NameAscending:
        return sortedBy(visible, &nameKey, [](const QString& a, const QString& b) { return a < b; });
    case filtercode::NameDescending:
        return sortedBy(visible, &nameKey, [](const QString& a, const QString& b) { return b < a; });
    case filtercode::DueOldestFirst:
        return sortedBy(visible, &dueKey, [](const DueMoment& a, const DueMoment& b) { return a < b; });
    case filtercode::DueNewestFirst:
        return sortedBy(visible, &dueKey, [](const DueMoment& a, const DueMoment& b) { return b < a; });
    default:
        return visible;
    }
}

InstallmentsSummary summarizeInstallments(const RowList& visible)
{
    InstallmentsSummary summary;
    for (const RowMap& row : visible) {
        summary.remaining += remainingOf(row);
        summary.monthly += monthlyPaymentOf(row);
        ++summary.count;
    }
    return summary;
}

} // namespace velto::installments
