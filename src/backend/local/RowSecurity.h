#pragma once

#include "backend/local/Caller.h"
#include "backend/local/Schema.h"
#include "common/core/Result.h"
#include "common/core/RowMap.h"

#include <QVariantList>

namespace velto::local {

class Database;

// Row security as the hosted backend enforces it. Merchant rows (those with `user_id`) only for
// their merchant; a portal customer its own profile, links, the installments and payments of
// its active links, public or targeted news and its own feedback; nothing for anonymous callers
// except what sign-in and sign-up need.
namespace RowSecurity {

enum class Action { Select, Insert, Update, Delete };

struct Predicate
{
    QString sql;           // e.g. "t0.user_id = ?"; "1" for no restriction; "0" for none visible
    QVariantList params;
};

// Restriction for rows of `table` referred to as `alias` in SQL.
Predicate predicate(const Caller& caller, const TableDef& table, const QString& alias, Action action);
// Whether a caller may see one row (realtime delivery checks each changed row with this).
bool canSeeRow(Database& db, const Caller& caller, const TableDef& table, const RowMap& row);

} // namespace RowSecurity
} // namespace velto::local
