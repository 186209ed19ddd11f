#pragma once

#include "core/RowMap.h"

#include <QList>
#include <QString>

namespace velto::local {

class Statement;
struct Plan;
struct TableDef;

// Turns what the store holds into the rows a client receives: the current result of a compiled
// statement, with its to-one embeds nested, and the copy of a row the change log keeps as JSON.
class RowDecoder
{
public:
    // `plan` must outlive the decoder.
    explicit RowDecoder(const Plan& plan);

    // The statement's current row. A to-many embed is an empty list until placeToMany fills it.
    RowMap row(const Statement& stmt) const;

    // Puts the rows of the plan's to-many embed `many` into `row`, under the to-one embeds that
    // lead to its owner; nothing when one of those embeds is absent.
    void placeToMany(RowMap& row, int many, const RowList& rows) const;

    // A change log's JSON copy of a row of `table`: its known columns in their client types,
    // without the secret ones.
    static RowMap fromJson(const TableDef& table, const QString& json);

private:
    RowMap nodeRow(const Statement& stmt, int node) const;

    // Where a to-many embed's list goes in a row of the statement's table: the to-one fields
    // that lead to its owner, then the owner's field.
    struct Slot
    {
        QList<int> path;
        int field = -1;
    };

    const Plan& m_plan;
    QList<Slot> m_slots; // by to-many embed
};

} // namespace velto::local
