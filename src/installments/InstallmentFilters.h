#pragma once

#include "core/RowMap.h"
#include "installments/InstallmentsViewKind.h"

#include <QDate>
#include <QString>

#include <optional>

// The rules that narrow a contract list: while it loads (search, period, filter code) and each
// time it is shown (`isRowVisible`).
namespace velto::installments {

// The codes of the filter sheet: filters (0–3, 8–10) and sorts (4–7).
namespace filtercode {
inline constexpr int All = 0;
inline constexpr int DueAndLate = 1;
inline constexpr int Finished = 2;
inline constexpr int DueToday = 3;
inline constexpr int NameAscending = 4;
inline constexpr int NameDescending = 5;
inline constexpr int DueOldestFirst = 6;
inline constexpr int DueNewestFirst = 7;
inline constexpr int Monthly = 8;
inline constexpr int Daily = 9;
inline constexpr int Weekly = 10;
} // namespace filtercode

// The group choice that stands for contracts without a group.
inline const QString kNoGroup = QStringLiteral("none");

// What the merchant searches: a column key, the text as typed and the chosen group.
struct InstallmentSearch
{
    QString key = QStringLiteral("cust_name");
    QString text;
    std::optional<QString> groupId;

    // The loader narrows by the search only with a text or under the group column.
    bool narrowsLoad() const;
};

// The search test. Under the group column: "none" passes contracts without a group, an id those
// of that group, no choice none at all (the text plays no part). Otherwise the column's value
// (the customer's name for "cust_name") must be there and contain the text, letter case aside;
// neither side is trimmed.
bool matchesSearch(const RowMap& row, const InstallmentSearch& search);

// The contract starts on a day from `from` to `to`, both included; a range whose first day is
// after its last passes nothing.
bool inSearchPeriod(const RowMap& row, const QDate& from, const QDate& to);

// What a filter code keeps once every page has loaded. The detailed view: 1 open, 2 finished,
// 8/9/10 open contracts of type monthly/daily/weekly, any other code everything. The simple view:
// 1 open, 2 finished, everything else everything.
bool keptByLoader(const RowMap& row, int code, InstallmentsViewKind kind);

// `keptByLoader` over every loaded row; the detailed view writes one line for the code applied
// (and, under the type codes, one per row tested).
RowList loadTimeSelection(RowList rows, int code, InstallmentsViewKind kind);

// Whether a loaded row is shown: finished contracts only under code 2; the search test; code 1
// keeps contracts due by today's midnight, code 3 those due today.
bool isRowVisible(const RowMap& row, int code, const InstallmentSearch& search, const QDate& today);

// The counts the filter sheet shows, over the loaded rows.
struct FilterSheetCounts
{
    int open = 0;
    int dueAndLate = 0; // open, due by today's midnight
    int finished = 0;   // with a remaining amount of 0 or less
};
FilterSheetCounts filterSheetCounts(const RowList& rows, const QDate& today);

} // namespace velto::installments
