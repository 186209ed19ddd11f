#include "backend/postgres/PgRowDecoder.h"

#include "backend/local/query/ValueCodec.h"
#include "backend/postgres/PgConnection.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velto::pg::decode {

using local::ColumnDef;
using local::ColumnType;

namespace {

RowMap shapedRow(const QList<PgShape>& shapes, int shape, const QJsonArray& values);

QVariant embedded(const QList<PgShape>& shapes, const PgShape::Field& field, const QJsonValue& value)
{
    if (field.kind == PgShape::Field::Kind::ToOne) {
        if (!value.isArray())
            return QVariant();
        return QVariant::fromValue(shapedRow(shapes, field.shape, value.toArray()));
    }
    RowList list;
    const QJsonArray rows = value.toArray();
    list.reserve(rows.size());
    for (const QJsonValue& r : rows)
        list.append(shapedRow(shapes, field.shape, r.toArray()));
    return QVariant::fromValue(list);
}

RowMap shapedRow(const QList<PgShape>& shapes, int shape, const QJsonArray& values)
{
    const PgShape& s = shapes.at(shape);
    QList<QVariant> out;
    out.reserve(s.fields.size());
    for (int i = 0; i < s.fields.size(); ++i) {
        const PgShape::Field& f = s.fields.at(i);
        const QJsonValue v = values.at(i);
        out.append(f.kind == PgShape::Field::Kind::Column ? local::decodeJson(*f.column, v)
                                                          : embedded(shapes, f, v));
    }
    return RowMap(s.keys, std::move(out));
}

} // namespace

QVariant text(const ColumnDef& column, const char* data, int length)
{
    const QByteArray bytes = QByteArray::fromRawData(data, length);
    switch (column.type) {
    case ColumnType::BigInt:
    case ColumnType::Integer: {
        bool ok = false;
        const qint64 v = bytes.toLongLong(&ok);
        if (ok)
            return v;
        break;
    }
    case ColumnType::Numeric: {
        // Whole amounts (the usual case: dinars) come back as whole numbers.
        bool ok = false;
        const qint64 whole = bytes.toLongLong(&ok);
        if (ok)
            return whole;
        return local::decodeStored(column, bytes.toDouble());
    }
    case ColumnType::Boolean:
        return length > 0 && data[0] == 't';
    case ColumnType::Json: {
        // A scalar JSON value is no document of its own; inside a list it is one.
        const QByteArray wrapped = '[' + bytes + ']';
        return local::decodeJson(column, QJsonDocument::fromJson(wrapped).array().at(0));
    }
    default:
        break;
    }
    return QString::fromUtf8(data, length);
}

RowList rows(const PgResult& result, const QList<PgShape>& shapes)
{
    RowList out;
    if (shapes.isEmpty())
        return out;
    const PgShape& root = shapes.first();
    const int n = result.rows();
    out.reserve(n);
    for (int r = 0; r < n; ++r) {
        QList<QVariant> values;
        values.reserve(root.fields.size());
        for (int c = 0; c < root.fields.size(); ++c) {
            const PgShape::Field& f = root.fields.at(c);
            if (result.isNull(r, c)) {
                values.append(f.kind == PgShape::Field::Kind::ToMany ? QVariant::fromValue(RowList())
                                                                     : QVariant());
                continue;
            }
            if (f.kind == PgShape::Field::Kind::Column) {
                values.append(text(*f.column, result.raw(r, c), result.length(r, c)));
                continue;
            }
            const QJsonDocument doc =
                QJsonDocument::fromJson(QByteArray::fromRawData(result.raw(r, c), result.length(r, c)));
            values.append(embedded(shapes, f, doc.isArray() ? QJsonValue(doc.array()) : QJsonValue()));
        }
        out.append(RowMap(root.keys, std::move(values)));
    }
    return out;
}

RowMap record(const local::TableDef& table, const QJsonObject& object)
{
    RowMap out;
    for (const ColumnDef& c : table.columns) {
        if (c.secret || !object.contains(c.name))
            continue;
        out.insert(c.name, local::decodeJson(c, object.value(c.name)));
    }
    return out;
}

} // namespace velto::pg::decode
