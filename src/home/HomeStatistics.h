#pragma once

#include "core/Result.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QMap>
#include <QString>
#include <QVariant>

namespace velto {

class BackendClient;
class Clock;
class PreferenceStore;

namespace home {

// The figures of the merchant's day, by name (the names below). A missing figure counts as 0
// wherever it is shown; an empty map has no figures at all.
using HomeStatistics = QMap<QString, QVariant>;

namespace figure {
inline const QString newInstallmentsToday = QStringLiteral("newInstallmentsToday");
inline const QString dueToday = QStringLiteral("dueToday");
inline const QString late = QStringLiteral("late");
inline const QString paymentsToday = QStringLiteral("paymentsToday");
inline const QString customerCount = QStringLiteral("customerCount");
inline const QString allInstallments = QStringLiteral("allInstallments");
// Kept beside the others without being shown.
inline const QString linkedCustomers = QStringLiteral("linkedCustomers");
inline const QString delegateCount = QStringLiteral("delegateCount");
} // namespace figure

// A figure of the map as a number; missing or not a number: 0.
double figureValue(const HomeStatistics& figures, const QString& key);

// A row value read as a number: its text, trimmed, as a whole or decimal number; missing or
// anything else: 0.
double readNumber(const QVariant& value);
// The calendar day of a date column: a text of an ISO-8601 date or date-time gives its date;
// missing or unreadable gives an invalid date, which falls on no day.
QDate calendarDay(const QVariant& value);

// The installment figures over the merchant's contracts (`due_date, start_date, remaining_amount`) on
// `today`: only open contracts (remaining above 0) count, one contract may count in several figures. Sets
// allInstallments, newInstallmentsToday, dueToday and late.
void countInstallments(const RowList& contracts, const QDate& today, HomeStatistics& figures);
// The sum of `amount_paid` over `payments`; an unreadable amount adds 0.
double sumPaymentAmounts(const RowList& payments);
// The rows of `customers` that are customer accounts ("حساب عميل" exactly; suppliers do not count).
qint64 countCustomerAccounts(const RowList& customers);

// The six shown figures of the signed-in merchant (`UserID`) on the clock's today, each table read
// whole page by page. An empty map when no `UserID` is stored; a failed request fails the whole
// load. The client, the store and the clock must outlive the task.
QCoro::Task<Result<HomeStatistics>> loadHomeStatistics(BackendClient& backend, const PreferenceStore& prefs,
                                                       const Clock& clock);
// The merchant's active portal links; 0 without a stored `UserID`.
QCoro::Task<Result<qint64>> countActiveCustomerLinks(BackendClient& backend, const PreferenceStore& prefs);
// The merchant's delegates; 0 without a stored `UserID`.
QCoro::Task<Result<qint64>> countDelegates(BackendClient& backend, const PreferenceStore& prefs);
// The news for the user signed in to the backend (public ones and those aimed at that user),
// newest first, keeping only the rows with an image.
QCoro::Task<Result<RowList>> loadNewsRows(BackendClient& backend);

} // namespace home
} // namespace velto
