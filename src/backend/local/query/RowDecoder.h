#pragma once

#include "core/RowMap.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <optional>

namespace velto::local {

class Statement;
struct ColumnDef;
struct Plan;
struct TableDef;

// What the rows of one result (and of the pages that continue it) hold once between them: an
// embedded row by its plan node and stored row (a thousand contracts of one customer embed one
// copy of it), and the parent's column that row was joined by (their `customer_id` text), kept
// with the stored text it was decoded from. Values are shared as Qt shares them: a row that
// changes one gets its own copy.
struct SharedValues
{
    struct JoinKey
    {
        QByteArray stored;
        QVariant value;
    };
    QHash<std::pair<int, qint64>, QVariant> embeds;
    QHash<std::pair<int, qint64>, JoinKey> joinKeys;
    // The texts of calendar days ("yyyy-MM-dd"), by their digits: a long list holds a few hundred
    // distinct days among its rows.
    QHash<int, QVariant> days;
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
    // The stored row each to-one embed of the current statement row joined, by node; none where
    // it joined none. Read once per row: the embed and the column that joins it both need it.
    using JoinedRows = QVarLengthArray<std::optional<qint64>, 8>;

    RowMap nodeRow(const Statement& stmt, int node, const JoinedRows& joined) const;
    QVariant columnValue(const Statement& stmt, int resultIndex, const ColumnDef& column) const;
    // The value of the parent's column that joins the to-one embed `child`, shared with the rows
    // joined to the same stored row.
    QVariant joinKeyValue(const Statement& stmt, int resultIndex, const ColumnDef& column, int child,
                          const JoinedRows& joined) const;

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
    // By node and field: the to-one embed of the node that the field's column joins, else -1.
    QList<QList<int>> m_joinedBy;
};

} // namespace velto::local
