/*
 * Makes a private, up-to-date copy of an SQLite store file. The source is opened read-only and its
 * schema version checked before anything is copied; VACUUM INTO then writes the copy into a
 * temporary folder, and opening that copy migrates it. Each refusal carries the path and, where
 * SQLite failed, its own message, which has to be read while the connection is still open.
 */
#include "StoreSnapshot.h"

#include "backend/ErrorCodes.h"
#include "backend/local/store/Migrations.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace velto::import {

namespace {

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

Error refusal(const QString& path, const QString& why)
{
    return Error::of(errc::Internal, QStringLiteral("%1: %2").arg(path, why));
}

Error sqliteRefusal(const QString& path, sqlite3* db, const QString& what)
{
    return refusal(path, QStringLiteral("%1 (%2)").arg(what, QString::fromUtf8(sqlite3_errmsg(db))));
}

// The file's schema version, read without writing anything.
Result<int> userVersion(sqlite3* db, const QString& path)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) != SQLITE_OK)
        return sqliteRefusal(path, db, QStringLiteral("not a store file"));
    // SQLite reads the file lazily, so a file that is no database can open without complaint and
    // fail only here. Without a row the version becomes -1 and is refused; 0, the value of a new
    // database, passes and is left to take().
    const int rc = sqlite3_step(stmt);
    const int version = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    if (version < 0)
        return sqliteRefusal(path, db, QStringLiteral("not a store file"));
    return version;
}

} // namespace

// Relies on the migration list being non-empty and ending with its highest version.
int StoreSnapshot::currentVersion()
{
    return local::migrations().last().version;
}

Result<std::unique_ptr<StoreSnapshot>> StoreSnapshot::take(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return refusal(path, QStringLiteral("no such file"));
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Owned before the result is checked, because a failed open usually still returns a handle
    // that holds the message and must be closed.
    Connection source(raw, &sqlite3_close);
    if (opened != SQLITE_OK)
        return sqliteRefusal(path, source.get(), QStringLiteral("cannot be opened"));
    // Waits up to 5000 ms for another connection's lock instead of failing at once.
    sqlite3_busy_timeout(source.get(), 5000);
    auto version = userVersion(source.get(), path);
    if (!version)
        return version.error();
    if (*version == 0)
        return refusal(path, QStringLiteral("holds no store (its schema version is 0)"));
    if (*version > currentVersion())
        return refusal(path,
                       QStringLiteral("was written by a newer version of the application (store version %1; "
                                      "this program knows up to %2): use the velto-import of that version")
                           .arg(*version)
                           .arg(currentVersion()));

    // The constructor is private, so make_unique cannot reach it. The temporary folder belongs to
    // the snapshot and goes away with it, on the early returns below too.
    std::unique_ptr<StoreSnapshot> snapshot(new StoreSnapshot);
    if (!snapshot->m_dir.isValid())
        return Error::of(errc::Internal, QStringLiteral("no temporary folder for the store's copy"));
    snapshot->m_fileVersion = *version;
    const QString copy = snapshot->m_dir.filePath(QStringLiteral("store.sqlite"));
    sqlite3_stmt* vacuum = nullptr;
    if (sqlite3_prepare_v2(source.get(), "VACUUM INTO ?", -1, &vacuum, nullptr) != SQLITE_OK)
        return sqliteRefusal(path, source.get(), QStringLiteral("cannot be copied"));
    // The path is bound as a value, so quotes in it cannot break the statement. VACUUM INTO needs
    // a target that is absent or empty, which the fresh folder provides.
    const QByteArray target = copy.toUtf8();
    sqlite3_bind_text(vacuum, 1, target.constData(), int(target.size()), SQLITE_TRANSIENT);
    const int copied = sqlite3_step(vacuum);
    sqlite3_finalize(vacuum);
    if (copied != SQLITE_DONE)
        return sqliteRefusal(path, source.get(), QStringLiteral("cannot be copied"));
    // The statement is finalized by now; sqlite3_close refuses a connection that still has one.
    source.reset();

    // Opening the copy runs the store's migrations over it.
    if (auto st = snapshot->m_db.open(copy); !st)
        return refusal(
            path, QStringLiteral("its copy could not be brought up to date: %1").arg(st.error().message));
    return snapshot;
}

} // namespace velto::import
