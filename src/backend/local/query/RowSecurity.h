#pragma once

#include "backend/local/query/Caller.h"
#include "backend/local/store/Schema.h"
#include "core/Result.h"
#include "core/RowMap.h"

#include <QSet>
#include <QVariantList>

#include <optional>

namespace velto::local {

class Database;

// Row security as the hosted backend enforces it. Merchant rows (those with `user_id`) only for
// their merchant; a portal customer its own profile, links, the installments and payments of
// its active links (the columns the portal shows), its merchants' names (and, once approved, their
// phones), public or targeted news and its own feedback; nothing for anonymous callers except what
// sign-in and sign-up need.
namespace RowSecurity {

enum class Action
{
    Select,
    Insert,
    Update,
    Delete
};

struct Predicate
{
    QString sql; // e.g. "t0.user_id = ?"; "1" for no restriction; "0" for none visible
    QVariantList params;
};

// What of the request the rules look at besides the caller.
struct Context
{
    // Columns the request's own filters fix with eq (a lookup by phone opens a little more of
    // a profile table than a listing would).
    QSet<QString> eqColumns;
    // The request carried the configured application key.
    bool appKeyValid = false;
    // Update: the columns the request writes.
    QStringList writtenColumns;
    // Whether the caller is a portal customer (has a portal profile); unknown takes the rules
    // of both kinds of account. Knowing it spares a merchant's lists the portal's test.
    std::optional<bool> portalCustomer;
};

// Restriction for rows of `table` referred to as `alias` in SQL.
Predicate predicate(const Caller& caller, const TableDef& table, const QString& alias, Action action,
                    const Context& context = {});
// A column the caller may see on some of the rows it sees only: the condition under which the
// stored value is shown (NULL otherwise). No value: the column reads as stored.
std::optional<Predicate> columnCondition(const Caller& caller, const TableDef& table, const QString& alias,
                                         const QString& column, const Context& context = {});
// The check of a written row (insert) or of written values (update): the error 42501 when the
// caller may not write them.
Status checkWrite(const Caller& caller, const TableDef& table, Action action, const RowMap& values);
// The columns an update (or an upsert's update) writes that no client changes once a row is
// written (a profile's password digest): the error 42501 naming the first.
Status checkUpdatedColumns(const Caller& caller, const TableDef& table, const QStringList& columns);
// Whether the caller may insert into `table` at all (a merchant table takes rows from merchant
// accounts only): the error 42501 when not. The new row's own values are checkWrite's.
Status checkInsert(Database& db, const Caller& caller, const TableDef& table);
// Whether a caller may see one row (realtime delivery checks each changed row with this).
bool canSeeRow(Database& db, const Caller& caller, const TableDef& table, const RowMap& row);
// The row as the caller may see it: the columns a query would show as NULL are NULL here too.
RowMap maskColumns(Database& db, const Caller& caller, const TableDef& table, const RowMap& row);

} // namespace RowSecurity
} // namespace velto::local
