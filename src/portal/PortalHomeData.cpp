/*
 * Loads the merchants linked to the signed-in customer and turns their raw rows into the values
 * the portal shows. loadLinkedMerchants() reads links, profiles, installments and payments one
 * after another, since the ids in the links filter the later reads, then passes the rows to
 * assembleLinkedMerchants(), which joins them in memory. The result is a nested list of merchants
 * with their installments, where the paid sum is a text. portalInstallmentFacts() later derives
 * lateness and the amount asked for from one such installment and a given moment. Amounts go
 * through amountValue(), so numbers and texts are read by the same rule.
 */
#include "portal/PortalHomeData.h"

#include "backend/BackendClient.h"
#include "common/Paging.h"
#include "core/Money.h"
#include "core/NumberText.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace velto::portal {

namespace {

const QString kUserId = QStringLiteral("user_id");
const QString kCustomerTableId = QStringLiteral("customer_table_id");
const QString kCustomerId = QStringLiteral("customer_id");
const QString kId = QStringLiteral("id");
const QString kUnknown = QStringLiteral("غير محدد");

// A due text as a moment: a date alone is midnight local time, else a date and time.
std::optional<QDateTime> dueMoment(const QString& text)
{
    // The ISO date parser also accepts a text that continues after the date, so the length test is
    // what keeps a due time from being dropped.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid() && text.size() == 10)
        return day.startOfDay();
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(text, Qt::ISODate);
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

// Keeps the order of first appearance, so "7", "7", "", "9" becomes "7", "9". Several links can
// name the same merchant or customer row, and an id needs to stand in a filter only once.
QVariantList distinctTexts(const QStringList& ids)
{
    QVariantList values;
    QSet<QString> seen;
    for (const QString& id : ids)
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            values.append(id);
        }
    return values;
}

} // namespace

std::optional<QString> sessionUserId(BackendClient& backend)
{
    // A session whose user id is empty counts as no session, so no read is ever filtered by an
    // empty id.
    const std::optional<AuthSession> session = backend.auth().currentSession();
    if (!session || session->user.id.isEmpty())
        return std::nullopt;
    return session->user.id;
}

double amountValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // A single NaN would turn a whole paid sum into NaN, and as a remaining amount it would
        // never compare as 0 or less, so non-finite numbers count as 0.
        return std::isfinite(number) ? number : 0;
    }
    default:
        break;
    }
    return numbertext::plainDecimalValue(value.toString().trimmed()).value_or(0);
}

QString paidAmountText(double sum)
{
    // Fixed notation never switches to an exponent, whatever the size of the sum, and
    // amountValue() reads the text back when a card is built.
    return QString::number(sum, 'f', 2);
}

QString portalAmountText(const QVariant& value)
{
    return formatNumber(amountValue(value), QStringLiteral("#,##0")) + QStringLiteral(" د.ع");
}

QString toArabicIndicDigits(qint64 value)
{
    QString text = QString::number(value);
    // Only the digits are replaced, so a minus sign stays: 305 becomes "٣٠٥" and -12 becomes
    // "-١٢".
    for (QChar& c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0x0660 + (c.unicode() - '0'));
    return text;
}

PortalInstallmentFacts portalInstallmentFacts(const RowMap& installment, const QDateTime& now)
{
    PortalInstallmentFacts facts;
    const QString due = installment.text(QStringLiteral("due_date"));
    const QString item = installment.text(QStringLiteral("item_type"));
    facts.dueText = due.isEmpty() ? kUnknown : due;
    facts.item = item.isEmpty() ? kUnknown : item;
    // A remaining amount the row does not hold (old rows) says nothing of being paid off.
    const QVariant remaining = installment.value(QStringLiteral("remaining_amount"));
    // Without the two presence tests a missing amount would be read as 0 and the contract would
    // pass for settled.
    facts.settled = remaining.isValid() && !remaining.isNull() && amountValue(remaining) <= 0;
    facts.askedAmount = facts.settled ? 0 : amountValue(installment.value(QStringLiteral("monthly_payment")));
    const std::optional<QDateTime> moment = due.isEmpty() ? std::nullopt : dueMoment(due.trimmed());
    if (!facts.settled && moment && *moment < now) {
        facts.late = true;
        constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;
        // Only full periods of 24 hours count, the fraction being dropped: due on 1 March at 00:00
        // and seen on 4 March at 18:00 is 3.75 days, so 3. The upper limit keeps a due date in a
        // far-off year from filling the badge with digits.
        facts.daysLate = std::clamp<qint64>(moment->msecsTo(now) / dayMs, 0, 1000000);
    }
    return facts;
}

QString lateBadgeText(const PortalInstallmentFacts& facts)
{
    // A settled contract is never late and so gets "نشط" too. One due today reads "متأخر ٠ يوم".
    if (!facts.late)
        return QStringLiteral("نشط");
    return QStringLiteral("متأخر ") + toArabicIndicDigits(facts.daysLate) + QStringLiteral(" يوم");
}

bool sameIdSet(QStringList a, QStringList b)
{
    // Both lists are copies, so sorting leaves the caller's order alone. Repeats count: "1", "1",
    // "2" differs from "1", "2", "2".
    if (a.size() != b.size())
        return false;
    a.sort();
    b.sort();
    return a == b;
}

RowList assembleLinkedMerchants(const RowList& links, const RowList& profiles, const RowList& installments,
                                const RowList& payments)
{
    // Each installment's payments summed once, rather than every installment against every payment.
    QHash<QString, double> paid;
    // A first payment starts its entry at 0, so payments of 1000 and "500.5" for one installment
    // add up to 1500.5, kept later as "1500.50".
    for (const RowMap& payment : payments)
        paid[payment.text(QStringLiteral("installment_id"))] +=
            amountValue(payment.value(QStringLiteral("amount_paid")));

    RowList merchants;
    for (const RowMap& profile : profiles) {
        const QString merchantId = profile.text(kId);
        QString customerRow;
        // Only the first link of a merchant decides the customer row; installments of a second one
        // are not shown under this merchant.
        for (const RowMap& link : links)
            if (link.text(kUserId) == merchantId) {
                customerRow = link.text(kCustomerTableId);
                break;
            }
        RowList rows;
        for (const RowMap& installment : installments) {
            // The empty test matters when no link names a customer row: an installment without a
            // customer id would otherwise match it. The merchant itself is still listed, with no
            // installments.
            if (customerRow.isEmpty() || installment.text(kCustomerId) != customerRow)
                continue;
            RowMap row;
            for (const QString& key :
                 {kId, kCustomerId, QStringLiteral("due_date"), QStringLiteral("remaining_amount"),
                  QStringLiteral("item_type"), QStringLiteral("monthly_payment")})
                row.insert(key, installment.value(key));
            row.insert(portalkey::paidAmount, paidAmountText(paid.value(installment.text(kId), 0.0)));
            rows.append(row);
        }
        RowMap merchant;
        merchant.insert(portalkey::displayName, profile.value(portalkey::displayName));
        // The key is left out when there is no number, so a reader can test for its presence
        // alone.
        if (profile.contains(portalkey::phone) && !profile.value(portalkey::phone).isNull())
            merchant.insert(portalkey::phone, profile.value(portalkey::phone));
        merchant.insert(portalkey::installments, QVariant::fromValue(rows));
        merchants.append(merchant);
    }
    return merchants;
}

QCoro::Task<Result<RowList>> loadLinkedMerchants(BackendClient& backend)
{
    const std::optional<QString> userId = sessionUserId(backend);
    if (!userId)
        co_return RowList{};
    auto links = co_await backend.from(QStringLiteral("customer_links"))
                     .select(QStringLiteral("user_id, customer_table_id"))
                     .eq(QStringLiteral("customer_profile_id"), *userId)
                     .eq(QStringLiteral("is_active"), true)
                     .execute();
    if (!links)
        co_return links.error();
    if (links->isEmpty())
        co_return RowList{};
    QStringList merchantIds, customerRows;
    for (const RowMap& link : *links) {
        merchantIds.append(link.text(kUserId));
        customerRows.append(link.text(kCustomerTableId));
    }
    // An `in` filter built from the links limits the profiles to linked merchants. No order is
    // requested, so merchants appear in the order the backend returns them.
    const QVariantList merchants = distinctTexts(merchantIds);
    const QVariantList rows = distinctTexts(customerRows);
    auto profiles = co_await backend.from(QStringLiteral("users_full_profile"))
                        .select(QStringLiteral("id, display_name, phone"))
                        .in(kId, merchants)
                        .execute();
    if (!profiles)
        co_return profiles.error();
    // A customer's contracts and payments over the years can pass a hosted backend's row cap.
    QList<Filter> byCustomerRow{Filter{kCustomerId, FilterOp::In, rows}};
    auto installments = co_await loadAllPages(
        backend, QStringLiteral("installments"),
        QStringLiteral("id, customer_id, due_date, remaining_amount, item_type,monthly_payment"),
        byCustomerRow);
    if (!installments)
        co_return installments.error();
    // Payments are filtered by customer row, not by installment, so the same filter serves both
    // reads and the join by installment id happens in memory.
    auto payments =
        co_await loadAllPages(backend, QStringLiteral("payments"),
                              QStringLiteral("installment_id, amount_paid, customer_id"), byCustomerRow);
    if (!payments)
        co_return payments.error();
    co_return assembleLinkedMerchants(*links, *profiles, *installments, *payments);
}

} // namespace velto::portal
