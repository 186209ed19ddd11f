#include "backend/local/services/InternalSchema.h"

#include "backend/local/query/QueryEngine.h"
#include "backend/local/store/Database.h"
#include "backend/local/store/Migrations.h"
#include "backend/local/store/Schema.h"
#include "platform/SystemClock.h"

#include <QCryptographicHash>

#include <functional>
#include <future>
#include <system_error>

namespace velto::local {

namespace {

ColumnDef col(const char* name, ColumnType type = ColumnType::Text, bool nullable = true, bool secret = false)
{
    return ColumnDef{QString::fromLatin1(name), type, nullable, ColumnDefault::None, secret};
}

TableDef internalTable(const char* name, QList<ColumnDef> columns)
{
    TableDef t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(columns);
    t.internal = true;
    return t;
}

constexpr auto NowMs = "CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)";
constexpr auto TriggerPrefix = "velto_rt_";

// Accounts, sessions, the change log, one-time codes, recorded notices, deletion reasons and the
// store's own notes. Secrets and tokens are stored as digests only.
constexpr auto InternalDdl = R"SQL(
CREATE TABLE IF NOT EXISTS auth_users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  encrypted_password TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT
);
CREATE TABLE IF NOT EXISTS auth_sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  access_digest TEXT NOT NULL,
  refresh_digest TEXT NOT NULL UNIQUE,
  access_expires_at INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  refreshed_at TEXT
);
CREATE INDEX IF NOT EXISTS auth_sessions_user_idx ON auth_sessions(user_id);
-- The newest entries always stay (see the pruning below), so an id is never given twice without
-- the bookkeeping of AUTOINCREMENT, which would cost every write one more row to update.
CREATE TABLE IF NOT EXISTS realtime_changes (
  id INTEGER PRIMARY KEY,
  table_name TEXT NOT NULL,
  op TEXT NOT NULL,
  new_row TEXT,
  old_row TEXT,
  at_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS otp_codes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  phone TEXT NOT NULL,
  salt TEXT NOT NULL,
  code_digest TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  consumed INTEGER NOT NULL DEFAULT 0,
  verified_ms INTEGER
);
CREATE INDEX IF NOT EXISTS otp_codes_phone_idx ON otp_codes(phone, created_ms);
CREATE TABLE IF NOT EXISTS function_notices (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sender_id TEXT NOT NULL,
  target_id TEXT NOT NULL,
  title TEXT NOT NULL,
  message TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS account_deletions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id TEXT NOT NULL,
  reason TEXT,
  deleted_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS store_meta (
  key TEXT PRIMARY KEY,
  value TEXT
);
)SQL";

// One column's value as it goes into a captured row.
QString capturedValue(const ColumnDef& c, const char* ref)
{
    const QString v = QString::fromLatin1(ref) + QLatin1Char('.') + sqlIdentifier(c.name);
    if (c.type == ColumnType::Json)
        return QStringLiteral("CASE WHEN json_valid(%1) THEN json(%1) ELSE %1 END").arg(v);
    return v;
}

// A captured row: velto_json_object(...) of the row's non-secret columns, each named by what
// `nameOf` gives it (an expression: a column whose name comes out NULL is left out). SQLite
// functions take at most 127 arguments, so wide rows continue the object in further calls.
QString rowJson(const TableDef& table, const char* ref,
                const std::function<QString(const ColumnDef&)>& nameOf = {})
{
    constexpr int Chunk = 60;
    QString expr;
    int inChunk = 0;
    QStringList args;
    const auto flush = [&] {
        if (!expr.isEmpty())
            args.prepend(expr);
        expr = QStringLiteral("velto_json_object(%1)").arg(args.join(QStringLiteral(", ")));
        args.clear();
        inChunk = 0;
    };
    for (const ColumnDef& c : table.columns) {
        if (c.secret)
            continue;
        args << (nameOf ? nameOf(c) : sqlLiteral(c.name)) << capturedValue(c, ref);
        if (++inChunk == Chunk)
            flush();
    }
    if (inChunk > 0 || expr.isEmpty())
        flush();
    return expr;
}

// A column whose values are pictures (base64 text): a change log entry carries it only when it
// changed, as a replicated row leaves out a large value the update did not touch.
bool isPicture(const ColumnDef& c)
{
    return c.type == ColumnType::Text && c.name.contains(QLatin1String("image"));
}

// The name of `c` in an update's row if the update changed it, else NULL.
QString nameIfChanged(const ColumnDef& c)
{
    return QStringLiteral("CASE WHEN NEW.%1 IS OLD.%1 THEN NULL ELSE %2 END")
        .arg(sqlIdentifier(c.name), sqlLiteral(c.name));
}

// An update's rows: the new row whole but for pictures it did not change; the old row is its key,
// its owner and the values the update changed.
QString updatedRowJson(const TableDef& table)
{
    return rowJson(table, "NEW",
                   [](const ColumnDef& c) { return isPicture(c) ? nameIfChanged(c) : sqlLiteral(c.name); });
}

QString previousRowJson(const TableDef& table)
{
    return rowJson(table, "OLD", [&table](const ColumnDef& c) {
        return c.name == table.primaryKey || c.name == QLatin1String("user_id") ? sqlLiteral(c.name)
                                                                                : nameIfChanged(c);
    });
}

QStringList buildCaptureTriggers()
{
    QStringList sql;
    // Readers tail the log by id; entries older than two minutes and 500 behind are of no use to
    // anyone, so every 64th entry drops them. The oldest entries come first by id, so the first
    // young one ends the search and the log needs no index of its times.
    sql << QStringLiteral("CREATE TRIGGER %1realtime_changes_prune AFTER INSERT ON realtime_changes "
                          "WHEN NEW.id % 64 = 0 BEGIN DELETE FROM realtime_changes WHERE id < MIN(NEW.id - "
                          "500, COALESCE((SELECT id FROM realtime_changes WHERE at_ms >= NEW.at_ms - 120000 "
                          "ORDER BY id LIMIT 1), NEW.id)); END;")
               .arg(QString::fromLatin1(TriggerPrefix));
    for (const TableDef& t : Schema::instance().tables()) {
        if (t.internal)
            continue;
        const QString name = QString::fromLatin1(TriggerPrefix) + t.name;
        const QString insert =
            QStringLiteral("INSERT INTO realtime_changes(table_name, op, new_row, old_row, at_ms) "
                           "VALUES (%1, '%2', %3, %4, %5);");
        const QString lit = sqlLiteral(t.name);
        sql << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END;")
                   .arg(sqlIdentifier(name + QStringLiteral("_ins")), sqlIdentifier(t.name),
                        insert.arg(lit, QStringLiteral("INSERT"), rowJson(t, "NEW"), QStringLiteral("NULL"),
                                   QLatin1String(NowMs)));
        sql << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2 BEGIN %3 END;")
                   .arg(sqlIdentifier(name + QStringLiteral("_upd")), sqlIdentifier(t.name),
                        insert.arg(lit, QStringLiteral("UPDATE"), updatedRowJson(t), previousRowJson(t),
                                   QLatin1String(NowMs)));
        sql << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END;")
                   .arg(sqlIdentifier(name + QStringLiteral("_del")), sqlIdentifier(t.name),
                        insert.arg(lit, QStringLiteral("DELETE"), QStringLiteral("NULL"), rowJson(t, "OLD"),
                                   QLatin1String(NowMs)));
    }
    return sql;
}

// The schema is this build's, so its triggers and their signature are written once per process
// (every opening of the store compares them with the file's).
const QStringList& captureTriggers()
{
    static const QStringList triggers = buildCaptureTriggers();
    return triggers;
}

const QString& captureSignature()
{
    static const QString signature =
        QString::fromLatin1(QCryptographicHash::hash(captureTriggers().join(QLatin1Char('\n')).toUtf8(),
                                                     QCryptographicHash::Sha256)
                                .toHex());
    return signature;
}

} // namespace

void defineInternalTables(Schema& schema)
{
    schema.addTable(internalTable(
        internal::AuthUsers,
        {col("id", ColumnType::Uuid, false), col("email", ColumnType::Text, false),
         col("encrypted_password", ColumnType::Text, false, true),
         col("created_at", ColumnType::TimestampTz, false), col("updated_at", ColumnType::TimestampTz),
         col("phone"), col("password_gate", ColumnType::Text, true, true),
         col("failed_sign_ins", ColumnType::Integer, false), col("sign_in_wait_until", ColumnType::BigInt)}));
    schema.addTable(internalTable(
        internal::AuthSessions,
        {col("id", ColumnType::Uuid, false), col("user_id", ColumnType::Uuid, false),
         col("access_digest", ColumnType::Text, false, true),
         col("refresh_digest", ColumnType::Text, false, true),
         col("access_expires_at", ColumnType::BigInt, false),
         col("created_at", ColumnType::TimestampTz, false), col("refreshed_at", ColumnType::TimestampTz)}));
    schema.addTable(internalTable(
        internal::Changes, {col("id", ColumnType::BigInt, false), col("table_name", ColumnType::Text, false),
                            col("op", ColumnType::Text, false), col("new_row", ColumnType::Json),
                            col("old_row", ColumnType::Json), col("at_ms", ColumnType::BigInt, false)}));
    schema.addTable(internalTable(
        internal::OtpCodes,
        {col("id", ColumnType::BigInt, false), col("phone", ColumnType::Text, false),
         col("salt", ColumnType::Text, false, true), col("code_digest", ColumnType::Text, false, true),
         col("created_ms", ColumnType::BigInt, false), col("expires_ms", ColumnType::BigInt, false),
         col("attempts", ColumnType::Integer, false), col("consumed", ColumnType::Boolean, false),
         col("verified_ms", ColumnType::BigInt), col("proof_digest", ColumnType::Text, true, true)}));
    schema.addTable(internalTable(
        internal::Notices,
        {col("id", ColumnType::BigInt, false), col("sender_id", ColumnType::Uuid, false),
         col("target_id", ColumnType::Uuid, false), col("title", ColumnType::Text, false),
         col("message", ColumnType::Text, false), col("created_at", ColumnType::TimestampTz, false)}));
    schema.addTable(
        internalTable(internal::Deletions,
                      {col("id", ColumnType::BigInt, false), col("user_id", ColumnType::Uuid, false),
                       col("reason", ColumnType::Text), col("deleted_at", ColumnType::TimestampTz, false)}));
    TableDef meta =
        internalTable(internal::Meta, {col("key", ColumnType::Text, false), col("value", ColumnType::Text)});
    meta.primaryKey = QStringLiteral("key");
    schema.addTable(std::move(meta));
}

void prepareChangeCapture()
{
    // The schema the statements are written from is made first, so that it outlives the thread.
    Schema::instance();
    static const std::future<void> prepared = []() -> std::future<void> {
        try {
            return std::async(std::launch::async, [] { captureSignature(); });
        } catch (const std::system_error&) {
            return {}; // no thread to spare: the opening writes them itself
        }
    }();
    Q_UNUSED(prepared);
}

Status installChangeCapture(Database& db)
{
    const QStringList& triggers = captureTriggers();
    const QString& signature = captureSignature();
    auto stored = db.scalar(QStringLiteral("SELECT value FROM store_meta WHERE key = 'change_capture'"));
    if (!stored)
        return stored.error();
    if (stored->toString() == signature)
        return {};
    return db.transaction([&]() -> Status {
        // Another process may have brought the triggers up to date while this one waited.
        auto again = db.scalar(QStringLiteral("SELECT value FROM store_meta WHERE key = 'change_capture'"));
        if (!again)
            return again.error();
        if (again->toString() == signature)
            return {};
        auto old = db.prepare(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE ?"));
        if (!old)
            return old.error();
        old->bind(1, QString::fromLatin1(TriggerPrefix) + QLatin1Char('%'));
        QStringList names;
        while (old->next())
            names << old->text(0);
        if (old->error())
            return *old->error();
        // The pruning of the log was once a trigger of its own name, with an index of the times.
        names << QStringLiteral("realtime_changes_prune");
        if (auto st = db.exec(QStringLiteral("DROP INDEX IF EXISTS realtime_changes_at_idx")); !st)
            return st;
        for (const QString& n : std::as_const(names))
            if (auto st = db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + sqlIdentifier(n)); !st)
                return st;
        for (const QString& sql : triggers)
            if (auto st = db.exec(sql); !st)
                return st;
        return db.run(QStringLiteral("INSERT INTO store_meta(key, value) VALUES ('change_capture', ?) "
                                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
                      {signature});
    });
}

Status ensureAppConfigRow(Database& db, const QString& anonKey)
{
    if (!Schema::instance().table(QStringLiteral("app_config")))
        return {};
    const QString key = anonKey.isEmpty() ? QString::fromLatin1(DefaultAnonKey) : anonKey;
    auto current = db.prepare(QStringLiteral("SELECT supabase_anon_key, supabase_url FROM app_config WHERE "
                                             "app_name = 'velto' AND env = 'production'"));
    if (!current)
        return current.error();
    if (current->next()) {
        if (current->text(0) == key)
            return {};
        current = Statement();
        return db.run(QStringLiteral("UPDATE app_config SET supabase_anon_key = ? "
                                     "WHERE app_name = 'velto' AND env = 'production'"),
                      {key});
    }
    if (current->error())
        return *current->error();
    current = Statement();
    // Through the query engine, so the table's own defaults (id, created_at) apply.
    static const SystemClock clock;
    QueryEngine engine(db, clock, {});
    Query insert;
    insert.table = QStringLiteral("app_config");
    insert.kind = QueryKind::Insert;
    insert.rows = {RowMap{{QStringLiteral("app_name"), QStringLiteral("velto")},
                          {QStringLiteral("env"), QStringLiteral("production")},
                          {QStringLiteral("supabase_url"), QString::fromLatin1(LocalBackendUrl)},
                          {QStringLiteral("supabase_anon_key"), key}}};
    auto done = engine.execute(insert, Caller::system());
    if (!done)
        return done.error();
    return {};
}

Status claimPhoneVerifications(Database& db)
{
    // Written again over a file that has the column already (a file taken back to an earlier
    // version and brought forward again).
    auto known =
        db.scalar(QStringLiteral("SELECT 1 FROM pragma_table_info('otp_codes') WHERE name = 'claimed_ms'"));
    if (!known)
        return known.error();
    if (known->isValid())
        return {};
    return db.exec(QStringLiteral("ALTER TABLE otp_codes ADD COLUMN claimed_ms INTEGER"));
}

Status countWrongPasswords(Database& db)
{
    // Each column written again only where missing (a file taken back to an earlier version and
    // brought forward again).
    const struct
    {
        const char* name;
        const char* definition;
    } columns[] = {
        {"failed_sign_ins", "ALTER TABLE auth_users ADD COLUMN failed_sign_ins INTEGER NOT NULL DEFAULT 0"},
        {"sign_in_wait_until", "ALTER TABLE auth_users ADD COLUMN sign_in_wait_until INTEGER"},
    };
    for (const auto& c : columns) {
        auto known = db.scalar(QStringLiteral("SELECT 1 FROM pragma_table_info('auth_users') WHERE name = ?"),
                               {QString::fromLatin1(c.name)});
        if (!known)
            return known.error();
        if (known->isValid())
            continue;
        if (auto st = db.exec(QString::fromLatin1(c.definition)); !st)
            return st;
    }
    return {};
}

Status createDelegateSessions(Database& db)
{
    auto known = db.scalar(
        QStringLiteral("SELECT 1 FROM pragma_table_info('auth_sessions') WHERE name = 'delegate_id'"));
    if (!known)
        return known.error();
    QStringList sql;
    if (!known->isValid())
        sql << QStringLiteral("ALTER TABLE auth_sessions ADD COLUMN delegate_id TEXT");
    // In SQL, the trigger delegate_switched_off and the foreign key of sessions.delegate_id.
    sql << QStringLiteral(
               "CREATE INDEX IF NOT EXISTS auth_sessions_delegate_idx ON auth_sessions(delegate_id) "
               "WHERE delegate_id IS NOT NULL")
        << QStringLiteral("DROP TRIGGER IF EXISTS \"delegate_switched_off\"")
        << QStringLiteral("DROP TRIGGER IF EXISTS \"delegate_removed\"")
        << QStringLiteral(
               "CREATE TRIGGER \"delegate_switched_off\" AFTER UPDATE OF \"isactive\" ON \"delegates\" "
               "WHEN NEW.\"isactive\" IS NOT 1 BEGIN "
               "DELETE FROM auth_sessions WHERE delegate_id = NEW.\"id\"; END")
        << QStringLiteral("CREATE TRIGGER \"delegate_removed\" AFTER DELETE ON \"delegates\" BEGIN "
                          "DELETE FROM auth_sessions WHERE delegate_id = OLD.\"id\"; END");
    for (const QString& statement : sql)
        if (auto st = db.exec(statement); !st)
            return st;
    return {};
}

Status createInternalSchema(Database& db)
{
    if (auto st = db.exec(QString::fromLatin1(InternalDdl)); !st)
        return st;
    if (auto st = installChangeCapture(db); !st)
        return st;
    return ensureAppConfigRow(db, QString::fromLatin1(DefaultAnonKey));
}

} // namespace velto::local
