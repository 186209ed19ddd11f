/*
 * Fetches the payments of one contract and derives orders, totals and receipt texts from them. The
 * request asks for no order, so rows must pass through newestRecordedFirst() before
 * lastPaymentOf(), which looks only at the first one. Amounts are read through storedAmount(), so
 * sums and texts treat odd values alike.
 */
#include "installments/account/ContractPayments.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "core/Money.h"

#include <QDateTime>

#include <algorithm>

namespace velto::installments {

namespace {

// Tries the ISO form with milliseconds, then the one without. The fixed 1900 fallback gives
// unreadable rows a valid time to compare, which puts them at the end of a newest-first list.
QDateTime recordedAt(const RowMap& payment)
{
    static const QDateTime oldest(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
    const QString text = payment.text(QStringLiteral("created_at"));
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    return at.isValid() ? at : oldest;
}

QDate paymentDay(const RowMap& payment)
{
    // Ten characters are the length of an ISO day, so "2024-03-05T14:20:00" is cut to
    // "2024-03-05". Text that does not parse gives an invalid QDate, which compares below every
    // valid one.
    const QString text = payment.text(QStringLiteral("payment_date")).left(10);
    return QDate::fromString(text, Qt::ISODate);
}

} // namespace

// The ids are taken by value so that the coroutine owns them across its wait; `context` is a
// reference and must outlive the request.
QCoro::Task<Result<RowList>> loadContractPaymentRows(AppContext& context, QString userId, QString contractId)
{
    QueryBuilder request = context.backend.from(QStringLiteral("payments"));
    request.select(QStringLiteral("*"))
        .eq(QStringLiteral("installment_id"), contractId)
        .eq(QStringLiteral("user_id"), userId);
    co_return co_await request.execute();
}

RowList newestRecordedFirst(RowList payments)
{
    // The list is the function's own copy, so the caller's order is untouched. The stable sort
    // keeps rows with equal times in the order received.
    std::stable_sort(payments.begin(), payments.end(),
                     [](const RowMap& a, const RowMap& b) { return recordedAt(a) > recordedAt(b); });
    return payments;
}

RowList byPaymentDate(RowList payments)
{
    std::stable_sort(payments.begin(), payments.end(),
                     [](const RowMap& a, const RowMap& b) { return paymentDay(a) < paymentDay(b); });
    return payments;
}

LastPayment lastPaymentOf(const RowList& newestFirst)
{
    LastPayment last;
    if (newestFirst.isEmpty())
        return last;
    const RowMap& row = newestFirst.first();
    // Plain digits without separators: 1500 becomes "1500.00".
    last.amount = QString::number(storedAmount(row.value(QStringLiteral("amount_paid"))), 'f', 2);
    // An empty date leaves the struct's default text in place.
    if (const QString date = row.text(QStringLiteral("payment_date")); !date.isEmpty())
        last.date = date;
    const QVariant note = row.value(QStringLiteral("notes"));
    // An empty note says as little as a missing one.
    last.note = note.isNull() || note.toString().isEmpty() ? QStringLiteral("بدون ملاحظات") : note.toString();
    return last;
}

double paidTotal(const RowList& payments)
{
    double sum = 0;
    for (const RowMap& p : payments)
        sum += storedAmount(p.value(QStringLiteral("amount_paid")));
    return sum;
}

QString contractAmountText(double amount)
{
    return formatNumber(amount, QStringLiteral("#,##0.##"));
}

double storedAmount(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    bool ok = false;
    const double direct = value.toDouble(&ok);
    // Numeric variants end here. Text goes on to the reading below, where commas are removed:
    // "1,250.50" gives 1250.5 and "abc" gives 0.
    if (ok && value.typeId() != QMetaType::QString)
        return direct;
    const double read = value.toString().remove(QLatin1Char(',')).trimmed().toDouble(&ok);
    return ok ? read : 0;
}

} // namespace velto::installments
