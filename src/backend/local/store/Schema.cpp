/*
 * Holds the backend's tables as data and turns each definition into SQLite statements. A Schema is
 * filled through addTable, which keeps the tables in a list and their positions in a name index,
 * and readers then look up tables, columns and keys through pointers into that list. Tables should
 * therefore all be added before such pointers are handed out, since growing the list can move its
 * elements. ddl reads one definition and returns its CREATE TABLE followed by its indexes, which
 * have to run in that order.
 */
#include "backend/local/store/Schema.h"

namespace velto::local {

void definePublicTables(Schema& schema);
void defineInternalTables(Schema& schema);

const ColumnDef* TableDef::column(const QString& n) const
{
    for (const ColumnDef& c : columns)
        if (c.name == n)
            return &c;
    return nullptr;
}

// The position follows the declared column order, and an unknown name gives -1, so check it before
// using it as an index.
int TableDef::columnIndex(const QString& n) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).name == n)
            return i;
    return -1;
}

QStringList TableDef::columnNames() const
{
    QStringList names;
    for (const ColumnDef& c : columns)
        names.append(c.name);
    return names;
}

// Takes the first key declared on the column, including one that is not enforced.
const ForeignKeyDef* TableDef::foreignKeyOn(const QString& n) const
{
    for (const ForeignKeyDef& fk : foreignKeys)
        if (fk.column == n)
            return &fk;
    return nullptr;
}

// Equal size plus containment makes the order irrelevant and rules out partial matches: for a key
// (a, b), both {a, b} and {b, a} pass, while {a} fails.
bool TableDef::isUniqueKey(const QStringList& cols) const
{
    const auto same = [&](const QStringList& key) {
        if (key.size() != cols.size())
            return false;
        for (const QString& c : cols)
            if (!key.contains(c))
                return false;
        return true;
    };
    if (same(QStringList{primaryKey}))
        return true;
    for (const QStringList& key : uniqueKeys)
        if (same(key))
            return true;
    return false;
}

const DerivedColumn* TableDef::derived(const QString& n) const
{
    for (const DerivedColumn& d : derivedOnInsert)
        if (d.column == n)
            return &d;
    return nullptr;
}

const InsertRule* TableDef::insertRule(const QString& n) const
{
    for (const InsertRule& r : insertRules)
        if (r.column == n)
            return &r;
    return nullptr;
}

// For the shared schema this runs while instance() is still initialising its static, so neither
// function may call Schema::instance(): re-entering that initialisation is undefined behaviour.
Schema::Schema()
{
    definePublicTables(*this);
    defineInternalTables(*this);
}

// Built on the first call; C++ makes concurrent first callers wait until construction ends.
const Schema& Schema::instance()
{
    static const Schema schema;
    return schema;
}

void Schema::addTable(TableDef table)
{
    // The size before the append is the position the new table will take. The name must also be
    // read here, before the table is moved from on the next line.
    m_index.insert(table.name, int(m_tables.size()));
    m_tables.append(std::move(table));
}

const TableDef* Schema::anyTable(const QString& name) const
{
    const int i = m_index.value(name, -1);
    return i >= 0 ? &m_tables.at(i) : nullptr;
}

// An internal table gives the same null as an unknown one, so a caller cannot tell them apart.
const TableDef* Schema::table(const QString& name) const
{
    const TableDef* t = anyTable(name);
    return t && !t->internal ? t : nullptr;
}

// Lists to-one relations first, then to-many. More than one entry means several keys link the
// pair, and keys that are not enforced count too. An internal or unknown table on either side
// gives an empty list.
QList<Schema::Relation> Schema::relations(const QString& from, const QString& to) const
{
    QList<Relation> out;
    const TableDef* a = table(from);
    const TableDef* b = table(to);
    if (!a || !b)
        return out;
    for (const ForeignKeyDef& fk : a->foreignKeys)
        if (fk.refTable == to)
            out.append(Relation{&fk, a, true});
    // A table that references itself was fully covered by the first loop; scanning again would
    // list each such key twice.
    if (from != to) {
        for (const ForeignKeyDef& fk : b->foreignKeys)
            if (fk.refTable == from)
                out.append(Relation{&fk, b, false});
    }
    return out;
}

namespace {

// Doubles inner quotes, so a"b becomes "a""b" and stays one identifier.
QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// Declared types that give SQLite the affinity keeping each stored form: TEXT for every textual
// kind (a uuid or a date must never turn into a number), NUMERIC for decimals, so a whole value
// is stored, and read back, as an integer.
QString sqlType(ColumnType type)
{
    switch (type) {
    case ColumnType::BigInt:
    case ColumnType::Integer:
    case ColumnType::Boolean:
        return QStringLiteral("INTEGER");
    case ColumnType::Numeric:
        return QStringLiteral("NUMERIC");
    default:
        return QStringLiteral("TEXT");
    }
}

// An empty result means the column gets no DEFAULT clause. Expressions carry their own parentheses
// because SQLite requires them around a default that is not a literal.
QString defaultSql(const ColumnDef& c)
{
    switch (c.defaultValue) {
    case ColumnDefault::GenUuid:
        // A random version-4 uuid from SQLite's built-ins, so writes from any connection get one.
        return QStringLiteral(
            "(lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "
            "substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) "
            "% 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || "
            "lower(hex(randomblob(6))))");
    case ColumnDefault::Now:
        // Only TimestampTz is in UTC; the other kinds use the machine's local clock. At 22:30 UTC
        // in a +03:00 zone, it stores 22:30 with +00:00 while a Date default already gives the
        // next day.
        if (c.type == ColumnType::TimestampTz)
            return QStringLiteral("(strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now'))");
        if (c.type == ColumnType::Date)
            return QStringLiteral("(date('now', 'localtime'))");
        return QStringLiteral("(strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'))");
    case ColumnDefault::False:
    case ColumnDefault::Zero:
        return QStringLiteral("0");
    case ColumnDefault::True:
        return QStringLiteral("1");
    case ColumnDefault::EmptyText:
        return QStringLiteral("''");
    case ColumnDefault::None:
    case ColumnDefault::Identity:
        break;
    }
    return {};
}

// The clause starts with a space because ddl appends it straight after the closing parenthesis.
QString onDeleteSql(OnDelete action)
{
    switch (action) {
    case OnDelete::Cascade:
        return QStringLiteral(" ON DELETE CASCADE");
    case OnDelete::SetNull:
        return QStringLiteral(" ON DELETE SET NULL");
    case OnDelete::Restrict:
        // SQLite reports RESTRICT as a trigger failure; NO ACTION refuses the same deletes (the
        // keys are checked at the end of each statement) and reports a foreign-key failure.
    case OnDelete::NoAction:
        break;
    }
    return {};
}

} // namespace

QStringList Schema::ddl(const TableDef& t)
{
    QStringList parts;
    for (const ColumnDef& c : t.columns) {
        QString line = quoted(c.name) + QLatin1Char(' ') + sqlType(c.type);
        // A whole-number key comes out as exactly INTEGER PRIMARY KEY, which SQLite treats as the
        // rowid and numbers itself when an insert omits it.
        if (c.name == t.primaryKey)
            line += QStringLiteral(" PRIMARY KEY");
        // SQLite lets a non-integer primary key hold NULL unless NOT NULL is spelled out.
        if (!c.nullable || c.name == t.primaryKey)
            line += QStringLiteral(" NOT NULL");
        if (const QString d = defaultSql(c); !d.isEmpty())
            line += QStringLiteral(" DEFAULT ") + d;
        parts.append(line);
    }
    // Table constraints must follow all column definitions in SQLite's grammar.
    for (const QStringList& key : t.uniqueKeys) {
        QStringList cols;
        for (const QString& c : key)
            cols.append(quoted(c));
        parts.append(
            QStringLiteral("CONSTRAINT %1 UNIQUE (%2)")
                .arg(quoted(t.name + QLatin1Char('_') + key.join(QLatin1Char('_')) + QStringLiteral("_key")),
                     cols.join(QStringLiteral(", "))));
    }
    for (const ForeignKeyDef& fk : t.foreignKeys) {
        if (!fk.enforced)
            continue;
        parts.append(QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)%5")
                         .arg(quoted(fk.name), quoted(fk.column), quoted(fk.refTable), quoted(fk.refColumn),
                              onDeleteSql(fk.onDelete)));
    }
    QStringList out;
    out.append(QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
                   .arg(quoted(t.name), parts.join(QStringLiteral(",\n  "))));

    // The merchant's lists are read by owner, newest first; embeds and cascades go through the
    // foreign-key columns.
    QList<QStringList> indexes;
    bool ownerKeyed = false;
    // SQLite backs each UNIQUE constraint with an index, so one starting with user_id already
    // serves reads by owner. Every unique key needs at least one column for first() to be valid.
    for (const QStringList& key : t.uniqueKeys)
        ownerKeyed = ownerKeyed || key.first() == QLatin1String("user_id");
    if (t.column(QStringLiteral("user_id")) && !ownerKeyed) {
        if (t.column(QStringLiteral("created_at")))
            indexes.append({QStringLiteral("user_id"), QStringLiteral("created_at")});
        else
            indexes.append({QStringLiteral("user_id")});
    }
    // Only the leading column of an index counts as covering a lookup. With user_id, created_at
    // and keys on user_id and group_id, and no unique keys, this leaves (user_id, created_at) and
    // (group_id). Keys that are not enforced are indexed as well.
    for (const ForeignKeyDef& fk : t.foreignKeys) {
        bool covered = fk.column == t.primaryKey;
        for (const QStringList& key : t.uniqueKeys)
            covered = covered || key.first() == fk.column;
        for (const QStringList& idx : indexes)
            covered = covered || idx.first() == fk.column;
        if (!covered)
            indexes.append({fk.column});
    }
    for (const QStringList& idx : indexes) {
        const ForeignKeyDef* sparse = nullptr;
        // Only an index on exactly the sparse column becomes partial; a composite one led by it
        // must still hold every row.
        for (const ForeignKeyDef& fk : t.foreignKeys)
            if (fk.sparse && idx == QStringList{fk.column})
                sparse = &fk;
        if (sparse) {
            out.append(sparseIndexSql(t, *sparse));
            continue;
        }
        QStringList cols;
        for (const QString& c : idx)
            cols.append(quoted(c));
        out.append(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                       .arg(quoted(indexName(t, idx)), quoted(t.name), cols.join(QStringLiteral(", "))));
    }
    return out;
}

// SQLite index names are shared across the whole database, so the table name prefix keeps equal
// column lists in two tables apart.
QString Schema::indexName(const TableDef& t, const QStringList& columns)
{
    return t.name + QLatin1Char('_') + columns.join(QLatin1Char('_')) + QStringLiteral("_idx");
}

// SQLite can use this partial index for an equality on the column, since that already implies it
// is not NULL.
QString Schema::sparseIndexSql(const TableDef& t, const ForeignKeyDef& fk)
{
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3) WHERE %3 IS NOT NULL")
        .arg(quoted(indexName(t, {fk.column})), quoted(t.name), quoted(fk.column));
}

} // namespace velto::local
