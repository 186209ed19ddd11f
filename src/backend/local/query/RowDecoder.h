#pragma once

#include "core/RowMap.h"

#include <QHash>
#include <QList>
#include <QString>

namespace velto::local {

class Statement;
struct Plan;
struct TableDef;

// What the rows of one result (and of the pages that continue it) hold once between them: an
// embedded row by its plan node and stored row (a thousand contracts of one customer embed one
// copy of it). Values are shared as Qt shares them: a row that changes one gets its own copy.
struct SharedValues
{
    QHash<std::pair<int, qint64>, QVariant> embeds;
};

// Turns what the store holds into the rows a client receives: the current result of a compiled
// statement, with its to-one embeds nested, and the copy of a row the change log keeps as JSON.
class RowDecoder
{
public:
    // `plan` and `shared` must outlive the decoder; `shared` belongs to rows of this plan only.
    explicit RowDecoder(const Plan& plan, SharedValues* shared = nullptr);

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
    SharedValues* m_shared;
    QList<Slot> m_slots; // by to-many embed
};

} // namespace velto::local
