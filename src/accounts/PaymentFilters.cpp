/*
 * Decides which loaded payments the log shows and in what order, and counts them by period.
 * shownPayments() puts each row through the search, then the period, and sorts what is left by
 * day. Filter, order and counts all get their days from storedPaymentDay(), so they agree on what
 * a date means. `today` is passed in and nothing is kept between calls.
 */
#include "accounts/PaymentFilters.h"

#include "core/Dates.h"
#include "installments/InstallmentFilters.h"
#include "installments/InstallmentSearchKeys.h"

#include <algorithm>

namespace velto::accounts {

using installments::kNoGroup;
using installments::kSearchByGroup;
using installments::kSearchByItem;
using installments::kSearchByName;
using installments::kSearchBySponsor;

std::optional<QDate> paymentDay(const RowMap& payment)
{
    return storedPaymentDay(payment.value(QStringLiteral("payment_date")));
}

std::optional<QDate> storedPaymentDay(const QVariant& paymentDate)
{
    if (!paymentDate.isValid() || paymentDate.isNull())
        return std::nullopt;
    const QString text = paymentDate.toString();
    // Drops a time part: "2024-05-03T10:15:00" is read as "2024-05-03". The view points into
    // `text`, which therefore has to stay a named local.
    const QStringView head = QStringView(text).left(10);
    const std::optional<QDate> stored = storedDay(head);
    const QDate day = stored ? *stored : QDate::fromString(head, Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

QDate sortingDay(const RowMap& payment)
{
    return paymentDay(payment).value_or(QDate(2100, 1, 1));
}

namespace {

bool matchesGroup(const RowMap& payment, const PaymentSearch& search, GroupMatch how)
{
    QString stored = payment.text(QStringLiteral("group_id"));
    if (!search.groupId)
        return how == GroupMatch::Showing && stored.trimmed().isEmpty();
    QString chosen = *search.groupId;
    if (how == GroupMatch::Showing) {
        // Trimmed on both sides, a stored " 7 " meets the chosen "7" in the list; while loading
        // the same pair does not match.
        stored = stored.trimmed();
        chosen = chosen.trimmed();
    }
    // kNoGroup is a choice of its own, for payments without a group, and differs from no choice at
    // all, handled above.
    if (chosen == kNoGroup)
        return stored.isEmpty();
    return stored == chosen;
}

QVariant searchedValue(const RowMap& payment, const QString& key)
{
    if (key == kSearchByName)
        return payment.embedded(QStringLiteral("customers")).value(key);
    if (key == kSearchByItem || key == kSearchBySponsor)
        return payment.embedded(QStringLiteral("installments")).value(key);
    return payment.value(key);
}

} // namespace

bool matchesPaymentSearch(const RowMap& payment, const PaymentSearch& search, GroupMatch how)
{
    if (search.key == kSearchByGroup)
        return matchesGroup(payment, search, how);
    const QVariant value = searchedValue(payment, search.key);
    // Tested before the empty text, so a payment without the searched value drops out even when
    // nothing was typed.
    if (!value.isValid() || value.isNull())
        return false;
    // Every value holds the empty text; a long log is loaded with it, a row at a time.
    if (search.text.isEmpty())
        return true;
    return value.toString().toLower().contains(search.text.toLower());
}

bool inDayRange(const RowMap& payment, const QDate& from, const QDate& to)
{
    const std::optional<QDate> day = paymentDay(payment);
    return day && *day >= from && *day <= to;
}

// Unknown period numbers fall to the default and pass like All, which also lets through payments
// without a day; the two narrower periods drop those.
bool inPeriod(const std::optional<QDate>& day, int paymentPeriod, const QDate& today)
{
    switch (paymentPeriod) {
    case period::Today:
        return day && *day == today;
    case period::ThisMonth:
        return day && day->year() == today.year() && day->month() == today.month();
    default:
        return true;
    }
}

QList<qsizetype> shownPayments(const RowList& rows, const PaymentSearch& search, int paymentPeriod,
                               const QDate& today)
{
    struct Shown
    {
        qsizetype index;
        QDate day;
    };
    QList<Shown> shown;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const RowMap& row = rows.at(i);
        if (!matchesPaymentSearch(row, search, GroupMatch::Showing))
            continue;
        const std::optional<QDate> day = paymentDay(row);
        if (!inPeriod(day, paymentPeriod, today))
            continue;
        // The same far day as in sortingDay(), written out because the day is already parsed here;
        // the two have to stay equal.
        shown.append({i, day.value_or(QDate(2100, 1, 1))});
    }
    // Each day is parsed once, before the sort, and not in every comparison. Stability keeps rows
    // of one day in load order.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Shown& a, const Shown& b) { return a.day < b.day; });
    QList<qsizetype> indexes;
    indexes.reserve(shown.size());
    for (const Shown& s : shown)
        indexes.append(s.index);
    return indexes;
}

PeriodCounts periodCounts(const RowList& rows, const QDate& today)
{
    PeriodCounts counts;
    const QDate first(today.year(), today.month(), 1);
    // One month on and one day back gives the month's length without a table: for 2024-02-15 the
    // range is 2024-02-01 to 2024-02-29, and December rolls over into the next year.
    const QDate last = first.addMonths(1).addDays(-1);
    for (const RowMap& row : rows) {
        const std::optional<QDate> day = paymentDay(row);
        if (!day)
            continue;
        // A payment of today adds to both counts. The search plays no part, so a count can be
        // higher than the number of rows shown later.
        counts.today += *day == today ? 1 : 0;
        counts.thisMonth += (*day >= first && *day <= last) ? 1 : 0;
    }
    return counts;
}

} // namespace velto::accounts
