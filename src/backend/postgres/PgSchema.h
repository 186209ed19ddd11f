#pragma once

#include "core/Result.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velto::pg {

// Column types as the client tells them apart when it decodes a value.
enum class PgType
{
    Text,
    Integer,
    Numeric,
    Boolean,
    Date,
    Timestamp,
    TimestampTz,
    Json
};

PgType typeNamed(const QString& name);

struct PgColumn
{
    QString name;
    PgType type = PgType::Text;
    bool nullable = true;
    // The client role may read it: a column it may not (a digest) stays out of "*".
    bool readable = true;
};

struct PgForeignKey
{
    QString name;
    QStringList columns; // of the table that holds the key
    QString refTable;
    QStringList refColumns;
};

struct PgTable
{
    QString name;
    QList<PgColumn> columns; // in table order
    QStringList primaryKey;
    QList<QStringList> uniqueKeys; // the primary key among them
    QList<PgForeignKey> foreignKeys;

    const PgColumn* column(const QString& name) const;
    // Whether some unique key lies within `columns` (a reference over them finds one row).
    bool uniqueWithin(const QStringList& columns) const;
};

// The public tables as the server describes them, read once per client: every table, column and
// relation name of a request is checked against it before it goes into a statement.
class PgSchema
{
public:
    // The statement that reads it (one row, one JSON value), and its reading.
    static QString catalogQuery();
    static Result<PgSchema> fromCatalog(const QByteArray& json);

    const PgTable* table(const QString& name) const;
    const QList<PgTable>& tables() const { return m_tables; }

private:
    QList<PgTable> m_tables;
    QHash<QString, int> m_index;
};

// A name as a quoted SQL identifier; names come from the schema, the quoting keeps any of them whole.
QString quoted(const QString& identifier);

} // namespace velto::pg
