/*
 * Loads the merchant's rows from the backend and boils them down to the numbers on the home page.
 * The load functions are coroutines that fetch a table through loadAllPages and return the error
 * of the first request that fails; the plain functions above them do the counting and summing on
 * rows already in memory, without any request. The merchant's tables are filtered by the stored
 * user id, whereas the news goes by the user signed in to the backend.
 */
#include "home/HomeStatistics.h"

#include "backend/BackendClient.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Clock.h"
#include "core/Dates.h"
#include "home/reports/InstallmentReportRows.h"

#include <QDateTime>

#include <cmath>

namespace velto::home {

namespace {

const QString kUserId = QStringLiteral("user_id");
const QString kCustomerAccount = QStringLiteral("حساب عميل");

// The filter that keeps a query to one merchant's rows. Callers append their own conditions to the
// returned list.
QList<Filter> ownRows(const QString& userId)
{
    QList<Filter> filters;
    filters.append(Filter{kUserId, FilterOp::Eq, userId});
    return filters;
}

// Midnight of `day` as the local date-time text the payments' day bounds are sent as.
QString midnightText(const QDate& day)
{
    // The text carries no zone offset. The 5th becomes the 5th at "T00:00:00.000".
    return QDateTime(day, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace

double figureValue(const HomeStatistics& figures, const QString& key)
{
    bool ok = false;
    const double value = figures.value(key).toDouble(&ok);
    // A text such as "nan" or "inf" can convert successfully, so the finite check is needed as
    // well as ok.
    return ok && std::isfinite(value) ? value : 0;
}

QDate calendarDay(const QVariant& value)
{
    // The type is compared exactly rather than converted, so a number or a boolean gives an
    // invalid date instead of some accidental day.
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    // This is the date in the value's own time zone; nothing is converted to local time first.
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date();
    if (value.metaType().id() != QMetaType::QString)
        return {};
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    // The readings are tried in turn and the first that yields a date wins: storedDay, then an ISO
    // date, then an ISO date-time with optional milliseconds.
    if (const std::optional<QDate> stored = storedDay(text))
        return *stored;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return date;
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    return moment.isValid() ? moment.date() : QDate();
}

// One pass fills all four figures. With today the 10th, an open contract that starts and falls due
// on the 10th adds 1 to allInstallments, newInstallmentsToday and dueToday; one due on the 9th
// adds 1 to allInstallments and late. The four keys are written even when their count is 0.
void countInstallments(const RowList& contracts, const QDate& today, HomeStatistics& figures)
{
    const QString remaining = QStringLiteral("remaining_amount");
    const QString startDate = QStringLiteral("start_date");
    const QString dueDate = QStringLiteral("due_date");
    qint64 open = 0, started = 0, due = 0, late = 0;
    for (const RowMap& row : contracts) {
        // Written as a negated test so that a NaN is skipped too. It is needed even after the
        // store's own filter, which lets text amounts through whatever they say.
        if (!(reportNumber(row.value(remaining)) > 0))
            continue;
        ++open;
        if (calendarDay(row.value(startDate)) == today)
            ++started;
        const QDate dueDay = calendarDay(row.value(dueDate));
        // An invalid QDate sorts before every valid one, so without this check a contract with no
        // readable due date would count as late.
        if (dueDay.isValid()) {
            if (dueDay == today)
                ++due;
            else if (dueDay < today)
                ++late;
        }
    }
    figures.insert(figure::newInstallmentsToday, started);
    figures.insert(figure::dueToday, due);
    figures.insert(figure::late, late);
    figures.insert(figure::allInstallments, open);
}

double sumPaymentAmounts(const RowList& payments)
{
    const QString amount = QStringLiteral("amount_paid");
    double sum = 0.0;
    for (const RowMap& row : payments)
        sum += reportNumber(row.value(amount));
    return sum;
}

qint64 countCustomerAccounts(const RowList& customers)
{
    const QString type = QStringLiteral("type");
    qint64 count = 0;
    for (const RowMap& row : customers) {
        // The type must match to the letter; nothing is trimmed here.
        if (row.text(type) == kCustomerAccount)
            ++count;
    }
    return count;
}

QCoro::Task<Result<HomeStatistics>> loadHomeStatistics(BackendClient& backend, const PreferenceStore& prefs,
                                                       const Clock& clock)
{
    HomeStatistics figures;
    const std::optional<QString> userId = storedUserId(prefs);
    // Without a user id there is nothing to filter by, so no request is sent and the result is a
    // success with an empty map, not an error.
    if (!userId)
        co_return figures;
    // The day is read once, before the first request, so that all figures speak of the same day
    // even if midnight passes while the task is suspended.
    const QDate today = clock.today();
    const QDate tomorrow = today.addDays(1);

    // Every table is read whole, page by page: a backend that caps the rows of one answer would
    // otherwise cut the counts and the sum without a word. Only the open contracts count, so the
    // store leaves out those with nothing above 0 left: every remaining amount the count reads as
    // above 0 is above 0 to the store too (a number as it is, a text above every number). Only the
    // columns the figures read are asked for.
    const QString contractColumns = QStringLiteral("due_date, start_date, remaining_amount");
    QList<Filter> openContracts = ownRows(*userId);
    openContracts.append(Filter{QStringLiteral("remaining_amount"), FilterOp::Gt, 0});
    Result<RowList> contracts = co_await loadAllPages(backend, QStringLiteral("installments"),
                                                      contractColumns, std::move(openContracts));
    // The figures live in a local map, so a failure here or further down discards what was already
    // counted and the caller gets no half-filled result.
    if (!contracts.ok())
        co_return contracts.error();
    countInstallments(*contracts, today, figures);

    // The day is a half-open range: a payment at 00:00 today is in, one at 00:00 tomorrow is out,
    // and no last moment of the day has to be spelled out.
    QList<Filter> todaysPayments = ownRows(*userId);
    const QString paymentDate = QStringLiteral("payment_date");
    todaysPayments.append(Filter{paymentDate, FilterOp::Gte, midnightText(today)});
    todaysPayments.append(Filter{paymentDate, FilterOp::Lt, midnightText(tomorrow)});
    const QString paymentColumns = QStringLiteral("amount_paid, payment_date");
    Result<RowList> payments =
        co_await loadAllPages(backend, QStringLiteral("payments"), paymentColumns, std::move(todaysPayments));
    if (!payments.ok())
        co_return payments.error();
    figures.insert(figure::paymentsToday, sumPaymentAmounts(*payments));

    const QString customerColumns = QStringLiteral("id, type");
    Result<RowList> customers =
        co_await loadAllPages(backend, QStringLiteral("customers"), customerColumns, ownRows(*userId));
    if (!customers.ok())
        co_return customers.error();
    figures.insert(figure::customerCount, countCustomerAccounts(*customers));
    co_return figures;
}

QCoro::Task<Result<qint64>> countActiveCustomerLinks(BackendClient& backend, const PreferenceStore& prefs)
{
    const std::optional<QString> userId = storedUserId(prefs);
    if (!userId)
        co_return qint64(0);
    QList<Filter> filters = ownRows(*userId);
    filters.append(Filter{QStringLiteral("is_active"), FilterOp::Eq, true});
    const QString columns = QStringLiteral("id");
    Result<RowList> rows =
        co_await loadAllPages(backend, QStringLiteral("customer_links"), columns, std::move(filters));
    if (!rows.ok())
        co_return rows.error();
    // The number is the count of fetched rows, which is why only the id column is asked for.
    co_return qint64(rows->size());
}

QCoro::Task<Result<qint64>> countDelegates(BackendClient& backend, const PreferenceStore& prefs)
{
    const std::optional<QString> userId = storedUserId(prefs);
    if (!userId)
        co_return qint64(0);
    const QString columns = QStringLiteral("id");
    Result<RowList> rows =
        co_await loadAllPages(backend, QStringLiteral("delegates"), columns, ownRows(*userId));
    if (!rows.ok())
        co_return rows.error();
    co_return qint64(rows->size());
}

QCoro::Task<Result<RowList>> loadNewsRows(BackendClient& backend)
{
    const std::optional<AuthUser> user = backend.auth().currentUser();
    QList<Filter> filters;
    // The condition spans two columns, so the column name stays empty and the whole expression
    // goes into the value.
    filters.append(
        Filter{QString(), FilterOp::Or,
               QStringLiteral("is_public.eq.true,target_user_id.eq.") + (user ? user->id : QString())});
    const QString columns =
        QStringLiteral("id, title, content, is_public, target_user_id, created_at, image_url, link_url");
    Result<RowList> rows =
        co_await loadAllPages(backend, QStringLiteral("news"), columns, std::move(filters));
    if (!rows.ok())
        co_return rows.error();
    RowList kept;
    const QString image = QStringLiteral("image_url");
    for (const RowMap& row : std::as_const(*rows)) {
        // An address made only of spaces counts as no image. The rows that stay keep the order in
        // which they came.
        if (!row.text(image).trimmed().isEmpty())
            kept.append(row);
    }
    co_return kept;
}

} // namespace velto::home
