/*
 * Builds flat report rows from installments, customers and payments, which are read by separate
 * queries and joined here by id. A loader takes the stored user id, reads the open installments,
 * then fetches the customers and payments they refer to in batches of ids and looks them up in
 * hashes. The daily loader starts from the finished rows of loadOpenInstallmentRows and adds
 * today's payments. A failed read ends the loader with that error, so no partial list comes back;
 * without a stored user the result is an empty list, not an error.
 */
#include "home/reports/InstallmentReportRows.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Clock.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace velto::home {

namespace {

const QString kDash = QStringLiteral("-");

// The names passed here are plain ASCII, which Latin-1 decoding leaves unchanged.
QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// The distinct non-empty values of `column`, in the order met.
QStringList distinctTexts(const RowList& rows, const QString& column)
{
    QStringList out;
    QSet<QString> seen;
    for (const RowMap& row : rows) {
        const QString text = row.text(column);
        // The values "7", "", "7", "9" give "7", "9"; the set answers whether a text was met, the
        // list keeps the order.
        if (text.isEmpty() || seen.contains(text))
            continue;
        seen.insert(text);
        out.append(text);
    }
    return out;
}

// Every row of `table` whose `idColumn` is one of `ids` and that passes `filters`: the ids go in
// lists of at most `kIdsPerRequest`, each read page by page.
QCoro::Task<Result<RowList>> readByIds(BackendClient& client, QString table, QString columns,
                                       QString idColumn, QStringList ids, QList<Filter> filters)
{
    // The texts and lists come in by value because references could dangle once the coroutine
    // waits. The client is a reference and must outlive the task.
    RowList all;
    // With 5 ids and a limit of 2, the batches would start at 0, 2 and 4, the last holding one id.
    // No ids means no request and an empty list.
    for (qsizetype from = 0; from < ids.size(); from += kIdsPerRequest) {
        QVariantList chunk;
        for (qsizetype i = from; i < std::min(ids.size(), from + kIdsPerRequest); ++i)
            chunk.append(ids.at(i));
        // Copied for each batch, since the copy is moved into the request while `filters` is
        // needed again.
        QList<Filter> chunkFilters = filters;
        chunkFilters.append(Filter{idColumn, FilterOp::In, QVariant(chunk)});
        Result<RowList> part = co_await loadAllPages(client, table, columns, std::move(chunkFilters));
        if (!part.ok())
            co_return part.error();
        // The ids must be distinct: one repeated in two batches would bring its rows twice, and
        // sums over payments would double.
        all.append(std::move(part).value());
    }
    co_return all;
}

// The merchant's installments with `columns` whose remaining amount is above 0, in the store's
// order.
QCoro::Task<Result<RowList>> readOpenInstallments(BackendClient& client, QString userId, QString columns)
{
    QList<Filter> filters;
    filters.append(Filter{key("user_id"), FilterOp::Eq, userId});
    Result<RowList> rows = co_await loadAllPages(client, key("installments"), columns, std::move(filters));
    if (!rows.ok())
        co_return rows.error();
    // The amount is tested here and not in the query, by the same reading the reports use: the
    // text "12.5" counts as open, while null, unreadable, 0 and negative amounts drop the row.
    RowList open;
    for (const RowMap& row : std::as_const(*rows))
        if (reportNumber(row.value(key("remaining_amount"))) > 0)
            open.append(row);
    co_return open;
}

// The customer columns that are joined into report rows. loadLastPaymentRows neither requests nor
// uses the phone.
struct CustomerFacts
{
    QString name;
    QString phone;
};

// The merchant's customers of `rows` by id.
QCoro::Task<Result<QHash<QString, CustomerFacts>>> readCustomers(BackendClient& client, QString userId,
                                                                 RowList rows, QString columns)
{
    QHash<QString, CustomerFacts> byId;
    const QStringList ids = distinctTexts(rows, key("customer_id"));
    if (ids.isEmpty())
        co_return byId;
    QList<Filter> filters;
    filters.append(Filter{key("user_id"), FilterOp::Eq, userId});
    Result<RowList> customers =
        co_await readByIds(client, key("customers"), columns, key("id"), ids, std::move(filters));
    if (!customers.ok())
        co_return customers.error();
    // A customer the store doesn't return gets no entry here; the loaders then write a dash for
    // the name.
    for (const RowMap& c : std::as_const(*customers))
        byId.insert(c.text(key("id")), CustomerFacts{c.text(key("cust_name")), c.text(key("cust_phone"))});
    co_return byId;
}

// The sum of `amount_paid` per installment over `payments`.
QHash<QString, double> sumPerInstallment(const RowList& payments)
{
    QHash<QString, double> sums;
    // A new id starts at 0, so payments of 100 and 50.5 for one installment give 150.5. An
    // unreadable amount adds 0.
    for (const RowMap& p : payments)
        sums[p.text(key("installment_id"))] += reportNumber(p.value(key("amount_paid")));
    return sums;
}

QString textOr(const RowMap& row, const QString& column, const QString& fallback)
{
    // Only a null value gives the fallback; an empty text is returned as it is.
    const QVariant v = row.value(column);
    return v.isNull() ? fallback : v.toString();
}

} // namespace

// A value that can't be read as a finite number counts as 0, so callers sum and compare without
// checking.
double reportNumber(const QVariant& value)
{
    // The store gives numbers as numbers: read them as they are, not through their text (the home
    // figures read one for each of the merchant's contracts).
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return double(value.toLongLong());
    case QMetaType::Double: {
        const double number = value.toDouble();
        // NaN or infinity would spoil every sum it entered, so both become 0.
        return std::isfinite(number) ? number : 0;
    }
    default:
        break;
    }
    // Other types are read through their text: " 12 " gives 12, "12.5" fails as a whole number and
    // is read as a decimal, null and "abc" give 0.
    const QString text = value.isNull() ? QStringLiteral("0") : value.toString().trimmed();
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return double(whole);
    const double decimal = text.toDouble(&ok);
    return ok && std::isfinite(decimal) ? decimal : 0;
}

QDateTime reportStartMoment(const QVariant& startDate)
{
    // A missing or unreadable date counts as the start of 2000, which puts its row behind
    // contracts started later when the newest come first.
    const QDateTime fallback(QDate(2000, 1, 1), QTime(0, 0));
    if (startDate.isNull())
        return fallback;
    if (startDate.metaType().id() == QMetaType::QDate)
        return QDateTime(startDate.toDate(), QTime(0, 0));
    if (startDate.metaType().id() == QMetaType::QDateTime)
        return startDate.toDateTime();
    const QString text = startDate.toString().trimmed();
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    // When the whole text is no valid moment, its day alone is tried and taken at midnight.
    if (!moment.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            moment = QDateTime(day, QTime(0, 0));
    }
    return moment.isValid() ? moment : fallback;
}

void sortByStartNewestFirst(RowList& rows)
{
    const QString start = key("start_date");
    // A stable sort keeps rows with the same start moment in the order they came from the store.
    std::stable_sort(rows.begin(), rows.end(), [&start](const RowMap& a, const RowMap& b) {
        return reportStartMoment(a.value(start)) > reportStartMoment(b.value(start));
    });
}

// Gives one row per open installment, with the customer and the sum of its payments joined in
// under the reports' own column names.
QCoro::Task<Result<RowList>> loadOpenInstallmentRows(AppContext& context)
{
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId)
        co_return RowList{};
    BackendClient& client = context.backend;
    const QString columns =
        QStringLiteral("id, customer_id, item_type, start_date, due_date, created_at, "
                       "remaining_amount, total_with_interest, sale_price, interest_rate, "
                       "installment_type");
    Result<RowList> open = co_await readOpenInstallments(client, *userId, columns);
    if (!open.ok())
        co_return open.error();
    const QString customerColumns = QStringLiteral("id, cust_name, cust_phone");
    Result<QHash<QString, CustomerFacts>> customers =
        co_await readCustomers(client, *userId, *open, customerColumns);
    if (!customers.ok())
        co_return customers.error();

    // Stays empty when nothing is open. Otherwise it covers the payments of all dates, not just
    // recent ones.
    QHash<QString, double> received;
    const QStringList ids = distinctTexts(*open, key("id"));
    if (!ids.isEmpty()) {
        QList<Filter> filters;
        filters.append(Filter{key("user_id"), FilterOp::Eq, *userId});
        const QString paymentColumns = QStringLiteral("installment_id, amount_paid");
        Result<RowList> payments = co_await readByIds(client, key("payments"), paymentColumns,
                                                      key("installment_id"), ids, std::move(filters));
        if (!payments.ok())
            co_return payments.error();
        received = sumPerInstallment(*payments);
    }

    RowList rows;
    rows.reserve(open->size());
    for (const RowMap& i : std::as_const(*open)) {
        const auto customer = customers->constFind(i.text(key("customer_id")));
        // The lookup misses when the row has no customer id or the store returned no such
        // customer; the iterator may be read only when this is true.
        const bool known = customer != customers->cend();
        const double total = reportNumber(i.value(key("total_with_interest")));
        const double cost = reportNumber(i.value(key("sale_price")));
        RowMap row;
        // The table's id goes out as installment_id, the name by which loadDailyInstallmentRows
        // joins today's payments.
        row.insert(key("installment_id"), i.value(key("id")));
        row.insert(key("installment_type"), i.text(key("installment_type")));
        row.insert(key("customer_name"), known ? customer->name : kDash);
        row.insert(key("phone"), known ? customer->phone : QString());
        row.insert(key("item_type"), textOr(i, key("item_type"), kDash));
        row.insert(key("start_date"), i.value(key("start_date")));
        row.insert(key("due_date"), i.value(key("due_date")));
        row.insert(key("created_at"), i.value(key("created_at")));
        row.insert(key("total_with_interest"), total);
        row.insert(key("sale_price"), cost);
        row.insert(key("remaining_amount"), reportNumber(i.value(key("remaining_amount"))));
        // An installment without payments has no entry in the sums and gets 0.
        row.insert(key("amount_received"), received.value(i.text(key("id")), 0));
        row.insert(key("interest_rate"), i.value(key("interest_rate")));
        // A total of 1200 and a sale price of 1000 give 200. A missing figure was read as 0, so a
        // missing total would give -1000.
        row.insert(key("profit"), total - cost);
        rows.append(row);
    }
    sortByStartNewestFirst(rows);
    co_return rows;
}

// Narrows the open installments to the daily ones and adds what was paid on each today, keeping
// their newest-first order.
QCoro::Task<Result<RowList>> loadDailyInstallmentRows(AppContext& context)
{
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId)
        co_return RowList{};
    // Read before the first wait: the context is the application's, the clock lives as long.
    const QDateTime today(context.clock.today(), QTime(0, 0));
    BackendClient& client = context.backend;
    Result<RowList> open = co_await loadOpenInstallmentRows(context);
    if (!open.ok())
        co_return open.error();
    RowList daily;
    // The type must match exactly, with case; rows of another type or of none are left out.
    for (const RowMap& row : std::as_const(*open))
        if (row.text(key("installment_type")) == QLatin1String("daily"))
            daily.append(row);
    // Without daily installments no payment query is sent.
    if (daily.isEmpty())
        co_return RowList{};

    const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    QList<Filter> filters;
    filters.append(Filter{key("user_id"), FilterOp::Eq, *userId});
    // The day runs from midnight up to but not including the next: 2024-05-01T00:00:00.000 is in,
    // 2024-05-02T00:00:00.000 is out. A payment in the last millisecond still counts, and none
    // belongs to two days. The bounds are local time written without an offset.
    filters.append(Filter{key("payment_date"), FilterOp::Gte, today.toString(format)});
    filters.append(Filter{key("payment_date"), FilterOp::Lt, today.addDays(1).toString(format)});
    const QString paymentColumns = QStringLiteral("installment_id, amount_paid");
    const QStringList ids = distinctTexts(daily, key("installment_id"));
    Result<RowList> payments = co_await readByIds(client, key("payments"), paymentColumns,
                                                  key("installment_id"), ids, std::move(filters));
    if (!payments.ok())
        co_return payments.error();
    const QHash<QString, double> paid = sumPerInstallment(*payments);
    // Each daily row gets the column, 0 when nothing was paid today; amount_received beside it
    // still holds the sum over all dates.
    for (RowMap& row : daily)
        row.insert(key("today_paid"), paid.value(row.text(key("installment_id")), 0));
    co_return daily;
}

// Joins customers as loadOpenInstallmentRows does, but takes one payment per installment instead
// of a sum, and leaves the rows in the store's order.
QCoro::Task<Result<RowList>> loadLastPaymentRows(AppContext& context)
{
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId)
        co_return RowList{};
    BackendClient& client = context.backend;
    const QString columns =
        QStringLiteral("id, due_date, created_at, start_date, remaining_amount, customer_id, item_type");
    Result<RowList> open = co_await readOpenInstallments(client, *userId, columns);
    if (!open.ok())
        co_return open.error();
    const QString customerColumns = QStringLiteral("id, cust_name");
    Result<QHash<QString, CustomerFacts>> customers =
        co_await readCustomers(client, *userId, *open, customerColumns);
    if (!customers.ok())
        co_return customers.error();

    // Each installment's newest payment by date, a payment without a date only when it has no
    // dated one; of two on the same day either may be the last.
    QHash<QString, RowMap> last;
    const QStringList ids = distinctTexts(*open, key("id"));
    if (!ids.isEmpty()) {
        QList<Filter> filters;
        filters.append(Filter{key("user_id"), FilterOp::Eq, *userId});
        const QString paymentColumns = QStringLiteral("installment_id, amount_paid, payment_date");
        Result<RowList> payments = co_await readByIds(client, key("payments"), paymentColumns,
                                                      key("installment_id"), ids, std::move(filters));
        if (!payments.ok())
            co_return payments.error();
        for (const RowMap& p : std::as_const(*payments)) {
            const QString id = p.text(key("installment_id"));
            const auto kept = last.constFind(id);
            const QString date = p.text(key("payment_date"));
            // Dates are compared as text, which works while they share one year-first format:
            // "2024-05-02" is above "2024-04-30". The first payment met is kept even without a
            // date, and a dated one then replaces it, since any text is above an empty one. An
            // equal date doesn't replace the one kept.
            if (kept == last.cend() || (!date.isEmpty() && date > kept->text(key("payment_date"))))
                last.insert(id, p);
        }
    }

    RowList rows;
    rows.reserve(open->size());
    for (const RowMap& i : std::as_const(*open)) {
        const auto customer = customers->constFind(i.text(key("customer_id")));
        const auto payment = last.constFind(i.text(key("id")));
        const bool paid = payment != last.cend();
        RowMap row;
        // A payment whose date is null also shows a dash but keeps its amount; without a payment
        // the dash goes with an amount of 0.
        row.insert(key("payment_date"), paid ? textOr(*payment, key("payment_date"), kDash) : kDash);
        row.insert(key("amount_paid"), paid ? reportNumber(payment->value(key("amount_paid"))) : 0.0);
        // Passed on as stored, unlike in loadOpenInstallmentRows, which turns it into a number
        // first.
        row.insert(key("remaining_amount"), i.value(key("remaining_amount")));
        row.insert(key("start_date"), i.value(key("start_date")));
        row.insert(key("due_date"), i.value(key("due_date")));
        row.insert(key("created_at"), i.value(key("created_at")));
        row.insert(key("item_type"), textOr(i, key("item_type"), kDash));
        row.insert(key("customer_name"), customer != customers->cend() ? customer->name : kDash);
        rows.append(row);
    }
    co_return rows;
}

} // namespace velto::home
