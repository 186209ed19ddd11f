#pragma once

#include "core/RowMap.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <optional>

struct sqlite3_stmt;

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

    // The rows of a to-one embed read by key (Plan::toOneByKey), by the key the parent's rows
    // name: each key is read once, and its row (null where none is visible) goes to every row
    // that names it.
    struct KeyedRow
    {
        QVariant stored;   // the key as stored, bound to the embed's statement
        QVariant value;    // the parent's column, decoded once
        QVariant row;      // the embedded row, or null
        bool read = false; // whether the embed's statement has answered for this key
    };
    struct KeyedRows
    {
        QHash<QByteArray, int> byText;  // a text key by its bytes
        QHash<QByteArray, int> byOther; // another key by its type and bytes
        QList<KeyedRow> rows;
        std::shared_ptr<SharedValues> embedded; // what the embed's own rows share
        QList<int> unread;                      // rows added since the embed's statement last ran
        // The same embed's rows in the values these were renewed from (see carriedOver), if any.
        const KeyedRows* before = nullptr;
        // The row of the key in the statement's `column`, added unread when it is new (taken
        // over, read, when `before` holds it); -1 for a null key.
        int find(const Statement& stmt, int column);
        // The row of a key already read, or none.
        const KeyedRow* readRow(bool text, const QByteArray& probe) const;
    };
    QList<KeyedRows> byKey; // by Plan::toOneByKey, once the first row is read
    // The values these were renewed from, which `before` looks into.
    std::shared_ptr<const SharedValues> previous;

    // The values held, those of the embeds' own rows included (not those of `previous`).
    qsizetype held() const;

    // What the next page of a list shares with the pages before it: `kept` itself while it holds
    // no more than `most` values, else values that start afresh and take over from `kept` the
    // rows of the keys the next pages name again; those not named by then go with the renewal
    // after. A long list so holds its most recent keys rather than every one it ever named: no
    // table grows without end, and what goes is let go of a bounded part at a time.
    static std::shared_ptr<SharedValues> carriedOver(const std::shared_ptr<SharedValues>& kept,
                                                     qsizetype most);
};

// The key rows of a to-one embed read by key refer to, by Plan::toOneByKey: -1 for a null key.
using KeyedRefs = QVarLengthArray<int, 4>;

// Turns what the store holds into the rows a client receives: the current result of a compiled
// statement, with its to-one embeds nested, and the copy of a row the change log keeps as JSON.
class RowDecoder
{
public:
    // `plan` and `shared` must outlive the decoder; `shared` belongs to rows of this plan only.
    explicit RowDecoder(const Plan& plan, SharedValues* shared = nullptr);

    // The statement's current row. A to-many embed is an empty list until placeToMany fills it;
    // a to-one embed read by key is null until its key is read: `refs` receives the keys the
    // row names (see SharedValues::byKey).
    RowMap row(const Statement& stmt, KeyedRefs* refs = nullptr) const;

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

    RowMap nodeRow(const Statement& stmt, int node, const JoinedRows& joined, const KeyedRefs* refs) const;
    QVariant columnValue(const Statement& stmt, int resultIndex, const ColumnDef& column) const;
    // The value of the parent's column that joins the to-one embed `child`, shared with the rows
    // joined to the same stored row.
    QVariant joinKeyValue(const Statement& stmt, int resultIndex, const ColumnDef& column, int child,
                          const JoinedRows& joined) const;
    // The value of the parent's column that holds the key of the to-one embed read by key
    // `embed`, shared with the rows that name the same key.
    QVariant keyValue(const Statement& stmt, int resultIndex, const ColumnDef& column, int embed,
                      int keyed) const;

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
    // By field of the statement's table: the to-one embed read by key whose key the field's
    // column holds, else -1.
    QList<int> m_keyOf;
};

} // namespace velto::local
