#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>

namespace velto::local {
class Database;
}

namespace velto::import {

// How many rows of one table went over ("accounts" for the sign-in accounts).
struct CarriedTable
{
    QString table;
    qint64 rows = 0;
};

struct ImportOptions
{
    // Rows (and accounts) whose ids the server holds already take the store's values; without it
    // the import is refused and carries nothing.
    bool overwrite = false;
};

// Whether a connection string names a password: the password comes from the password file, never
// the command line, where every user of the machine reads it.
bool namesPassword(const QString& conninfo);

// Carries every account of the store (its id, login, secret and password gate) and every row of
// every table of the application (ids unchanged) into the migrated database `conninfo` names, in
// one transaction: all of it or nothing. The store's own tables (sessions, one-time codes and their
// proofs, kept replies, the change log) stay behind, as does its configuration row, which names the
// store itself. `conninfo` connects as a superuser (a role that passes row security).
Result<QList<CarriedTable>> importStore(local::Database& store, const QString& conninfo,
                                        const ImportOptions& options);

} // namespace velto::import
