/*
 * Reads the server's public tables from one JSON value and answers lookups by name. catalogQuery()
 * and fromCatalog() are two halves of one format: the inner lists are positional, so reordering a
 * json_build_array in the SQL means changing the indices in the reader. Once built, the schema is
 * only read, and table() and column() answer pointers into its lists.
 */
#include "backend/postgres/PgSchema.h"

#include "backend/ErrorCodes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velto::pg {

// Takes the names of pg_type, so int4 and not integer. A type that is not listed, such as uuid,
// varchar or an enum, counts as Text.
PgType typeNamed(const QString& name)
{
    static const QHash<QString, PgType> types = {
        {QStringLiteral("int2"), PgType::Integer},        {QStringLiteral("int4"), PgType::Integer},
        {QStringLiteral("int8"), PgType::Integer},        {QStringLiteral("numeric"), PgType::Numeric},
        {QStringLiteral("float4"), PgType::Numeric},      {QStringLiteral("float8"), PgType::Numeric},
        {QStringLiteral("bool"), PgType::Boolean},        {QStringLiteral("date"), PgType::Date},
        {QStringLiteral("timestamp"), PgType::Timestamp}, {QStringLiteral("timestamptz"), PgType::TimestampTz},
        {QStringLiteral("json"), PgType::Json},           {QStringLiteral("jsonb"), PgType::Json},
    };
    return types.value(name, PgType::Text);
}

// The comparison is case-sensitive. The pointer is into the table's own list and lasts only as
// long as that list is left alone.
const PgColumn* PgTable::column(const QString& name) const
{
    for (const PgColumn& c : columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

// One key wholly contained in the columns is enough: the key (a, b) lies within (a, b, c) but not
// within (a).
bool PgTable::uniqueWithin(const QStringList& cols) const
{
    for (const QStringList& key : uniqueKeys) {
        // An empty key would lie within any set of columns and make every reference look unique,
        // so it never counts.
        bool within = !key.isEmpty();
        for (const QString& k : key)
            within = within && cols.contains(k);
        if (within)
            return true;
    }
    return false;
}

// Tables, partitioned tables and views are listed when the role running the query holds at least
// one of the four privileges. Positive attribute numbers leave out system columns, and dropped
// columns are skipped because their entries remain in the catalogue. json_agg over no rows is
// null, so a view has null for its keys and foreign keys, which the reader takes as empty lists.
QString PgSchema::catalogQuery()
{
    // Column lists of keys in their declared order; only what the client role can reach.
    return QStringLiteral(R"(
SELECT json_agg(json_build_object(
  'name', c.relname,
  'columns', (SELECT json_agg(json_build_array(a.attname, t.typname, NOT a.attnotnull,
                     has_column_privilege(c.oid, a.attnum, 'SELECT')) ORDER BY a.attnum)
              FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid
              WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped),
  'keys', (SELECT json_agg(json_build_array(k.contype,
                  (SELECT json_agg(a.attname ORDER BY u.i) FROM unnest(k.conkey) WITH ORDINALITY u(n, i)
                     JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = u.n)))
           FROM pg_constraint k WHERE k.conrelid = c.oid AND k.contype IN ('p', 'u')),
  'fks', (SELECT json_agg(json_build_array(k.conname, r.relname,
                 (SELECT json_agg(a.attname ORDER BY u.i) FROM unnest(k.conkey) WITH ORDINALITY u(n, i)
                    JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = u.n),
                 (SELECT json_agg(a.attname ORDER BY u.i) FROM unnest(k.confkey) WITH ORDINALITY u(n, i)
                    JOIN pg_attribute a ON a.attrelid = k.confrelid AND a.attnum = u.n)) ORDER BY k.conname)
          FROM pg_constraint k JOIN pg_class r ON r.oid = k.confrelid
          WHERE k.conrelid = c.oid AND k.contype = 'f')))
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p', 'v')
  AND has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE'))");
}

namespace {

// A null or anything else that is not an array gives an empty list.
QStringList names(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& n : v.toArray())
        out.append(n.toString());
    return out;
}

} // namespace

Result<PgSchema> PgSchema::fromCatalog(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Only the syntax is checked. Well-formed JSON whose top level is not an array passes and
    // gives a schema without tables.
    if (error.error != QJsonParseError::NoError)
        return Error::of(errc::Internal, QStringLiteral("the server's schema could not be read"),
                         error.errorString());
    PgSchema schema;
    for (const QJsonValue& tv : doc.array()) {
        const QJsonObject t = tv.toObject();
        PgTable table;
        table.name = t.value(QLatin1String("name")).toString();
        for (const QJsonValue& cv : t.value(QLatin1String("columns")).toArray()) {
            const QJsonArray c = cv.toArray();
            // The positions are name, type name, nullable and readable, as the query's columns
            // list writes them.
            table.columns.append(
                PgColumn{c.at(0).toString(), typeNamed(c.at(1).toString()), c.at(2).toBool(), c.at(3).toBool()});
        }
        for (const QJsonValue& kv : t.value(QLatin1String("keys")).toArray()) {
            const QJsonArray k = kv.toArray();
            // A primary key goes into both places, so uniqueWithin() has a single list to search.
            if (k.at(0).toString() == QLatin1String("p"))
                table.primaryKey = names(k.at(1));
            table.uniqueKeys.append(names(k.at(1)));
        }
        for (const QJsonValue& fv : t.value(QLatin1String("fks")).toArray()) {
            const QJsonArray f = fv.toArray();
            // The query writes the referenced table before the key's columns and the struct holds
            // it after them, hence the order 0, 2, 1, 3.
            table.foreignKeys.append(
                PgForeignKey{f.at(0).toString(), names(f.at(2)), f.at(1).toString(), names(f.at(3))});
        }
        // The size before the append is the position the table is about to take. The name is read
        // here, before the move below empties the table. Positions stay right when the list grows,
        // where pointers would not.
        schema.m_index.insert(table.name, int(schema.m_tables.size()));
        schema.m_tables.append(std::move(table));
    }
    return schema;
}

// Null means the name is unknown. Otherwise the pointer is into this schema and must not be kept
// beyond it.
const PgTable* PgSchema::table(const QString& name) const
{
    const auto it = m_index.constFind(name);
    return it == m_index.cend() ? nullptr : &m_tables.at(*it);
}

// A quote inside the name is doubled, so a"b becomes "a""b". Quoting also keeps the letter case,
// which the server would otherwise fold to lower case.
QString quoted(const QString& identifier)
{
    QString out = identifier;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace velto::pg
