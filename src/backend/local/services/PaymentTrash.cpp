/*
 * Archives one payment and then deletes it, provided its contract has nothing left to pay.
 * Admission and the coercion of the id and deletion time come first, before a transaction opens.
 * Inside it the payment is read with its contract, judged, copied by one INSERT from a SELECT and
 * removed. An error returned from there undoes the writes already made.
 */
#include "backend/local/services/PaymentTrash.h"

#include "backend/local/services/ProcedureRunner.h"
#include "backend/local/store/Database.h"
#include "core/Clock.h"

namespace velto::local {

using namespace procedure;

namespace {

const QString MovePaymentToTrash = QStringLiteral("move_payment_to_trash");

} // namespace

PaymentTrash::PaymentTrash(Database& db, const Clock& clock, const Schema& schema)
    : m_db(db), m_runner(db), m_clock(clock), m_args(schema)
{}

bool PaymentTrash::handles(const QString& name)
{
    return name == MovePaymentToTrash;
}

Result<QVariant> PaymentTrash::call(const QString& name, const QVariantMap& p, const Caller& caller)
{
    if (auto answer = ProcedureRunner::admit(name, p, caller,
                                             {QStringLiteral("p_payment_id"), QStringLiteral("p_user_id")}))
        return *answer;
    auto paymentId = m_args.coerced("payments", "id", p.value(QStringLiteral("p_payment_id")));
    if (!paymentId)
        return paymentId.error();
    auto deletedAt =
        m_args.coerced("payments_delete", "date_delete", m_clock.now().toString(Qt::ISODateWithMs));
    if (!deletedAt)
        return deletedAt.error();

    return m_runner.transaction([&]() -> Result<QVariantMap> {
        // The contract's own row decides, as stored now: a payment may leave only a paid-off
        // contract, since the bin gives nothing back to the customer.
        auto row = m_db.prepare(QStringLiteral(
            "SELECT p.user_id, i.id, i.remaining_amount FROM payments p "
            "LEFT JOIN installments i ON i.id = p.installment_id AND i.user_id = p.user_id WHERE p.id = ?"));
        if (!row)
            return row.error();
        row->bind(1, *paymentId);
        // A failed read also makes next() false, so the error is checked before the refusal;
        // otherwise it would pass for a missing payment.
        if (!row->next() || idText(row->raw(0)) != caller.uid) {
            if (row->error())
                return *row->error();
            return refusal("payment_not_found");
        }
        const bool contractExists = !row->raw(1).isNull();
        // An amount that yields no number counts as 0 and does not block the move, while a stored
        // 250 is refused below.
        const double remaining =
            number(m_args.decoded("installments", "remaining_amount", row->raw(2))).value_or(0);
        row = Statement();
        if (contractExists && remaining > 0)
            return refusal("remaining_not_zero");
        // The left joins keep the payment when its customer, contract or group is gone. With inner
        // joins the INSERT could copy nothing and the DELETE would still run.
        const QString archive = QStringLiteral(
            "INSERT INTO payments_delete (id, customer_name, item_type, payment_date, amount_paid, notes, "
            "created_at, delegate_id, user_id, group_name, date_delete, type) "
            "SELECT p.id, COALESCE(c.cust_name, ''), COALESCE(i.item_type, ''), p.payment_date, p.amount_paid, "
            "p.notes, p.created_at, p.delegate_id, p.user_id, g.group_name, ?, ? FROM payments p "
            "LEFT JOIN customers c ON c.id = p.customer_id AND c.user_id = p.user_id "
            "LEFT JOIN installments i ON i.id = p.installment_id AND i.user_id = p.user_id "
            "LEFT JOIN groups g ON g.id = p.group_id AND g.user_id = p.user_id WHERE p.id = ?");
        // The copy must precede the DELETE because it selects from the live payment row. Values
        // bind in text order: deletion time, type, payment id.
        if (auto s = m_db.run(archive, {*deletedAt, QStringLiteral("حذف الدفعة"), *paymentId}); !s)
            return s.error();
        if (auto s = m_db.run(QStringLiteral("DELETE FROM payments WHERE id = ? AND user_id = ?"),
                              {*paymentId, caller.uid});
            !s)
            return s.error();
        return success();
    });
}

} // namespace velto::local
