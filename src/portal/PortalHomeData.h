#pragma once

#include "core/Result.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace velto {
class BackendClient;
}

namespace velto::portal {

// The keys of a linked merchant and of its installment rows, as the home screen reads them.
namespace portalkey {
inline const QString displayName = QStringLiteral("display_name");
inline const QString phone = QStringLiteral("phone");
inline const QString installments = QStringLiteral("installments");
inline const QString paidAmount = QStringLiteral("paid_amount");
} // namespace portalkey

// The signed-in portal customer: the user of the backend's current session (not a preference,
// which only picks the start screen). Nothing without a session.
std::optional<QString> sessionUserId(BackendClient& backend);

// An amount as the portal reads it: a number as it is, a text read as a plain decimal; missing or
// unreadable counts 0.
double amountValue(const QVariant& value);
// The paid sum of an installment as the portal keeps it: exactly two decimals ("1500.50").
QString paidAmountText(double sum);
// An amount on the portal's cards and sheets: whole dinars, "#,##0", then " د.ع".
QString portalAmountText(const QVariant& value);
// The decimal digits of `value` in Arabic-Indic digits (U+0660 to U+0669).
QString toArabicIndicDigits(qint64 value);

// What an installment card shows besides its amounts.
struct PortalInstallmentFacts
{
    QString dueText; // the due date, or "غير محدد"
    QString item;    // the item, or "غير محدد"
    bool late = false;
    qint64 daysLate = 0;
    // Nothing is left to pay (a remaining amount of 0 or less): never late, nothing asked for.
    bool settled = false;
    double askedAmount = 0; // the periodic payment, or 0 once settled
};
// A due date alone is its first moment in local time, so a contract due today is late by 0 days;
// a due text that does not read is never late, and neither is a settled contract.
PortalInstallmentFacts portalInstallmentFacts(const RowMap& installment, const QDateTime& now);
// The card's badge: "متأخر " + the days in Arabic-Indic digits + " يوم", or "نشط".
QString lateBadgeText(const PortalInstallmentFacts& facts);

// Same length and the same ids once both are sorted.
bool sameIdSet(QStringList a, QStringList b);

// The linked merchants from the rows of the four reads: one record per profile row, in the order
// the profiles came, with the installments of the merchant's first active link's customer row and
// each installment's `paid_amount` summed from the payments.
RowList assembleLinkedMerchants(const RowList& links, const RowList& profiles, const RowList& installments,
                                const RowList& payments);

// The signed-in customer's linked merchants over its active links only: one read when there is
// no active link, four otherwise. Without a session an empty list and no read; any failed read
// fails the whole load.
QCoro::Task<Result<RowList>> loadLinkedMerchants(BackendClient& backend);

} // namespace velto::portal
