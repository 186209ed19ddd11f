/*
 * Records and takes back installment payments, keeping the contract's stored remaining amount in
 * step with its payment rows. call leads to savePayment or restorePayment; both pass
 * ProcedureRunner::admit, convert arguments to their columns' stored form, then check and write
 * inside one transaction. There savePayment goes through ownership, delegate, date, amount, the
 * merchant's rules and recent duplicates before it writes. Business refusals are ordinary answers
 * made by refusal(), while an Error stands for a failed conversion or store operation. What the
 * client says of group and remaining amount is compared and logged, never stored.
 */
#include "backend/local/services/PaymentProcedures.h"

#include "backend/ErrorCodes.h"
#include "backend/local/services/ProcedureRunner.h"
#include "backend/local/store/Database.h"
#include "core/Clock.h"
#include "core/Dates.h"
#include "core/Diagnostics.h"
#include "core/Money.h"

#include <QTimeZone>

#include <cmath>
#include <iterator>
#include <utility>

namespace velto::local {

using namespace procedure;

namespace {

const QString SavePaymentTx = QStringLiteral("save_payment_tx_v2");
const QString SavePaymentDelegate = QStringLiteral("save_payment_delegate");
const QString RestorePaymentTx = QStringLiteral("restore_payment_tx");

// Money is whole dinars with the odd decimal; keep sums free of binary noise.
double roundMoney(double v)
{
    return std::round(v * 1e6) / 1e6;
}

// Slack for comparing an amount with what remains, so that paying off a contract is not refused
// over a binary remainder.
constexpr double MoneyEpsilon = kMoneyTolerance;

// The earliest payment date taken: the first day the receive sheet offers. Nothing this system
// records is older, so an earlier date is a mistyped year, not a late entry.
QDate earliestPaymentDay()
{
    return QDate(2000, 1, 1);
}

// The merchants' calendar day is Iraq's, UTC+3 all year (no daylight saving since 2008), whatever
// zone the machine is set to; the hosted database reads it as Asia/Baghdad.
QDate merchantToday(const Clock& clock)
{
    // The day changes at 21:00 UTC: a payment made at 22:30 UTC on 4 March belongs to 5 March.
    // Taking the UTC date would make the today-only rule refuse it.
    static const QTimeZone iraq(3 * 3600);
    return clock.nowUtc().toTimeZone(iraq).date();
}

// A stored day ("yyyy-MM-dd", or the day of a stored moment); nothing for no value.
std::optional<QDate> dayOf(const QVariant& stored)
{
    if (stored.isNull())
        return std::nullopt;
    // The day is taken as written, without a zone conversion: "2024-05-03T22:15:00.000Z" gives
    // 2024-05-03.
    return storedDay(QStringView(stored.toString()).left(10));
}

} // namespace

PaymentProcedures::PaymentProcedures(Database& db, QueryEngine& engine, const Clock& clock,
                                     const Schema& schema)
    : m_db(db), m_runner(db), m_engine(engine), m_clock(clock), m_args(schema)
{}

// Has to name the same procedures as call, which answers a name it does not know as one with
// missing arguments.
bool PaymentProcedures::handles(const QString& name)
{
    return name == SavePaymentTx || name == SavePaymentDelegate || name == RestorePaymentTx;
}

Result<QVariant> PaymentProcedures::call(const QString& name, const QVariantMap& params, const Caller& caller)
{
    if (name == SavePaymentTx)
        return savePayment(params, caller, false);
    if (name == SavePaymentDelegate)
        return savePayment(params, caller, true);
    if (name == RestorePaymentTx)
        return restorePayment(params, caller);
    return missingArguments(name, params.keys());
}

// Serves both save procedures: `delegate` adds one required argument and the check of the
// delegate's row, and the rest is shared so that the rules cannot drift apart.
Result<QVariant> PaymentProcedures::savePayment(const QVariantMap& p, const Caller& caller, bool delegate)
{
    static const QStringList required{QStringLiteral("p_customer_id"),  QStringLiteral("p_installment_id"),
                                      QStringLiteral("p_payment_date"), QStringLiteral("p_amount_paid"),
                                      QStringLiteral("p_user_id"),      QStringLiteral("p_due_date")};
    static const QStringList requiredOfDelegate = required + QStringList{QStringLiteral("p_delegate_id")};
    if (auto answer = ProcedureRunner::admit(delegate ? SavePaymentDelegate : SavePaymentTx, p, caller,
                                             delegate ? requiredOfDelegate : required))
        return *answer;

    // The stored form is kept beside the number: the duplicate search and the insert bind the
    // former, the arithmetic uses the latter. Zero passes here, since only some merchants forbid
    // it.
    auto amountValue = m_args.coerced("payments", "amount_paid", p.value(QStringLiteral("p_amount_paid")));
    if (!amountValue)
        return amountValue.error();
    const std::optional<double> amount = number(*amountValue);
    if (!amount || *amount < 0)
        return QVariant(refusal("invalid_amount"));
    auto paymentDate = m_args.coerced("payments", "payment_date", p.value(QStringLiteral("p_payment_date")));
    if (!paymentDate)
        return paymentDate.error();
    // Written to the contract together with the new remaining amount, so a payment also moves the
    // due date.
    auto dueDate = m_args.coerced("installments", "due_date", p.value(QStringLiteral("p_due_date")));
    if (!dueDate)
        return dueDate.error();
    auto installmentId = m_args.coerced("installments", "id", p.value(QStringLiteral("p_installment_id")));
    if (!installmentId)
        return installmentId.error();
    // The press (the merchant's or the delegate's), named by its request key: a repeat answers the
    // first call's reply.
    auto key = ProcedureRunner::requestKey(p, m_args);
    if (!key)
        return key.error();
    const std::optional<QString> requestKey = *key;

    // Checks and writes share one transaction, so the remaining amount read below is still the
    // current one when the new one is written.
    return m_runner.transaction(caller.uid, requestKey, [&]() -> Result<QVariantMap> {
        auto row =
            m_db.prepare(QStringLiteral("SELECT user_id, customer_id, group_id, remaining_amount, "
                                        "total_with_interest, start_date FROM installments WHERE id = ?"));
        if (!row)
            return row.error();
        row->bind(1, *installmentId);
        if (!row->next()) {
            if (row->error())
                return *row->error();
            return refusal("installment_not_found");
        }
        // Another merchant's contract looks exactly like a missing one.
        if (idText(row->raw(0)) != caller.uid)
            return refusal("installment_not_found");
        const QVariant customerId = m_args.decoded("installments", "customer_id", row->raw(1));
        const QVariant groupId = m_args.decoded("installments", "group_id", row->raw(2));
        std::optional<double> stored =
            number(m_args.decoded("installments", "remaining_amount", row->raw(3)));
        const std::optional<double> total =
            number(m_args.decoded("installments", "total_with_interest", row->raw(4)));
        const std::optional<QDate> start = dayOf(m_args.decoded("installments", "start_date", row->raw(5)));
        // The columns have to be decoded before this, because the row is gone once the statement
        // is released.
        row = Statement();

        // Both ids go through idText, so the comparison does not depend on how the client typed
        // its value.
        if (idText(customerId) != idText(p.value(QStringLiteral("p_customer_id"))))
            return refusal("customer_mismatch");
        // The screen's copy of the group goes stale once the contract is edited: the payment
        // takes the stored group, as it takes the stored remaining amount, and a difference is
        // only noted.
        const QVariant pGroup = p.value(QStringLiteral("p_group_id"));
        // When the stored group is blank, any group sent is a difference; two blanks are not.
        if (isBlank(groupId) ? !isBlank(pGroup) : idText(groupId) != idText(pGroup)) {
            diag::log(
                QStringLiteral(
                    "⚠️ المجموعة المرسلة لا تطابق المخزنة، اعتمدت المخزنة: %1 بدل %2")
                    .arg(isBlank(groupId) ? QStringLiteral("null") : idText(groupId),
                         isBlank(pGroup) ? QStringLiteral("null") : idText(pGroup)));
        }

        // Stays null for the merchant's own payment, which leaves delegate_id empty in the row.
        QVariant delegateId;
        if (delegate) {
            auto delegateKey = m_args.coerced("delegates", "id", p.value(QStringLiteral("p_delegate_id")));
            if (!delegateKey)
                return delegateKey.error();
            auto d = m_db.prepare(QStringLiteral("SELECT user_id, isactive FROM delegates WHERE id = ?"));
            if (!d)
                return d.error();
            d->bind(1, *delegateKey);
            const bool found = d->next();
            if (d->error())
                return *d->error();
            // `found` comes first so that no column is read without a row. A delegate who is
            // unknown, inactive or another merchant's gets one and the same refusal.
            const bool active = found && idText(d->raw(0)) == caller.uid &&
                                m_args.decoded("delegates", "isactive", d->raw(1)).toBool();
            if (!active)
                return refusal("delegate_inactive");
            delegateId = *delegateKey;
        }

        // A payment dated before its contract began, or years before any contract of this system
        // (a mistyped year), would sit outside every report and statement. A payment without a date is
        // taken as before.
        const std::optional<QDate> day = dayOf(*paymentDate);
        // A contract that starts on 2024-03-10 takes a payment of that day and refuses one of
        // 2024-03-09. Without a start date only the fixed earliest day applies. A date that is
        // given but cannot be read as a day is refused too.
        if (!paymentDate->isNull() &&
            (!day || !day->isValid() || *day < earliestPaymentDay() || (start && *day < *start)))
            return refusal("payment_date_out_of_range");

        // Old rows may have no remaining amount; then it is what the payments leave of the price.
        if (!stored) {
            // COALESCE turns the sum of no rows into 0. A price of 1200 with payments of 200 and
            // 300 leaves 700.
            auto paid = m_db.scalar(
                QStringLiteral("SELECT COALESCE(SUM(amount_paid), 0) FROM payments WHERE installment_id = ? "
                               "AND user_id = ?"),
                {*installmentId, caller.uid});
            if (!paid)
                return paid.error();
            // With no price either, nothing is taken to remain, so an amount above the tolerance
            // is refused just below.
            stored = total ? std::optional<double>(*total - paid->toDouble()) : std::optional<double>(0.0);
        }
        // Compared with the stored amount, not the client's, so a screen that is out of date
        // cannot overpay a contract.
        if (*amount > *stored + MoneyEpsilon)
            return refusal("amount_exceeds_remaining");

        // Read inside the transaction, so a changed setting holds from the next payment on.
        auto rules = rulesOf(caller.uid);
        if (!rules)
            return rules.error();
        // An empty optional is unequal to any day, so under this rule a payment without a date is
        // refused, although the range check above lets it through.
        if (rules->todayOnly && day != merchantToday(m_clock))
            return refusal("payment_date_not_today");
        // Payments by the merchant and by delegates count alike, whatever their amount.
        if (rules->oneADay && !paymentDate->isNull()) {
            auto sameDay =
                m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM payments WHERE installment_id = ? "
                                           "AND user_id = ? AND payment_date = ?"),
                            {*installmentId, caller.uid, *paymentDate});
            if (!sameDay)
                return sameDay.error();
            if (sameDay->toLongLong() > 0)
                return refusal("one_payment_per_day");
        }
        // Negative amounts were refused at the start, so this catches exactly zero.
        if (rules->noZero && *amount <= 0)
            return refusal("zero_amount");

        const QDateTime now = m_clock.nowUtc();
        // Only the merchant's own payments count, also in a file that holds rows from before
        // references were kept within one merchant.
        auto recent =
            m_db.prepare(QStringLiteral("SELECT created_at FROM payments WHERE installment_id = ? "
                                        "AND user_id = ? AND payment_date = ? AND amount_paid = ?"));
        if (!recent)
            return recent.error();
        // Finds a second press that came with a request key of its own or none: same contract,
        // date and amount. An undated payment matches nothing here, because `=` with NULL is never
        // true in SQL.
        recent->bindAll({*installmentId, caller.uid, *paymentDate, *amountValue});
        while (recent->next()) {
            QDateTime at = QDateTime::fromString(recent->text(0), Qt::ISODateWithMs);
            // A creation time that cannot be read gives no age, so the row is passed over and does
            // not block the payment.
            if (!at.isValid())
                continue;
            const qint64 age = at.msecsTo(now);
            // A row dated ahead of the clock has a negative age and is no duplicate, so setting
            // the clock back does not block payments. An age of exactly DuplicateWindowMs is
            // outside the window.
            if (age >= 0 && age < DuplicateWindowMs)
                return refusal("duplicate");
        }
        if (recent->error())
            return *recent->error();
        recent = Statement();

        // 1000 remaining less a payment of 250.5 gives 749.5, the figure that is both stored and
        // sent back.
        const double remaining = roundMoney(*stored - *amount);
        // The client's own figure is optional and only compared. Against 749.5, a claim of 749.504
        // passes in silence and one of 749.51 is logged.
        if (const auto claimed = number(p.value(QStringLiteral("p_remaining_amount")));
            claimed && std::abs(*claimed - remaining) > 0.005) {
            diag::log(
                QStringLiteral(
                    "⚠️ المبلغ المتبقي المرسل لا يطابق المخزن، اعتمد المخزن: %1 بدل "
                    "%2")
                    .arg(remaining, 0, 'f', 2)
                    .arg(*claimed, 0, 'f', 2));
        }

        // The payment row as the query engine would store it (every value coerced for its
        // column, the id from the column's default), written by one statement of the procedure's
        // own: no savepoint, no statement text built per call, no second read for the id. The
        // amount and the date are in their stored form already; these five come to it here.
        const std::pair<const char*, QVariant> given[] = {
            {"customer_id", customerId},
            {"group_id", isBlank(groupId) ? QVariant() : groupId},
            {"notes", p.value(QStringLiteral("p_notes")).toString()},
            {"user_id", caller.uid},
            {"created_at", now},
        };
        // Keeps the order of `given`, and the insert picks its values by index, so a new entry
        // belongs at the end or the indexes below must change.
        QVariant asStored[std::size(given)];
        for (std::size_t i = 0; i < std::size(given); ++i) {
            auto value = m_args.coerced("payments", given[i].first, given[i].second);
            if (!value)
                return value.error();
            asStored[i] = *value;
        }
        auto insert = m_db.prepare(QStringLiteral(
            "INSERT INTO payments (installment_id, customer_id, group_id, delegate_id, amount_paid, "
            "payment_date, notes, user_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"));
        if (!insert)
            return insert.error();
        // The order is that of the column list, not of `given`: the delegate sits between the
        // group and the amount.
        insert->bindAll({*installmentId, asStored[0], asStored[1], delegateId, *amountValue, *paymentDate,
                         asStored[2], asStored[3], asStored[4]});
        QVariant paymentId;
        // Stepped to its end and not just once, so the insert has finished and an error on a later
        // step is noticed.
        while (insert->next())
            paymentId = m_args.decoded("payments", "id", insert->raw(0));
        if (insert->error())
            return *insert->error();
        insert = Statement();

        // Goes through the column's conversion like the payment's values, so the next call decodes
        // the same amount it is given here.
        auto remainingValue = m_args.coerced("installments", "remaining_amount", remaining);
        if (!remainingValue)
            return remainingValue.error();
        // No owner condition is needed, since this transaction has already matched the contract to
        // the caller.
        if (auto s = m_db.run(
                QStringLiteral("UPDATE installments SET remaining_amount = ?, due_date = ? WHERE id = ?"),
                {*remainingValue, *dueDate, *installmentId});
            !s)
            return s.error();
        // Returns the amount as computed from the store, so the client can replace its own figure
        // with it.
        return success(
            {{QStringLiteral("payment_id"), paymentId}, {QStringLiteral("remaining_amount"), remaining}});
    });
}

// Reads the merchant's payment rules. A merchant without a settings row keeps the defaults of
// Rules.
Result<PaymentProcedures::Rules> PaymentProcedures::rulesOf(const QString& uid)
{
    auto row =
        m_db.prepare(QStringLiteral("SELECT no_past_due_date, limit_one_payment_per_day, no_zero_amount "
                                    "FROM user_settings WHERE user_id = ?"));
    if (!row)
        return row.error();
    row->bind(1, uid);
    Rules rules;
    if (row->next()) {
        // The index is the column's place in the SELECT and must follow it when a column is added.
        // A value that does not decode to a boolean, NULL among them, leaves its rule off.
        const auto on = [&](const char* column, int index) {
            const QVariant value = m_args.decoded("user_settings", column, row->raw(index));
            return value.typeId() == QMetaType::Bool && value.toBool();
        };
        // As savePayment applies it, this setting refuses later days as well as past ones: only
        // the merchant's current day passes.
        rules.todayOnly = on("no_past_due_date", 0);
        rules.oneADay = on("limit_one_payment_per_day", 1);
        rules.noZero = on("no_zero_amount", 2);
    }
    if (row->error())
        return *row->error();
    return rules;
}

// Takes a payment back: deletes its row and returns its amount to the contract.
Result<QVariant> PaymentProcedures::restorePayment(const QVariantMap& p, const Caller& caller)
{
    if (auto answer = ProcedureRunner::admit(RestorePaymentTx, p, caller,
                                             {QStringLiteral("p_payment_id"), QStringLiteral("p_user_id")}))
        return *answer;
    auto paymentId = m_args.coerced("payments", "id", p.value(QStringLiteral("p_payment_id")));
    if (!paymentId)
        return paymentId.error();

    // Runs without a request key. A repeat finds the row gone and answers payment_not_found, so
    // the amount cannot be given back twice.
    return m_runner.transaction([&]() -> Result<QVariantMap> {
        auto row = m_db.prepare(
            QStringLiteral("SELECT user_id, installment_id, amount_paid FROM payments WHERE id = ?"));
        if (!row)
            return row.error();
        row->bind(1, *paymentId);
        // A missing payment and another merchant's get the same refusal. The short circuit keeps
        // the owner from being read when there is no row.
        if (!row->next() || idText(row->raw(0)) != caller.uid) {
            if (row->error())
                return *row->error();
            return refusal("payment_not_found");
        }
        // Kept in its raw form because it is only bound again to find the contract. It and the
        // amount must be read before the delete, as the row is their only source.
        const QVariant installmentId = row->raw(1);
        const double amount = number(m_args.decoded("payments", "amount_paid", row->raw(2))).value_or(0);
        row = Statement();
        if (auto s = m_db.run(QStringLiteral("DELETE FROM payments WHERE id = ?"), {*paymentId}); !s)
            return s.error();
        auto contract = m_db.prepare(
            QStringLiteral("SELECT remaining_amount FROM installments WHERE id = ? AND user_id = ?"));
        if (!contract)
            return contract.error();
        contract->bindAll({installmentId, caller.uid});
        // When the contract no longer exists the payment is still deleted, and there is no amount
        // to put back.
        if (contract->next()) {
            const double current =
                number(m_args.decoded("installments", "remaining_amount", contract->raw(0))).value_or(0);
            contract = Statement();
            // Undoes the subtraction of savePayment: 749.5 plus the 250.5 paid is 1000 again.
            // Rounding here too keeps repeated saving and restoring from gathering binary noise.
            auto value = m_args.coerced("installments", "remaining_amount", roundMoney(current + amount));
            if (!value)
                return value.error();
            if (auto s =
                    m_db.run(QStringLiteral(
                                 "UPDATE installments SET remaining_amount = ? WHERE id = ? AND user_id = ?"),
                             {*value, installmentId, caller.uid});
                !s)
                return s.error();
        } else if (contract->error()) {
            return *contract->error();
        }
        return success();
    });
}

} // namespace velto::local
