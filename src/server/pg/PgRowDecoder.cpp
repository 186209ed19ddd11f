#include "server/pg/PgRowDecoder.h"

#include "backend/local/query/ValueCodec.h"
#include "server/pg/PgConnection.h"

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
    return RowMap::build(s.keys, [&](int i) {
        const PgShape::Field& f = s.fields.at(i);
        const QJsonValue v = values.at(i);
        return f.kind == PgShape::Field::Kind::Column ? local::decodeJson(*f.column, v)
                                                      : embedded(shapes, f, v);
    });
}

} // namespace

namespace {

// The server's text of a moment in UTC ("2025-07-01 10:00:00.123456") in the client's form
// ("2025-07-01T10:00:00.123", with "+00:00" for a zoned one).
QString momentText(const char* data, int length, bool zoned)
{
    if (length < 19 || data[10] != ' ')
        return QString::fromLatin1(data, length); // "infinity" and the like stay as they are
    // One allocation per value: a long list has one of these in every row.
    static constexpr char Offset[] = "+00:00";
    QString out(zoned ? 29 : 23, Qt::Uninitialized);
    QChar* d = out.data();
    for (int i = 0; i < 19; ++i)
        d[i] = QLatin1Char(data[i]);
    d[10] = QLatin1Char('T');
    d[19] = QLatin1Char('.');
    const bool fraction = length > 20 && data[19] == '.';
    for (int i = 0; i < 3; ++i) {
        const int at = 20 + i;
        d[20 + i] =
            QLatin1Char(fraction && at < length && data[at] >= '0' && data[at] <= '9' ? data[at] : '0');
    }
    if (zoned)
        for (int i = 0; i < 6; ++i)
            d[23 + i] = QLatin1Char(Offset[i]);
    return out;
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
    case ColumnType::TimestampTz:
    case ColumnType::Timestamp:
        return momentText(data, length, column.type == ColumnType::TimestampTz);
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

namespace {

// The columns a shape's values take in a statement's rows.
int columnsOf(const QList<PgShape>& shapes, int shape)
{
    int n = 0;
    for (const PgShape::Field& f : shapes.at(shape).fields)
        n += f.kind == PgShape::Field::Kind::ToOne && f.joined ? 1 + columnsOf(shapes, f.shape) : 1;
    return n;
}

// Decodes the rows of one result. An embedded row is decoded once and shared by every row that
// embeds it (a thousand contracts of one customer hold one copy of it).
class ColumnsDecoder
{
public:
    ColumnsDecoder(const QList<PgShape>& shapes, const PgResult& result)
        : m_shapes(shapes), m_result(result), m_joined(shapes.size()), m_widths(shapes.size())
    {
        for (int i = 0; i < shapes.size(); ++i)
            m_widths[i] = columnsOf(shapes, i);
    }

    // The values of `shape` from the result's columns at `column` on, which it moves past them.
    RowMap row(int shape, int r, int& column)
    {
        const PgShape& s = m_shapes.at(shape);
        // The values are made in the fields' order, each taking its columns of the result.
        return RowMap::build(s.keys, [&](int i) -> QVariant {
            const PgShape::Field& f = s.fields.at(i);
            const int c = column++;
            if (f.kind == PgShape::Field::Kind::ToOne && f.joined)
                return joined(f.shape, r, c, column);
            if (m_result.isNull(r, c))
                return f.kind == PgShape::Field::Kind::ToMany ? QVariant::fromValue(RowList()) : QVariant();
            if (f.kind == PgShape::Field::Kind::Column)
                return text(*f.column, m_result.raw(r, c), m_result.length(r, c));
            const QJsonDocument doc =
                QJsonDocument::fromJson(QByteArray::fromRawData(m_result.raw(r, c), m_result.length(r, c)));
            return embedded(m_shapes, f, doc.isArray() ? QJsonValue(doc.array()) : QJsonValue());
        });
    }

private:
    QVariant joined(int shape, int r, int keyColumn, int& column)
    {
        if (m_result.isNull(r, keyColumn)) {
            column += m_widths.at(shape);
            return QVariant();
        }
        // Looked up over the result's own bytes; only a new key is copied.
        const QByteArray key =
            QByteArray::fromRawData(m_result.raw(r, keyColumn), m_result.length(r, keyColumn));
        auto& known = m_joined[shape];
        const auto it = known.constFind(key);
        if (it != known.cend()) {
            column += m_widths.at(shape);
            return *it;
        }
        const QVariant value = QVariant::fromValue(row(shape, r, column));
        known.insert(QByteArray(key.constData(), key.size()), value);
        return value;
    }

    const QList<PgShape>& m_shapes;
    const PgResult& m_result;
    QList<QHash<QByteArray, QVariant>> m_joined; // by shape, by key
    QList<int> m_widths;
};

} // namespace

RowList rows(const PgResult& result, const QList<PgShape>& shapes)
{
    RowList out;
    if (shapes.isEmpty())
        return out;
    const int n = result.rows();
    out.reserve(n);
    ColumnsDecoder decoder(shapes, result);
    for (int r = 0; r < n; ++r) {
        int column = 0;
        out.append(decoder.row(0, r, column));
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
