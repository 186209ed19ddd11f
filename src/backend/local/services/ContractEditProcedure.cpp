/*
 * Applies a merchant's edit to a stored contract and records it in an edit log. The sent changes
 * are first reduced to typed values of the editable columns and the amounts are checked, all
 * before the store is touched. Inside one transaction the stored row is then read, the remaining
 * amount is worked out from it, the log row is inserted and the contract is updated. The same set
 * of changes feeds the log and the update, so the two cannot differ.
 */
#include "backend/local/services/ContractEditProcedure.h"

#include "backend/local/query/QueryEngine.h"
#include "backend/local/services/ProcedureRunner.h"
#include "backend/local/store/Database.h"
#include "core/Clock.h"

#include <algorithm>
#include <cmath>

namespace velto::local {

using namespace procedure;

namespace {

const QString SaveInstallmentEdit = QStringLiteral("save_installment_edit");

// Rounds to six decimals to drop the noise of binary fractions: 0.1 + 0.2 comes out as 0.3. A
// leftover of 0.00000001 becomes 0, which matters because a contract with any remaining amount
// above 0 cannot be deleted into the archive.
double roundMoney(double v)
{
    return std::round(v * 1e6) / 1e6;
}

} // namespace

// The engine must work on the same database as `db`, so that the log and the update belong to the
// transaction that the runner opens.
ContractEditProcedure::ContractEditProcedure(Database& db, QueryEngine& engine, const Clock& clock,
                                             const Schema& schema)
    : m_db(db), m_runner(db), m_engine(engine), m_clock(clock), m_args(schema)
{}

bool ContractEditProcedure::handles(const QString& name)
{
    return name == SaveInstallmentEdit;
}

const QStringList& ContractEditProcedure::editableColumns()
{
    // This is the allow-list for saveEdit: a key outside it fails the whole edit.
    // `remaining_amount` is listed so that a form may send it, but the sent value is replaced by
    // the computed one.
    static const QStringList columns{
        QStringLiteral("item_type"),        QStringLiteral("sponsor_name"),
        QStringLiteral("group_id"),         QStringLiteral("sale_price"),
        QStringLiteral("interest_rate"),    QStringLiteral("total_with_interest"),
        QStringLiteral("monthly_payment"),  QStringLiteral("start_date"),
        QStringLiteral("due_date"),         QStringLiteral("notes"),
        QStringLiteral("remaining_amount"), QStringLiteral("image_base64")};
    return columns;
}

Result<QVariant> ContractEditProcedure::call(const QString& name, const QVariantMap& params,
                                             const Caller& caller)
{
    if (name == SaveInstallmentEdit)
        return saveEdit(params, caller);
    return missingArguments(name, params.keys());
}

Result<QVariant> ContractEditProcedure::saveEdit(const QVariantMap& p, const Caller& caller)
{
    const QStringList required{QStringLiteral("p_installment_id"), QStringLiteral("p_user_id"),
                               QStringLiteral("p_changes")};
    if (auto answer = ProcedureRunner::admit(SaveInstallmentEdit, p, caller, required))
        return *answer;
    auto installmentId = m_args.coerced("installments", "id", p.value(QStringLiteral("p_installment_id")));
    if (!installmentId)
        return installmentId.error();

    // A value that is not a map turns into an empty one, which then fails the amount check below.
    const QVariantMap sent = p.value(QStringLiteral("p_changes")).toMap();
    RowMap changes;
    // Columns that were not sent are skipped and keep their stored value. The test is on the key,
    // so a column sent with an empty value still goes through as a change.
    for (const QString& column : editableColumns()) {
        if (!sent.contains(column))
            continue;
        // Every value in the column's own type: a date that is no calendar day is refused here.
        auto value = m_args.coerced("installments", column.toLatin1().constData(), sent.value(column));
        if (!value)
            return value.error();
        changes.insert(column, *value);
    }
    // An unknown key, such as `user_id`, is refused rather than dropped, so the merchant is not
    // told of a success that left part of the edit out.
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        if (!editableColumns().contains(it.key()))
            return QVariant(refusal("invalid_changes"));
    }
    const std::optional<double> price = number(changes.value(QStringLiteral("sale_price")));
    const std::optional<double> total = number(changes.value(QStringLiteral("total_with_interest")));
    // Both amounts must be sent with every edit, even when they stay the same. With a price of
    // 1000, a total of 1000 is accepted and 999 is refused.
    if (!price || *price <= 0 || !total || *total < *price)
        return QVariant(refusal("invalid_amount"));

    return m_runner.transaction([&]() -> Result<QVariantMap> {
        Query read;
        read.table = QStringLiteral("installments");
        // The read is by id alone and runs as the system caller, so the comparison with
        // `caller.uid` below is what keeps merchants apart.
        read.filters = {Filter{QStringLiteral("id"), FilterOp::Eq, *installmentId}};
        auto stored = m_engine.execute(read, Caller::system());
        if (!stored)
            return stored.error();
        // Another merchant's contract looks exactly like a missing one.
        if (stored->isEmpty() || idText(stored->first().value(QStringLiteral("user_id"))) != caller.uid)
            return refusal("installment_not_found");
        const RowMap before = stored->first();

        // The edit moves what is owed by the change of the total and by nothing else: the row is
        // read inside the write transaction, so a payment taken while the form was open keeps
        // its effect, and so does a payment moved to the bin (it left the remaining amount as
        // it was). An old row without a remaining amount or a total owes the new total less the
        // payments the store holds.
        const std::optional<double> storedRemaining =
            number(before.value(QStringLiteral("remaining_amount")));
        const std::optional<double> storedTotal = number(before.value(QStringLiteral("total_with_interest")));
        double owed = 0;
        // With 600 remaining of a total of 1200, a new total of 1300 leaves 600 + 1300 - 1200 =
        // 700. If a payment had brought the stored remaining down to 400 in the meantime, the
        // result would be 500.
        if (storedRemaining && storedTotal) {
            owed = *storedRemaining + *total - *storedTotal;
        } else {
            // COALESCE turns the NULL sum of a contract without payments into 0. With a new total
            // of 1000 and payments of 300, 700 is owed.
            auto paid = m_db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_paid), 0) FROM payments "
                                                   "WHERE installment_id = ? AND user_id = ?"),
                                    {*installmentId, caller.uid});
            if (!paid)
                return paid.error();
            owed = *total - paid->toDouble();
        }
        // A total lowered below what was already paid gives a negative figure, which is stored as
        // 0: 600 + 500 - 1200 is -100.
        const double remaining = std::max(0.0, roundMoney(owed));
        auto remainingValue = m_args.coerced("installments", "remaining_amount", remaining);
        if (!remainingValue)
            return remainingValue.error();
        // Must come before the log and the update are built, as both take their values from
        // `changes`.
        changes.insert(QStringLiteral("remaining_amount"), *remainingValue);

        Query log;
        log.table = QStringLiteral("installments_edit_log");
        log.kind = QueryKind::Insert;
        // `before_data` holds the whole stored row, but `after_data` holds just the sent columns
        // and the new remaining amount.
        log.rows = {RowMap{{QStringLiteral("installment_id"), *installmentId},
                           {QStringLiteral("user_id"), caller.uid},
                           {QStringLiteral("before_data"), before.toVariantMap()},
                           {QStringLiteral("after_data"), changes.toVariantMap()},
                           {QStringLiteral("edited_at"), m_clock.now().toString(Qt::ISODateWithMs)}}};
        if (auto logged = m_engine.execute(log, Caller::system()); !logged)
            return logged.error();

        Query update;
        update.table = QStringLiteral("installments");
        update.kind = QueryKind::Update;
        update.values = changes;
        // The owner is part of the filter because the system caller is used here too.
        update.filters = {Filter{QStringLiteral("id"), FilterOp::Eq, *installmentId},
                          Filter{QStringLiteral("user_id"), FilterOp::Eq, caller.uid}};
        if (auto updated = m_engine.execute(update, Caller::system()); !updated)
            return updated.error();
        // The computed amount goes back to the caller, since it can differ from the one the form
        // sent.
        return success({{QStringLiteral("remaining_amount"), remaining}});
    });
}

} // namespace velto::local
