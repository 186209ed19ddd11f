/*
 * Answers three account procedures by name: two find the sign-in email for a phone number, and one
 * deletes the caller's account with its data. handles tells whether a name belongs here, and call
 * passes it to the method that does the work. Both lookups share one query and differ only in the
 * profile table. Deletion finds the tables to clear from the schema, orders them with
 * childrenFirst, and then clears them, records the deletion and removes the sign-in row in one
 * transaction.
 */
#include "backend/local/services/AccountProcedures.h"

#include "backend/local/services/ProcedureRunner.h"
#include "backend/local/store/Database.h"
#include "backend/local/store/Schema.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"

namespace velto::local {

using namespace procedure;

namespace {

// These names are compared in both handles and call, so a new procedure has to be added to both.
const QString EmailByPhone = QStringLiteral("get_email_by_phone");
const QString CustomerEmailByPhone = QStringLiteral("get_customer_email_by_phone");
const QString DeleteUserAccount = QStringLiteral("delete_user_account");

// Tables in an order in which every row can be deleted before the rows it refers to.
QList<const TableDef*> childrenFirst(const QList<const TableDef*>& tables)
{
    // Each round takes the first table that no other remaining table refers to. If payments refer
    // to installments and installments to users, the order is payments, installments, users.
    QList<const TableDef*> remaining = tables;
    QList<const TableDef*> order;
    while (!remaining.isEmpty()) {
        bool progressed = false;
        for (int i = 0; i < remaining.size(); ++i) {
            const TableDef* t = remaining.at(i);
            bool referenced = false;
            for (const TableDef* other : std::as_const(remaining)) {
                // A table that refers to itself would otherwise never count as free.
                if (other == t)
                    continue;
                for (const ForeignKeyDef& fk : other->foreignKeys)
                    if (fk.refTable == t->name)
                        referenced = true;
            }
            if (!referenced) {
                order.append(t);
                remaining.removeAt(i);
                progressed = true;
                // The search restarts from the front, because removing this table may have freed
                // an earlier one.
                break;
            }
        }
        if (!progressed) { // a cycle: deferred foreign keys cover the rest
            // Taking a table regardless shortens the list, so the loop ends even with a cycle.
            order.append(remaining.takeFirst());
        }
    }
    return order;
}

} // namespace

AccountProcedures::AccountProcedures(Database& db, const Clock& clock, const Schema& schema)
    : m_db(db), m_runner(db), m_clock(clock), m_schema(schema)
{}

bool AccountProcedures::handles(const QString& name)
{
    return name == EmailByPhone || name == CustomerEmailByPhone || name == DeleteUserAccount;
}

Result<QVariant> AccountProcedures::call(const QString& name, const QVariantMap& params, const Caller& caller)
{
    if (name == EmailByPhone)
        return emailByPhone(name, params, "users_full_profile");
    if (name == CustomerEmailByPhone)
        return emailByPhone(name, params, "Customer_full_profile");
    if (name == DeleteUserAccount)
        return deleteUserAccount(params, caller);
    return missingArguments(name, params.keys());
}

Result<QVariant> AccountProcedures::emailByPhone(const QString& name, const QVariantMap& p,
                                                 const char* profileTable)
{
    const QString table = QString::fromLatin1(profileTable);
    // A missing argument is an error, but a number that cannot be read gives a null answer below,
    // the same as an unknown phone.
    if (!p.contains(QStringLiteral("p_raw")))
        return missingArguments(name, p.keys());
    const QString national = nationalIraqiNumber(p.value(QStringLiteral("p_raw")).toString());
    const TableDef* def = m_schema.table(table);
    if (national.isEmpty() || !def)
        return QVariant();
    // A profile table without an email column selects NULL in its place, so the auth_users email
    // stays at index 1.
    const QString profileEmail =
        def->column(QStringLiteral("email")) ? QStringLiteral("p.email") : QStringLiteral("NULL");
    // The left join keeps a profile that has no auth_users row. Two rows are enough to tell a
    // single match from a shared phone.
    auto stmt =
        m_db.prepare(QStringLiteral("SELECT %1, u.email FROM %2 p LEFT JOIN auth_users u ON u.id = p.id "
                                    "WHERE p.phone = ? LIMIT 2")
                         .arg(profileEmail, sqlIdentifier(table)));
    if (!stmt)
        return stmt.error();
    stmt->bind(1, QStringLiteral("+964") + national);
    // next() returns false both at the end of the rows and on failure; only error() tells them
    // apart.
    if (!stmt->next()) {
        if (stmt->error())
            return *stmt->error();
        return QVariant();
    }
    // The profile's own email wins, and a blank one falls back to the sign-in email. The text is
    // taken before the next step moves the statement off this row.
    const QString email = stmt->text(0).trimmed().isEmpty() ? stmt->text(1) : stmt->text(0).trimmed();
    // A phone is one account's; should a file from before that rule hold it twice, no sign-in
    // resolves to either.
    if (stmt->next())
        return QVariant();
    if (stmt->error())
        return *stmt->error();
    return email.isEmpty() ? QVariant() : QVariant(email);
}

Result<QVariant> AccountProcedures::deleteUserAccount(const QVariantMap& p, const Caller& caller)
{
    // Only the signed-in account itself, whatever id the client sends.
    if (auto answer = ProcedureRunner::admit(DeleteUserAccount, p, caller, {QStringLiteral("p_user_id")}))
        return *answer;
    const QVariant reason = p.value(QStringLiteral("p_reason"));

    QList<const TableDef*> owned;
    // Tables are chosen by their user_id column, so a new non-internal table with that column is
    // cleared without a change here.
    for (const TableDef& t : m_schema.tables())
        if (!t.internal &&
            (t.column(QStringLiteral("user_id")) || t.name == QLatin1String("users_full_profile")))
            owned.append(&t);
    const QList<const TableDef*> order = childrenFirst(owned);

    auto reply = m_runner.transaction([&]() -> Result<QVariantMap> {
        // Deferred checks let rows that refer to each other go in one pass; the commit still
        // refuses anything left dangling.
        if (auto s = m_db.exec(QStringLiteral("PRAGMA defer_foreign_keys = ON")); !s)
            return s.error();
        for (const TableDef* t : order) {
            const bool profile = t->name == QLatin1String("users_full_profile");
            // The profile table may lack user_id, and then its id is the account's. If it has both
            // columns, a row matching either goes, which is why the uid is bound twice below.
            const QString key = profile && !t->column(QStringLiteral("user_id")) ? QStringLiteral("id")
                                                                                 : QStringLiteral("user_id");
            QString sql =
                QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(sqlIdentifier(t->name), sqlIdentifier(key));
            if (profile && key != QLatin1String("id"))
                sql += QStringLiteral(" OR id = ?");
            QVariantList args{caller.uid};
            if (profile && key != QLatin1String("id"))
                args << caller.uid;
            if (auto s = m_db.run(sql, args); !s)
                return s.error();
        }
        const QString r = reason.isNull() ? QString() : reason.toString().trimmed();
        // Written after the loop, so the deletes above cannot remove it. A missing or blank reason
        // is stored as NULL.
        if (auto s = m_db.run(
                QStringLiteral("INSERT INTO account_deletions(user_id, reason, deleted_at) VALUES (?, ?, ?)"),
                {caller.uid, r.isEmpty() ? QVariant() : QVariant(r),
                 m_clock.now().toUTC().toString(Qt::ISODateWithMs)});
            !s)
            return s.error();
        // The sign-in row is keyed by id, so it needs its own statement, and it goes after the
        // rows that belong to it.
        if (auto s = m_db.run(QStringLiteral("DELETE FROM auth_users WHERE id = ?"), {caller.uid}); !s)
            return s.error();
        return success();
    });
    if (reply)
        diag::log(QStringLiteral("✅ تم حذف الحساب وكل بياناته"));
    return reply;
}

} // namespace velto::local
