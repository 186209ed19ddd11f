/*
 * Builds the table catalogue once, on first use, and answers name lookups from it. Tables sit in a
 * list, with a hash from name to position. Relations are looked up through table(), so internal
 * tables never appear at either end.
 */
#include "backend/local/Schema.h"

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

Schema::Schema()
{
    definePublicTables(*this);
    defineInternalTables(*this);
}

const Schema& Schema::instance()
{
    static const Schema schema;
    return schema;
}

void Schema::addTable(TableDef table)
{
    // Taken before the append, the size is the new table's own position: 0 for the first. A
    // repeated name leads to the later entry.
    m_index.insert(table.name, int(m_tables.size()));
    m_tables.append(std::move(table));
}

const TableDef* Schema::anyTable(const QString& name) const
{
    const int i = m_index.value(name, -1);
    return i >= 0 ? &m_tables.at(i) : nullptr;
}

const TableDef* Schema::table(const QString& name) const
{
    const TableDef* t = anyTable(name);
    return t && !t->internal ? t : nullptr;
}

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
    // A table that references itself has its keys listed above as to-one; a second pass would list
    // each of them twice.
    if (from != to) {
        for (const ForeignKeyDef& fk : b->foreignKeys)
            if (fk.refTable == from)
                out.append(Relation{&fk, b, false});
    }
    return out;
}

} // namespace velto::local
