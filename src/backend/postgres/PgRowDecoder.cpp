/*
 * Turns a statement's result into client rows by following a list of shapes, where shape 0 is the
 * statement's own row and an embedding field holds the index of another shape. rows() walks the
 * result's columns from left to right, decoding plain columns from text and recursing into joined
 * relations. Relations that arrive as JSON take a second path, where embedded() and shapedRow()
 * call each other for each deeper level. record() uses no shapes and picks the values of a JSON
 * object by column name.
 */
#include "backend/postgres/PgRowDecoder.h"

#include "backend/local/query/ValueCodec.h"
#include "backend/postgres/PgConnection.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velto::pg::decode {

using local::ColumnDef;
using local::ColumnType;

namespace {

// Declared ahead because it and embedded() call each other.
RowMap shapedRow(const QList<PgShape>& shapes, int shape, const QJsonArray& values);

// The JSON carries values without names: a to-many field holding [[1,"a"],[2,"b"]] becomes two
// rows. A null gives a null value for a to-one field and an empty list for a to-many one.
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

// Values belong to fields by position, so the server has to write them in the shape's field order.
// A position past the array's end reads as an undefined JSON value.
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

namespace {

// The server's text of a moment in UTC ("2025-07-01 10:00:00.123456") in the client's form
// ("2025-07-01T10:00:00.123", with "+00:00" for a zoned one).
QString momentText(const char* data, int length, bool zoned)
{
    QString out = QString::fromLatin1(data, length);
    // The seconds end at character 19 and the space between date and time is character 10; the
    // edits below rely on both.
    if (out.size() < 19 || out.at(10) != QLatin1Char(' '))
        return out; // "infinity" and the like stay as they are
    out[10] = QLatin1Char('T');
    QString fraction = out.size() > 20 && out.at(19) == QLatin1Char('.') ? out.mid(20, 3) : QString();
    fraction = fraction.leftJustified(3, QLatin1Char('0'));
    out = out.left(19) + QLatin1Char('.') + fraction;
    // The offset the server wrote is not looked at, so this is true only while the session's time
    // zone is UTC.
    if (zoned)
        out += QLatin1String("+00:00");
    return out;
}

} // namespace

QVariant text(const ColumnDef& column, const char* data, int length)
{
    // This views the result's memory without copying it, so the result has to stay alive during
    // the call.
    const QByteArray bytes = QByteArray::fromRawData(data, length);
    switch (column.type) {
    case ColumnType::BigInt:
    case ColumnType::Integer: {
        bool ok = false;
        const qint64 v = bytes.toLongLong(&ok);
        // Text that does not parse as a 64-bit integer leaves the switch and is returned as a
        // string.
        if (ok)
            return v;
        break;
    }
    case ColumnType::Numeric: {
        // Whole amounts (the usual case: dinars) come back as whole numbers.
        bool ok = false;
        // 1500 returns here as an integer, while 12.50 fails the parse and goes on as the double
        // 12.5.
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

// The values of `shape` from the result's columns at `column` on, which it moves past them.
RowMap columnsRow(const QList<PgShape>& shapes, int shape, const PgResult& result, int r, int& column)
{
    const PgShape& s = shapes.at(shape);
    QList<QVariant> values;
    values.reserve(s.fields.size());
    for (const PgShape::Field& f : s.fields) {
        // A joined relation takes one marker column followed by its own fields. For id,
        // author(name) and title the columns are 0 for id, 1 for the marker, 2 for name and 3 for
        // title.
        const int c = column++;
        if (f.kind == PgShape::Field::Kind::ToOne && f.joined) {
            // Decoded even when the relation is absent, because the recursion is what moves the
            // column past its fields; skipping it would shift each later value.
            const RowMap joined = columnsRow(shapes, f.shape, result, r, column);
            // The marker tells a missing relation from a present one whose columns all happen to
            // be null.
            const bool present = !result.isNull(r, c) && result.raw(r, c)[0] == 't';
            values.append(present ? QVariant::fromValue(joined) : QVariant());
        } else if (result.isNull(r, c)) {
            // An aggregate over no rows is null in SQL, and the client gets an empty list for it.
            values.append(f.kind == PgShape::Field::Kind::ToMany ? QVariant::fromValue(RowList())
                                                                 : QVariant());
        } else if (f.kind == PgShape::Field::Kind::Column) {
            values.append(text(*f.column, result.raw(r, c), result.length(r, c)));
        } else {
            const QJsonDocument doc =
                QJsonDocument::fromJson(QByteArray::fromRawData(result.raw(r, c), result.length(r, c)));
            // Anything but a JSON array is passed on as null, which embedded() turns into a null
            // value or an empty list.
            values.append(embedded(shapes, f, doc.isArray() ? QJsonValue(doc.array()) : QJsonValue()));
        }
    }
    return RowMap(s.keys, std::move(values));
}

} // namespace

RowList rows(const PgResult& result, const QList<PgShape>& shapes)
{
    RowList out;
    // Without shapes there is nothing to decode by, so the answer is empty whatever the result
    // holds.
    if (shapes.isEmpty())
        return out;
    const int n = result.rows();
    out.reserve(n);
    for (int r = 0; r < n; ++r) {
        int column = 0;
        out.append(columnsRow(shapes, 0, result, r, column));
    }
    return out;
}

RowMap record(const local::TableDef& table, const QJsonObject& object)
{
    RowMap out;
    for (const ColumnDef& c : table.columns) {
        // Secret columns are dropped even when the server sent them. A column present with a JSON
        // null is kept, since only absence is tested.
        if (c.secret || !object.contains(c.name))
            continue;
        out.insert(c.name, local::decodeJson(c, object.value(c.name)));
    }
    return out;
}

} // namespace velto::pg::decode
