/*
 * Moves a contract and its payments out of the live tables into archive tables. The entry point
 * checks the arguments first and then does the rest in one transaction: it reads the contract with
 * its customer and group names, refuses or goes on, archives and deletes the payments, then does
 * the same with the contract. Reads and deletes go straight to the database, while archive rows
 * are inserted through the query engine. Both refusals inside the transaction come before its
 * first write.
 */
#include "backend/local/services/ArchiveProcedures.h"

#include "backend/local/query/QueryEngine.h"
#include "backend/local/services/ProcedureRunner.h"
#include "backend/local/store/Database.h"
#include "core/Clock.h"

namespace velto::local {

using namespace procedure;

namespace {

const QString DeleteInstallmentWithArchive = QStringLiteral("delete_installment_with_archive");

// The contract's columns the archive keeps as they are stored.
const QStringList ContractCopied{
    QStringLiteral("sponsor_name"),    QStringLiteral("item_type"),
    QStringLiteral("notes"),           QStringLiteral("sale_price"),
    QStringLiteral("interest_rate"),   QStringLiteral("total_with_interest"),
    QStringLiteral("monthly_payment"), QStringLiteral("remaining_amount"),
    QStringLiteral("start_date"),      QStringLiteral("due_date"),
    QStringLiteral("created_at"),      QStringLiteral("image_base64"),
};

// The payment's columns the archive keeps as they are stored.
const QStringList PaymentCopied{
    QStringLiteral("id"),    QStringLiteral("payment_date"), QStringLiteral("amount_paid"),
    QStringLiteral("notes"), QStringLiteral("created_at"),   QStringLiteral("delegate_id"),
};

// `columns` of `table` from a statement whose first columns are those, in the client's types.
RowMap storedRow(const ProcedureArguments& args, const Statement& row, const char* table,
                 const QStringList& columns, int first = 0)
{
    // Values are taken by position, so the SELECT must list its columns in exactly the order of
    // `columns`, starting at `first`. A column added to one of the lists above reaches both the
    // SELECT and this loop, because the statements are joined from the same lists.
    RowMap out;
    for (int i = 0; i < columns.size(); ++i) {
        const QByteArray column = columns.at(i).toLatin1();
        out.insert(columns.at(i), args.decoded(table, column.constData(), row.raw(first + i)));
    }
    return out;
}

void addAll(RowMap& into, const RowMap& from)
{
    for (int i = 0; i < from.size(); ++i)
        into.insert(from.keyAt(i), from.valueAt(i));
}

} // namespace

// The database, the engine and the clock are held by reference and must outlive this object. The
// engine has to work on the same database as `db`, since its inserts and the deletes run through
// `m_db` must fall into one transaction.
ArchiveProcedures::ArchiveProcedures(Database& db, QueryEngine& engine, const Clock& clock,
                                     const Schema& schema)
    : m_db(db), m_runner(db), m_engine(engine), m_clock(clock), m_args(schema)
{}

bool ArchiveProcedures::handles(const QString& name)
{
    return name == DeleteInstallmentWithArchive;
}

// A name that handles() does not accept falls through to the missing-arguments answer, so a new
// procedure needs a branch here as well as there.
Result<QVariant> ArchiveProcedures::call(const QString& name, const QVariantMap& params, const Caller& caller)
{
    if (name == DeleteInstallmentWithArchive)
        return deleteInstallment(params, caller);
    return missingArguments(name, params.keys());
}

// Local time without a zone, to the millisecond, taken for each archive row as it is built.
QString ArchiveProcedures::deletedAt() const
{
    return m_clock.now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Status ArchiveProcedures::insertArchive(const QString& table, RowList rows)
{
    // A contract without payments gives an empty list, which counts as success and writes nothing.
    if (rows.isEmpty())
        return {};
    Query insert;
    insert.table = table;
    insert.kind = QueryKind::Insert;
    insert.rows = std::move(rows);
    // The insert runs as the system caller, not as the merchant, so ownership must be settled
    // before the rows get here.
    auto written = m_engine.execute(insert, Caller::system());
    if (!written)
        return written.error();
    return {};
}

// Must run inside the caller's transaction. Only payments that carry both the contract's id and
// the caller's uid are copied and deleted. `archived` is set before the writes, so it means
// something only when the returned status is a success.
Status ArchiveProcedures::archivePayments(const QVariant& installmentId, const Caller& caller,
                                          const RowMap& names, int& archived)
{
    auto payments =
        m_db.prepare(QStringLiteral("SELECT %1 FROM payments WHERE installment_id = ? AND user_id = ?")
                         .arg(PaymentCopied.join(QStringLiteral(", "))));
    if (!payments)
        return payments.error();
    payments->bindAll({installmentId, caller.uid});
    RowList copies;
    while (payments->next()) {
        RowMap copy = storedRow(m_args, *payments, "payments", PaymentCopied);
        addAll(copy, names);
        copy.insert(QStringLiteral("user_id"), caller.uid);
        copy.insert(QStringLiteral("date_delete"), deletedAt());
        // The text says that the whole installment was deleted, which tells why the payment is in
        // the archive.
        copy.insert(QStringLiteral("type"), QStringLiteral("حذف القسط بالكامل"));
        copies.append(std::move(copy));
    }
    // The loop ends both at the last row and on a read error. Without this check a half-read list
    // would be archived, and the DELETE below would also take the payments that were never copied.
    if (payments->error())
        return *payments->error();
    // The SELECT is let go before the table it read is written to.
    payments = Statement();
    // Counted before the list is moved into insertArchive, as its size cannot be relied on
    // afterwards.
    archived = int(copies.size());
    // Every payment is in the archive before any is deleted; the delete takes exactly the rows
    // just copied, as nothing else writes while this transaction holds the store.
    if (auto st = insertArchive(QStringLiteral("payments_delete"), std::move(copies)); !st)
        return st;
    return m_db.run(QStringLiteral("DELETE FROM payments WHERE installment_id = ? AND user_id = ?"),
                    {installmentId, caller.uid});
}

Result<QVariant> ArchiveProcedures::deleteInstallment(const QVariantMap& p, const Caller& caller)
{
    // A value from admit is a finished answer and goes back as it is; an empty one lets the call
    // go on. `p_user_id` has to be sent, but the statements below use `caller.uid`.
    if (auto answer =
            ProcedureRunner::admit(DeleteInstallmentWithArchive, p, caller,
                                   {QStringLiteral("p_installment_id"), QStringLiteral("p_user_id")}))
        return *answer;
    // The id is brought to the column's own type before the transaction starts, so a malformed one
    // fails without touching the store.
    auto installmentId = m_args.coerced("installments", "id", p.value(QStringLiteral("p_installment_id")));
    if (!installmentId)
        return installmentId.error();

    // A refusal is returned as an ordinary result map, while a failed step is returned as an
    // error. In the SELECT, the alias before the placeholder serves the first column and the join
    // text supplies it for the others, giving "i.sponsor_name, i.item_type" and so on. The LEFT
    // JOINs keep a contract whose customer or group is gone; its name is then NULL.
    return m_runner.transaction([&]() -> Result<QVariantMap> {
        // The names come from the merchant's own customer and group only.
        auto contract = m_db.prepare(
            QStringLiteral("SELECT i.%1, i.user_id, c.cust_name, g.group_name FROM installments i "
                           "LEFT JOIN customers c ON c.id = i.customer_id AND c.user_id = i.user_id "
                           "LEFT JOIN groups g ON g.id = i.group_id AND g.user_id = i.user_id "
                           "WHERE i.id = ?")
                .arg(ContractCopied.join(QStringLiteral(", i."))));
        if (!contract)
            return contract.error();
        contract->bind(1, *installmentId);
        const bool found = contract->next();
        if (contract->error())
            return *contract->error();
        // Another merchant's contract looks exactly like a missing one.
        const int owner = int(ContractCopied.size());
        // The twelve copied columns take positions 0 to 11, so the owner is at 12, the customer
        // name at 13 and the group name at 14. `found` is tested first because without a row there
        // is nothing to read.
        if (!found || idText(contract->raw(owner)) != caller.uid)
            return refusal("installment_not_found");
        RowMap archive = storedRow(m_args, *contract, "installments", ContractCopied);
        // What each payment's archive row carries of its contract.
        RowMap names{
            {QStringLiteral("customer_name"),
             m_args.decoded("customers", "cust_name", contract->raw(owner + 1))},
            {QStringLiteral("group_name"), m_args.decoded("groups", "group_name", contract->raw(owner + 2))},
            {QStringLiteral("item_type"), archive.value(QStringLiteral("item_type"))}};
        // Everything needed from the row is in `archive` and `names` by now; the statement must
        // not be read after this.
        contract = Statement();

        // Only a finished contract is deleted; a remaining amount that is missing or no number
        // counts as nothing left.
        const std::optional<double> remaining = number(archive.value(QStringLiteral("remaining_amount")));
        // A stored 250 is refused, while 0 or a negative amount lets the deletion go on.
        if (remaining && *remaining > 0)
            return refusal("remaining_not_zero");

        int archived = 0;
        if (auto s = archivePayments(*installmentId, caller, names, archived); !s)
            return s.error();

        // `item_type` is in both maps with the same value, so this adds just the customer and
        // group names.
        addAll(archive, names);
        // The archive row keeps the contract's own id. Neither the id nor the owner is among the
        // copied columns, so both are set here.
        archive.insert(QStringLiteral("id"), *installmentId);
        archive.insert(QStringLiteral("user_id"), caller.uid);
        archive.insert(QStringLiteral("date_delete"), deletedAt());
        if (auto s = insertArchive(QStringLiteral("installments_delete"), {archive}); !s)
            return s.error();
        if (auto s = m_db.run(QStringLiteral("DELETE FROM installments WHERE id = ? AND user_id = ?"),
                              {*installmentId, caller.uid});
            !s)
            return s.error();
        return success({{QStringLiteral("archived_payments"), archived}});
    });
}

} // namespace velto::local
