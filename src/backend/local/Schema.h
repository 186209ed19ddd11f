#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velto::local {

// Column types as a PostgreSQL schema of this backend would declare them. Values are coerced
// to the type on write and in filters, as PostgreSQL coerces them.
enum class ColumnType {
    Text,
    Uuid,          // text ids made by the backend
    BigInt,        // whole numbers
    Integer,
    Numeric,       // decimals; whole values come back as whole numbers
    Boolean,
    Date,          // "yyyy-MM-dd"; accepts "yyyy-MM-ddThh:mm:ss…" on write and in filters
    Timestamp,     // timestamp without zone: ISO text stored as written
    TimestampTz,   // timestamp with zone: normalised to UTC ISO text with offset
    Json,
};

enum class ColumnDefault { None, GenUuid, Identity, Now, False, True, Zero, EmptyText };

struct ColumnDef
{
    QString name;
    ColumnType type = ColumnType::Text;
    bool nullable = true;
    ColumnDefault defaultValue = ColumnDefault::None;
    // Never returned to a client (password digests); filters on it are allowed.
    bool secret = false;
};

enum class OnDelete { NoAction, Cascade, SetNull, Restrict };

struct ForeignKeyDef
{
    QString name;         // constraint name, usable in embeds: alias:table!name(cols)
    QString column;       // referencing column of this table
    QString refTable;
    QString refColumn = QStringLiteral("id");
    OnDelete onDelete = OnDelete::NoAction;
    // Kept for embedding only: the data is not constrained (payments.group_id must not block
    // deleting a group).
    bool enforced = true;
};

struct TableDef
{
    QString name;
    QList<ColumnDef> columns;                // in table order (select * order)
    QString primaryKey = QStringLiteral("id");
    QList<QStringList> uniqueKeys;           // besides the primary key
    QList<ForeignKeyDef> foreignKeys;
    bool internal = false;                   // the store's own tables: never reachable by queries

    const ColumnDef* column(const QString& name) const;
    int columnIndex(const QString& name) const;
    QStringList columnNames() const;
};

// The whole schema, built once.
class Schema
{
public:
    static const Schema& instance();

    const TableDef* table(const QString& name) const;   // public tables only
    const TableDef* anyTable(const QString& name) const; // internal ones too
    const QList<TableDef>& tables() const { return m_tables; }

    // Foreign keys that connect `from` and `to` in either direction.
    struct Relation
    {
        const ForeignKeyDef* fk;
        const TableDef* owner;    // table that holds the fk column
        bool toOne;               // from → to is many-to-one (embed is a single row)
    };
    QList<Relation> relations(const QString& from, const QString& to) const;

    void addTable(TableDef table);

private:
    Schema();
    QList<TableDef> m_tables;
    QHash<QString, int> m_index;
};

} // namespace velto::local
