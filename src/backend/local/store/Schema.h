#pragma once

#include "core/Result.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velto::local {

// Column types as a PostgreSQL schema of this backend would declare them. Values are coerced
// to the type on write and in filters, as PostgreSQL coerces them.
enum class ColumnType
{
    Text,
    Uuid,   // text ids made by the backend
    BigInt, // whole numbers
    Integer,
    Numeric, // decimals; whole values come back as whole numbers
    Boolean,
    Date,        // "yyyy-MM-dd"; accepts "yyyy-MM-ddThh:mm:ss…" on write and in filters
    Timestamp,   // timestamp without zone: ISO text stored as written
    TimestampTz, // timestamp with zone: normalised to UTC ISO text with offset
    Json,
};

enum class ColumnDefault
{
    None,
    GenUuid,
    Identity,
    Now,
    False,
    True,
    Zero,
    EmptyText
};

struct ColumnDef
{
    QString name;
    ColumnType type = ColumnType::Text;
    bool nullable = true;
    ColumnDefault defaultValue = ColumnDefault::None;
    // Never returned to a client (password digests); filters on it are allowed.
    bool secret = false;
    // For a secret column that a client reads only to learn whether it is set: listing it
    // answers "" for an empty value and a fixed marker otherwise, never the value.
    bool revealPresence = false;
    // For a secret column nothing compares: a filter on it, of any kind, is refused too (a
    // short code's digest would answer guesses one by one).
    bool neverCompared = false;
};

// What a secret column with revealPresence answers for a value that is set.
inline constexpr auto SecretPresenceMarker = "********";

enum class OnDelete
{
    NoAction,
    Cascade,
    SetNull,
    Restrict
};

struct ForeignKeyDef
{
    QString name;        // constraint name, usable in embeds: alias:table!name(cols)
    QStringList aliases; // other names the same constraint is embedded through
    QString column;      // referencing column of this table
    QString refTable;
    QString refColumn = QStringLiteral("id");
    OnDelete onDelete = OnDelete::NoAction;
    // Kept for embedding only: the data is not constrained (payments.group_id must not block
    // deleting a group).
    bool enforced = true;
    // Most rows leave the reference empty: its index holds only the rows that set it (every
    // lookup by the column, the key's own checks included, names a value), so a write that
    // leaves it empty does not touch the index.
    bool sparse = false;

    bool isNamed(const QString& n) const { return n == name || aliases.contains(n); }
};

// A column the backend fills on insert from another column of the new row (a client value for
// it is refused). `sql` is an expression with one "?" that receives the source column's value.
struct DerivedColumn
{
    QString column;
    QString source;
    QString sql;
};

// The store's say over a value the client writes on insert: the stored value is `sql`, whose
// "?"s receive, in order, the new row's values of `sources` (NULL for one not sent). Applied
// when the client sends `column`; in SQL, a BEFORE INSERT trigger that sets NEW.column.
struct InsertRule
{
    QString column;
    QStringList sources;
    QString sql;
};

struct TableDef
{
    QString name;
    QList<ColumnDef> columns; // in table order (select * order)
    QString primaryKey = QStringLiteral("id");
    QList<QStringList> uniqueKeys; // besides the primary key
    QList<ForeignKeyDef> foreignKeys;
    QList<DerivedColumn> derivedOnInsert;
    QList<InsertRule> insertRules;
    bool internal = false; // the store's own tables: never reachable by queries
    // The column a device names its write by, made once per press (`request_key`), or empty.
    // Unique per merchant; an insert whose key the merchant's rows hold already writes nothing and
    // answers that row, so a retry after a lost reply gets the first request's row.
    QString requestKey;

    const ColumnDef* column(const QString& name) const;
    int columnIndex(const QString& name) const;
    QStringList columnNames() const;
    const ForeignKeyDef* foreignKeyOn(const QString& column) const;
    // Whether `columns` (in any order) are the primary key or one of the unique keys.
    bool isUniqueKey(const QStringList& columns) const;
    const DerivedColumn* derived(const QString& column) const;
    const InsertRule* insertRule(const QString& column) const;
};

// The whole schema, built once.
class Schema
{
public:
    static const Schema& instance();

    // An empty schema for a test's own tables; `instance()` holds the backend's.
    struct Empty
    {
    };
    explicit Schema(Empty) {}

    const TableDef* table(const QString& name) const;    // public tables only
    const TableDef* anyTable(const QString& name) const; // internal ones too
    const QList<TableDef>& tables() const { return m_tables; }

    // Foreign keys that connect `from` and `to` in either direction.
    struct Relation
    {
        const ForeignKeyDef* fk;
        const TableDef* owner; // table that holds the fk column
        bool toOne;            // from → to is many-to-one (embed is a single row)
    };
    QList<Relation> relations(const QString& from, const QString& to) const;

    void addTable(TableDef table);

    // CREATE TABLE and CREATE INDEX statements of one table (quoted identifiers; the column
    // types chosen so SQLite's affinity keeps each value in its stored form).
    static QStringList ddl(const TableDef& table);
    // The name of the table's index over `columns` (unquoted).
    static QString indexName(const TableDef& table, const QStringList& columns);
    // The CREATE INDEX statement of a sparse reference's index (see ForeignKeyDef::sparse).
    static QString sparseIndexSql(const TableDef& table, const ForeignKeyDef& fk);

private:
    Schema();
    QList<TableDef> m_tables;
    QHash<QString, int> m_index;
};

class Database;

// Creates the public (or the internal) tables of `schema` from their definitions.
Status createTables(Database& db, const Schema& schema, bool internal);

} // namespace velto::local
