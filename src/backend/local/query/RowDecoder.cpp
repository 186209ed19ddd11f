/*
 * Decodes the current row of a SQLite statement into nested RowMaps, keeping values that recur
 * between rows once in a SharedValues. The constructor turns the plan into index tables, so no
 * names are compared per row. For each row, row() first notes which stored row each join reached
 * and which keyed rows are named, and only then does nodeRow build the maps, recursing into joined
 * embeds. To-many lists start empty and are written in afterwards by placeToMany, along a path
 * worked out in advance. The change log's JSON copies take a separate route that uses neither plan
 * nor shared values.
 */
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
    // SQLite lets a column hold a value of another storage class than its declared type, so each
    // fast path also checks the class. A mismatch breaks out of the switch to the general decoding
    // at the end, as JSON does.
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

// The digits of a day stored as "yyyy-MM-dd" as one number (yyyymmdd), which gives that text back
// exactly; -1 for any other text.
int storedDayKey(const char* text, int length)
{
    // The length is tested first, which keeps the reads at 4 and 7 inside the text.
    if (length != 10 || text[4] != '-' || text[7] != '-')
        return -1;
    int key = 0;
    for (int i = 0; i < 10; ++i) {
        if (i == 4 || i == 7)
            continue;
        if (text[i] < '0' || text[i] > '9')
            return -1;
        // "2024-03-15" grows as 2, 20, 202, 2024, 20240, up to 20240315. Eight digits fit an int,
        // and the fixed length keeps leading zeros recoverable. The calendar is not checked: the
        // number only identifies the text.
        key = key * 10 + (text[i] - '0');
    }
    return key;
}

// The field indices leading from the statement's table to `node` through to-one embeds.
QList<int> pathTo(const Plan& plan, int node)
{
    if (node == 0)
        return {};
    // Works upwards from the node: with node 2 in field 3 of node 1, and node 1 in field 5 of node
    // 0, the result for node 2 is [5, 3].
    for (int parent = 0; parent < plan.nodes.size(); ++parent) {
        const auto& fields = plan.nodes.at(parent).fields;
        for (int f = 0; f < fields.size(); ++f)
            if (fields.at(f).kind == PlanNode::Field::Kind::ToOne && fields.at(f).child == node)
                return pathTo(plan, parent) << f;
    }
    return {};
}

// Follows `path` from `depth` on and sets `field` in the map at its end. With path [5, 3] and
// field 2, it opens field 5, then field 3 within that, and sets field 2 there.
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
    // The child was changed as a copy taken out of the variant, so each level must write it back
    // or the change is lost. Other rows that share the embed keep theirs as it was.
    row.insert(row.keyAt(at), QVariant::fromValue(child));
}

} // namespace

qsizetype SharedValues::held() const
{
    // Counts entries, not bytes, so the limit given to carriedOver is a number of values.
    qsizetype count = embeds.size() + joinKeys.size() + days.size();
    for (const KeyedRows& keyed : byKey)
        count += keyed.rows.size() + (keyed.embedded ? keyed.embedded->held() : 0);
    return count;
}

int SharedValues::KeyedRows::find(const Statement& stmt, int column)
{
    sqlite3_stmt* h = stmt.handle();
    const int type = sqlite3_column_type(h, column);
    if (type == SQLITE_NULL)
        return -1;
    QHash<QByteArray, int>* index = &byText;
    QByteArray probe;
    if (type == SQLITE_TEXT) {
        // Looked up by the statement's own bytes; copied only when the key is new.
        probe = QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_column_text(h, column)),
                                        sqlite3_column_bytes(h, column));
    } else {
        // Other storage classes get their own index, with the class as first byte: the integer 7
        // and a one-byte blob "7" have the same bytes but remain two keys.
        index = &byOther;
        probe = QByteArray(1, char(type)) +
                QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(h, column)),
                           sqlite3_column_bytes(h, column));
    }
    const auto known = index->constFind(probe);
    if (known != index->cend())
        return *known;
    // Rows are only appended, so a position handed out in KeyedRefs goes on naming the same key.
    const int at = int(rows.size());
    // A row found in the earlier values is copied whole, with its decoded column and embedded row,
    // and its key is not queued for reading again.
    const KeyedRow* earlier = before ? before->readRow(type == SQLITE_TEXT, probe) : nullptr;
    rows.append(earlier ? *earlier : KeyedRow{stmt.raw(column), {}, {}, false});
    // The index needs its own copy of the bytes, as a text probe only borrows the statement's
    // memory, which does not outlast the next step.
    index->insert(QByteArray(probe.constData(), probe.size()), at);
    if (!earlier)
        unread.append(at);
    return at;
}

const SharedValues::KeyedRow* SharedValues::KeyedRows::readRow(bool text, const QByteArray& probe) const
{
    const QHash<QByteArray, int>& index = text ? byText : byOther;
    const auto known = index.constFind(probe);
    // A key that was named but not yet answered counts as unknown, so the newer values queue it
    // themselves instead of taking over an empty row.
    if (known == index.cend() || !rows.at(*known).read)
        return nullptr;
    return &rows.at(*known);
}

std::shared_ptr<SharedValues> SharedValues::carriedOver(const std::shared_ptr<SharedValues>& kept,
                                                        qsizetype most)
{
    if (!kept)
        return std::make_shared<SharedValues>();
    // The limit is inclusive: with `most` at 5000, values holding 5000 entries are kept and 5001
    // bring a renewal.
    if (kept->held() <= most)
        return kept;
    // Only one renewal back is looked into: what `kept` took over is its own, and the values
    // it was renewed from go now.
    kept->previous.reset();
    auto next = std::make_shared<SharedValues>();
    next->days = kept->days; // a few hundred at most
    next->byKey.resize(kept->byKey.size());
    for (qsizetype t = 0; t < kept->byKey.size(); ++t) {
        KeyedRows& from = kept->byKey[t];
        // This pointer leads into the values released above, so it is cleared before a lookup
        // could follow it.
        from.before = nullptr;
        // A plain pointer into the list of `kept`: it holds only while that list is not resized
        // and `kept` lives, which `previous` below ensures.
        next->byKey[t].before = &from;
        // Each embed's own values are measured against `most` separately, so a small set may be
        // carried on unchanged while its parent is renewed.
        next->byKey[t].embedded = from.embedded ? carriedOver(from.embedded, most) : nullptr;
    }
    next->previous = kept;
    return next;
}

RowDecoder::RowDecoder(const Plan& plan, SharedValues* shared) : m_plan(plan), m_shared(shared)
{
    // row() and nodeRow use the shared values without a check when the plan has embeds read by
    // key.
    Q_ASSERT(plan.toOneByKey.isEmpty() || shared);
    if (m_shared && m_shared->byKey.size() < plan.toOneByKey.size())
        m_shared->byKey.resize(plan.toOneByKey.size());
    if (!plan.nodes.isEmpty()) {
        const PlanNode& base = plan.nodes.first();
        // -1 marks a field that holds no embed's key. Secret columns keep it, and where two embeds
        // use the same column, the later one is recorded.
        m_keyOf = QList<int>(base.fields.size(), -1);
        for (int t = 0; t < plan.toOneByKey.size(); ++t)
            for (int f = 0; f < base.fields.size(); ++f) {
                const PlanNode::Field& column = base.fields.at(f);
                if (column.kind == PlanNode::Field::Kind::Column && !column.column->secret &&
                    column.column->name == plan.toOneByKey.at(t).column)
                    m_keyOf[f] = t;
            }
    }
    for (int t = 0; t < plan.toMany.size(); ++t) {
        const Plan::ToMany& many = plan.toMany.at(t);
        Slot slot;
        slot.path = pathTo(plan, many.node);
        const auto& fields = plan.nodes.at(many.node).fields;
        // A field's `child` depends on its kind: for a to-many field it is a position in
        // plan.toMany, for a to-one field a position in plan.nodes.
        for (int f = 0; f < fields.size(); ++f)
            if (fields.at(f).kind == PlanNode::Field::Kind::ToMany && fields.at(f).child == t)
                slot.field = f;
        m_slots.append(slot);
    }
    for (const PlanNode& node : plan.nodes) {
        QList<int> joinedBy(node.fields.size(), -1);
        // Without shared values every entry stays -1, which keeps nodeRow from calling
        // joinKeyValue, where they are required.
        if (m_shared) {
            for (const PlanNode::Field& embed : node.fields) {
                if (embed.kind != PlanNode::Field::Kind::ToOne)
                    continue;
                const QString& by = plan.nodes.at(embed.child).joinColumn;
                for (int f = 0; f < node.fields.size(); ++f) {
                    const PlanNode::Field& column = node.fields.at(f);
                    if (column.kind == PlanNode::Field::Kind::Column && !column.column->secret &&
                        column.column->name == by)
                        joinedBy[f] = embed.child;
                }
            }
        }
        m_joinedBy.append(joinedBy);
    }
}

RowMap RowDecoder::row(const Statement& stmt, KeyedRefs* refs) const
{
    JoinedRows joined(m_plan.nodes.size());
    for (int n = 1; n < m_plan.nodes.size(); ++n) {
        // A join that matched nothing leaves its presence column NULL, and the node's entry stays
        // empty. Node 0 is the statement's own table and is skipped.
        const int presence = m_plan.nodes.at(n).presenceIndex;
        if (presence >= 0 && !stmt.isNull(presence))
            joined[n] = stmt.int64(presence);
    }
    KeyedRefs own;
    if (!refs)
        refs = &own;
    refs->resize(m_plan.toOneByKey.size());
    // Must come before nodeRow, which uses these positions to reach the keyed rows. A key met for
    // the first time is also queued as unread here.
    for (int t = 0; t < m_plan.toOneByKey.size(); ++t)
        (*refs)[t] = m_shared->byKey[t].find(stmt, m_plan.toOneByKey.at(t).keyIndex);
    return nodeRow(stmt, 0, joined, refs);
}

QVariant RowDecoder::columnValue(const Statement& stmt, int resultIndex, const ColumnDef& column) const
{
    if (!m_shared || column.type != ColumnType::Date)
        return decodeColumn(stmt, resultIndex, column);
    sqlite3_stmt* h = stmt.handle();
    if (sqlite3_column_type(h, resultIndex) != SQLITE_TEXT)
        return decodeColumn(stmt, resultIndex, column);
    const int key = storedDayKey(reinterpret_cast<const char*>(sqlite3_column_text(h, resultIndex)),
                                 sqlite3_column_bytes(h, resultIndex));
    // Text that is not in day form has no number to be shared under, so it is decoded for this row
    // alone.
    if (key < 0)
        return decodeColumn(stmt, resultIndex, column);
    auto known = m_shared->days.constFind(key);
    if (known == m_shared->days.cend())
        known = m_shared->days.insert(key, decodeColumn(stmt, resultIndex, column));
    return *known;
}

QVariant RowDecoder::joinKeyValue(const Statement& stmt, int resultIndex, const ColumnDef& column, int child,
                                  const JoinedRows& joined) const
{
    sqlite3_stmt* h = stmt.handle();
    if (!joined.at(child) || sqlite3_column_type(h, resultIndex) != SQLITE_TEXT)
        return decodeColumn(stmt, resultIndex, column);
    // The join matched the stored row, so this text is its key; kept with the bytes it was
    // decoded from all the same, and shared only where they are the same.
    const QByteArrayView stored(reinterpret_cast<const char*>(sqlite3_column_text(h, resultIndex)),
                                sqlite3_column_bytes(h, resultIndex));
    // Node and stored row together form the key, because two embedded tables may both have a row
    // 17.
    const std::pair<int, qint64> key{child, *joined.at(child)};
    const auto known = m_shared->joinKeys.constFind(key);
    if (known != m_shared->joinKeys.cend() && QByteArrayView(known->stored) == stored)
        return known->value;
    QVariant value = decodeColumn(stmt, resultIndex, column);
    // When the bytes differ, the first entry stays and this row simply uses its own decoded value.
    if (known == m_shared->joinKeys.cend())
        m_shared->joinKeys.insert(key, SharedValues::JoinKey{stored.toByteArray(), value});
    return value;
}

QVariant RowDecoder::keyValue(const Statement& stmt, int resultIndex, const ColumnDef& column, int embed,
                              int keyed) const
{
    sqlite3_stmt* h = stmt.handle();
    if (keyed < 0 || sqlite3_column_type(h, resultIndex) != SQLITE_TEXT)
        return decodeColumn(stmt, resultIndex, column);
    // The column as selected may differ from the key as stored (a column the caller sees on
    // some rows only): shared only where the bytes are the key's.
    const int keyIndex = m_plan.toOneByKey.at(embed).keyIndex;
    const QByteArrayView value(reinterpret_cast<const char*>(sqlite3_column_text(h, resultIndex)),
                               sqlite3_column_bytes(h, resultIndex));
    if (sqlite3_column_type(h, keyIndex) != SQLITE_TEXT ||
        value != QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(h, keyIndex)),
                                sqlite3_column_bytes(h, keyIndex)))
        return decodeColumn(stmt, resultIndex, column);
    SharedValues::KeyedRow& row = m_shared->byKey[embed].rows[keyed];
    // The first row that names the key decodes the column, and later ones reuse the result. A row
    // taken over at a renewal may bring its value along.
    if (!row.value.isValid())
        row.value = decodeColumn(stmt, resultIndex, column);
    return row.value;
}

RowMap RowDecoder::nodeRow(const Statement& stmt, int nodeIndex, const JoinedRows& joined,
                           const KeyedRefs* refs) const
{
    const PlanNode& node = m_plan.nodes.at(nodeIndex);
    const QList<int>& joinedBy = m_joinedBy.at(nodeIndex);
    return RowMap::build(node.keys, [&](int i) -> QVariant {
        const PlanNode::Field& f = node.fields.at(i);
        switch (f.kind) {
        case PlanNode::Field::Kind::Column:
            // The join is asked first, so a column that both joins an embed and holds a key is
            // shared through the join.
            if (joinedBy.at(i) >= 0)
                return joinKeyValue(stmt, f.resultIndex, *f.column, joinedBy.at(i), joined);
            // m_keyOf is indexed by the fields of node 0 only, hence the test of the node before
            // the lookup.
            if (nodeIndex == 0 && m_keyOf.at(i) >= 0)
                return keyValue(stmt, f.resultIndex, *f.column, m_keyOf.at(i), refs->at(m_keyOf.at(i)));
            return columnValue(stmt, f.resultIndex, *f.column);
        case PlanNode::Field::Kind::ToOneByKey: {
            const int keyed = refs->at(f.child);
            if (keyed < 0)
                return QVariant();
            const SharedValues::KeyedRow& row = m_shared->byKey.at(f.child).rows.at(keyed);
            // The value is handed out as it stands now: a row decoded before its key has been read
            // gets null here.
            return row.read ? row.row : QVariant();
        }
        case PlanNode::Field::Kind::ToOne: {
            if (!joined.at(f.child))
                return QVariant();
            if (!m_shared)
                return QVariant::fromValue(nodeRow(stmt, f.child, joined, refs));
            // One statement reads one state of the file: the same joined row decodes the same.
            const std::pair<int, qint64> key{f.child, *joined.at(f.child)};
            auto it = m_shared->embeds.constFind(key);
            // Decoding the embed may itself add deeper embeds to this hash and invalidate `it`, so
            // the iterator is taken anew from the insert, which runs after the nested call has
            // returned.
            if (it == m_shared->embeds.cend())
                it = m_shared->embeds.insert(key, QVariant::fromValue(nodeRow(stmt, f.child, joined, refs)));
            return *it;
        }
        case PlanNode::Field::Kind::ToMany:
            return QVariant::fromValue(RowList{});
        }
        return QVariant();
    });
}

void RowDecoder::placeToMany(RowMap& row, int many, const RowList& rows) const
{
    // Slots were appended in the order of plan.toMany, so the embed's number finds its slot
    // directly.
    const Slot& slot = m_slots.at(many);
    setAt(row, slot.path, 0, slot.field, QVariant::fromValue(rows));
}

RowMap RowDecoder::fromJson(const TableDef& table, const QString& json)
{
    RowMap row;
    if (json.isEmpty())
        return row;
    // Text that does not parse, or is not a JSON object, gives an empty object and therefore an
    // empty row.
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    for (const ColumnDef& c : table.columns) {
        if (c.secret)
            continue;
        const auto it = o.constFind(c.name);
        // A column missing from the JSON stays out of the row, while one present as null goes
        // through decodeJson.
        if (it != o.constEnd())
            row.insert(c.name, decodeJson(c, *it));
    }
    return row;
}

} // namespace velto::local
