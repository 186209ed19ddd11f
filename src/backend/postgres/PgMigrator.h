#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>

namespace velto::pg {

// One migration: "NNNN_name.sql", applied in the order of its number.
struct Migration
{
    int version = 0;
    QString name; // the file's name without ".sql", as the version table records it
    QString path;
};

// The migrations built into the program (db/migrations as a resource).
inline constexpr auto BuiltInMigrations = ":/velto/migrations";

// Brings a database up to the migrations of a folder: each file not yet recorded in
// velto_private.schema_version runs in a transaction of its own together with its record, in
// the order of the numbers, so a failing file leaves the database as the file before it left
// it. Two migrators at once take turns (an advisory lock). A database that has a version this
// program has no file for is newer than the program and is left alone. It waits for the server,
// so it is for the command-line tool and tests, never the interface.
class PgMigrator
{
public:
    // The folder's migrations in order; a file named otherwise is an error, as is a number twice.
    static Result<QList<Migration>> migrationsIn(const QString& folder);
    // Applies what is missing and answers the versions it applied. `conninfo` connects as the
    // schema's owner.
    static Result<QList<int>> apply(const QString& conninfo,
                                    const QString& folder = QLatin1String(BuiltInMigrations));
};

} // namespace velto::pg
