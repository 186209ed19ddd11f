#include "backend/local/query/RowDecoder.h"

#include "backend/local/query/QueryCompiler.h"
#include "backend/local/query/ValueCodec.h"
#include "backend/local/store/Database.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

namespace velto::local {

namespace {

// A stored value straight from the statement, without an intermediate variant for the common
// cases (the result of a page is decoded thousands of times).
QVariant decodeColumn(const Statement& stmt, int i, const ColumnDef& column)
{
    sqlite3_stmt* h = stmt.handle();
    const int type = sqlite3_column_type(h, i);
    if (type == SQLITE_NULL)
        return QVariant();
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Uuid:
    case ColumnType::Date:
    case ColumnType::Timestamp:
    case ColumnType::TimestampTz:
        if (type == SQLITE_TEXT)
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(h, i)),
                                     sqlite3_column_bytes(h, i));
        break;
    case ColumnType::BigInt:
    case ColumnType::Integer:
    case ColumnType::Numeric:
        if (type == SQLITE_INTEGER)
            return qint64(sqlite3_column_int64(h, i));
        if (type == SQLITE_FLOAT)
            return decodeStored(column, sqlite3_column_double(h, i));
        break;
    case ColumnType::Boolean:
        if (type == SQLITE_INTEGER)
            return sqlite3_column_int64(h, i) != 0;
        break;
    case ColumnType::Json:
        break;
    }
    return decodeStored(column, stmt.raw(i));
}

// The field indices leading from the statement's table to `node` through to-one embeds.
QList<int> pathTo(const Plan& plan, int node)
{
    if (node == 0)
        return {};
    for (int parent = 0; parent < plan.nodes.size(); ++parent) {
        const auto& fields = plan.nodes.at(parent).fields;
        for (int f = 0; f < fields.size(); ++f)
            if (fields.at(f).kind == PlanNode::Field::Kind::ToOne && fields.at(f).child == node)
                return pathTo(plan, parent) << f;
    }
    return {};
}

void setAt(RowMap& row, const QList<int>& path, int depth, int field, const QVariant& value)
{
    if (depth == path.size()) {
        row.insert(row.keyAt(field), value);
        return;
    }
    const int at = path.at(depth);
    const QVariant embedded = row.valueAt(at);
    if (embedded.metaType() != QMetaType::fromType<RowMap>())
        return; // the to-one embed is absent: nothing to hang the list on
    RowMap child = embedded.value<RowMap>();
    setAt(child, path, depth + 1, field, value);
    row.insert(row.keyAt(at), QVariant::fromValue(child));
}

} // namespace

RowDecoder::RowDecoder(const Plan& plan, SharedValues* shared) : m_plan(plan), m_shared(shared)
{
    for (int t = 0; t < plan.toMany.size(); ++t) {
        const Plan::ToMany& many = plan.toMany.at(t);
        Slot slot;
        slot.path = pathTo(plan, many.node);
        const auto& fields = plan.nodes.at(many.node).fields;
        for (int f = 0; f < fields.size(); ++f)
            if (fields.at(f).kind == PlanNode::Field::Kind::ToMany && fields.at(f).child == t)
                slot.field = f;
        m_slots.append(slot);
    }
}

RowMap RowDecoder::row(const Statement& stmt) const
{
    return nodeRow(stmt, 0);
}

RowMap RowDecoder::nodeRow(const Statement& stmt, int nodeIndex) const
{
    const PlanNode& node = m_plan.nodes.at(nodeIndex);
    QList<QVariant> values;
    values.reserve(node.fields.size());
    for (const PlanNode::Field& f : node.fields) {
        switch (f.kind) {
        case PlanNode::Field::Kind::Column:
            values.append(decodeColumn(stmt, f.resultIndex, *f.column));
            break;
        case PlanNode::Field::Kind::ToOne: {
            const int presence = m_plan.nodes.at(f.child).presenceIndex;
            if (stmt.isNull(presence)) {
                values.append(QVariant());
                break;
            }
            if (!m_shared) {
                values.append(QVariant::fromValue(nodeRow(stmt, f.child)));
                break;
            }
            // One statement reads one state of the file: the same joined row decodes the same.
            const std::pair<int, qint64> key{f.child, stmt.int64(presence)};
            auto it = m_shared->embeds.constFind(key);
            if (it == m_shared->embeds.cend())
                it = m_shared->embeds.insert(key, QVariant::fromValue(nodeRow(stmt, f.child)));
            values.append(*it);
            break;
        }
        case PlanNode::Field::Kind::ToMany:
            values.append(QVariant::fromValue(RowList{}));
            break;
        }
    }
    return RowMap(node.keys, std::move(values));
}

void RowDecoder::placeToMany(RowMap& row, int many, const RowList& rows) const
{
    const Slot& slot = m_slots.at(many);
    setAt(row, slot.path, 0, slot.field, QVariant::fromValue(rows));
}

RowMap RowDecoder::fromJson(const TableDef& table, const QString& json)
{
    RowMap row;
    if (json.isEmpty())
        return row;
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    for (const ColumnDef& c : table.columns) {
        if (c.secret)
            continue;
        const auto it = o.constFind(c.name);
        if (it != o.constEnd())
            row.insert(c.name, decodeJson(c, *it));
    }
    return row;
}

} // namespace velto::local
