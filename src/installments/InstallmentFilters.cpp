/*
 * Narrows contract lists in two stages. `loadTimeSelection` runs `keptByLoader` once over the
 * loaded rows and drops what the code excludes; `isRowVisible` then judges each remaining row at
 * display time by openness, search and due date. Some conditions live in only one stage: contract
 * types are tested at load, due dates at display. `today` is passed in, so no function here reads
 * the clock, and nothing is remembered between calls.
 */
#include "installments/InstallmentFilters.h"

#include "core/Diagnostics.h"
#include "installments/InstallmentRow.h"
#include "installments/InstallmentSearchKeys.h"

namespace velto::installments {

namespace {

const QString kGroupId = QStringLiteral("group_id");
const QString kRemaining = QStringLiteral("remaining_amount");

// The type a type filter keeps, or "" for a code that keeps no type.
QString typeOfCode(int code)
{
    // `loadTimeSelection` also uses the empty result to tell that a code is not a type code.
    switch (code) {
    case filtercode::Monthly:
        return QStringLiteral("monthly");
    case filtercode::Daily:
        return QStringLiteral("daily");
    case filtercode::Weekly:
        return QStringLiteral("weekly");
    default:
        return QString();
    }
}

bool dueByToday(const RowMap& row, const QDate& today)
{
    const std::optional<DueMoment> due = dueMomentOf(row);
    // The limit is the first moment of today. On 10 March, a due date of 10 March without a time
    // passes, while 10 March 14:30 does not; code 3 compares days alone and accepts both.
    return due && *due <= DueMoment{today, 0};
}

// The diagnostic line of the code a load applied.
QString filterLogLine(int code, qsizetype count)
{
    const QString n = QString::number(count);
    switch (code) {
    case filtercode::All:
        return QStringLiteral("🎯 [FILTER 0] عرض الجميع - ") + n + QStringLiteral(" قسط");
    case filtercode::DueAndLate:
        return QStringLiteral("🎯 [FILTER 1] المستحقين والمتأخرين = ") + n;
    case filtercode::Finished:
        return QStringLiteral("🎯 [FILTER 2] المنتهية = ") + n;
    case filtercode::Monthly:
        return QStringLiteral("🎯 [FILTER 8] الشهري غير المنتهي = ") + n;
    case filtercode::Daily:
        return QStringLiteral("🎯 [FILTER 9] اليومي غير المنتهي = ") + n;
    case filtercode::Weekly:
        return QStringLiteral("🎯 [FILTER 10] الأسبوعي غير المنتهي = ") + n;
    default:
        return QStringLiteral("🎯 [FILTER default=") + QString::number(code) +
               QStringLiteral("] بدون فلتر نوع = ") + n;
    }
}

} // namespace

bool InstallmentSearch::narrowsLoad() const
{
    // The group column narrows even without a text, since the chosen group, or the lack of a
    // choice, decides the match by itself.
    return !text.isEmpty() || key == kSearchByGroup;
}

bool matchesSearch(const RowMap& row, const InstallmentSearch& search)
{
    if (search.key == kSearchByGroup) {
        if (!search.groupId)
            return false;
        const QVariant group = row.value(kGroupId);
        if (*search.groupId == kNoGroup)
            return group.isNull() || group.toString().isEmpty();
        // Ids are compared as text, so a group stored as the number 12 matches the choice "12".
        return !group.isNull() && group.toString() == *search.groupId;
    }
    QString value;
    // The name sits in the embedded customer row, not in a column of the contract, so it needs its
    // own reader. In both branches a missing value fails before the text is looked at: even an
    // empty search leaves such a row out.
    if (search.key == kSearchByName) {
        const std::optional<QString> name = customerNameOf(row);
        if (!name)
            return false;
        value = *name;
    } else {
        const QVariant column = row.value(search.key);
        if (column.isNull())
            return false;
        value = column.toString();
    }
    return search.text.isEmpty() || value.contains(search.text, Qt::CaseInsensitive);
}

bool inSearchPeriod(const RowMap& row, const QDate& from, const QDate& to)
{
    const std::optional<QDate> start = startDayOf(row);
    // `startDayOf` drops the time of day, so a contract that starts in the evening of the last day
    // is still inside. One without a readable start date is never in the period.
    return start && *start >= from && *start <= to;
}

bool keptByLoader(const RowMap& row, int code, InstallmentsViewKind kind)
{
    switch (code) {
    case filtercode::DueAndLate:
        return isOpen(row);
    case filtercode::Finished:
        return !isOpen(row);
    case filtercode::Monthly:
    case filtercode::Daily:
    case filtercode::Weekly:
        // The simple view keeps every row under a type code, finished ones included.
        // `isRowVisible` later removes the finished ones but tests no type either.
        if (kind == InstallmentsViewKind::Simple)
            return true;
        // The match is exact, on the trimmed and lower-cased type. A missing or unfamiliar type is
        // not kept under code 8, although the chip of an unfamiliar one reads monthly.
        return isOpen(row) && installmentTypeOf(row) == typeOfCode(code);
    default:
        return true;
    }
}

RowList loadTimeSelection(RowList rows, int code, InstallmentsViewKind kind)
{
    const bool detailed = kind == InstallmentsViewKind::Detailed;
    const bool typeCode = !typeOfCode(code).isEmpty();
    // Works on the function's own list and keeps the order of the rows that stay. `removeIf` drops
    // a row when the predicate is true, hence the negated result; dropped rows are logged as well.
    rows.removeIf([&](const RowMap& row) {
        const bool keep = keptByLoader(row, code, kind);
        if (detailed && typeCode)
            diag::log(QStringLiteral("🔎 [FILTER %1] id=").arg(code) + row.text(QStringLiteral("id")) +
                      QStringLiteral(" type=\"") + installmentTypeOf(row) + QStringLiteral("\" remaining=") +
                      QString::number(remainingOf(row)) + QStringLiteral(" keep=") +
                      (keep ? QStringLiteral("true") : QStringLiteral("false")));
        return !keep;
    });
    // Logged after the removal, so the count is that of the rows kept.
    if (detailed)
        diag::log(filterLogLine(code, rows.size()));
    return rows;
}

bool isRowVisible(const RowMap& row, int code, const InstallmentSearch& search, const QDate& today)
{
    // Code 2 only lifts the ban on finished rows here. Open ones are not rejected at this stage;
    // `keptByLoader` has to have removed them at load.
    if (code != filtercode::Finished && !isOpen(row))
        return false;
    if (!matchesSearch(row, search))
        return false;
    switch (code) {
    case filtercode::DueAndLate:
        return dueByToday(row, today);
    case filtercode::DueToday: {
        const std::optional<DueMoment> due = dueMomentOf(row);
        return due && due->date == today;
    }
    // Sort and type codes need no further test; the order of the rows is not decided here.
    default:
        return true;
    }
}

FilterSheetCounts filterSheetCounts(const RowList& rows, const QDate& today)
{
    FilterSheetCounts counts;
    for (const RowMap& row : rows) {
        if (isOpen(row)) {
            ++counts.open;
            if (dueByToday(row, today))
                ++counts.dueAndLate;
        }
        // A missing amount is neither open nor finished: `isOpen` reads it as 0 and this count
        // skips it. The open and finished counts therefore need not add up to the number of rows.
        const QVariant remaining = row.value(kRemaining);
        if (!remaining.isNull()) {
            // A value stored as quoted text still counts by the number inside the quotes.
            bool ok = false;
            const double number = remaining.toString().remove(u'"').trimmed().toDouble(&ok);
            // Text that spells no number counts as finished, in line with `isOpen`, which reads it
            // as 0.
            if (!ok || number <= 0)
                ++counts.finished;
        }
    }
    return counts;
}

} // namespace velto::installments
