#include "backend/postgres/PgRowDecoder.h"

#include "backend/postgres/PgConnection.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace velto::pg::decode {

namespace {

// Doubles hold every whole number up to 2^53 exactly.
constexpr double MaxExactInteger = 9007199254740992.0;

QVariant number(double d)
{
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < MaxExactInteger)
        return qint64(d);
    return d;
}

// The server's own JSON form of a moment ("…T10:00:00.123456+03:00") in the client's.
QString momentText(const QString& text, bool zoned)
{
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        return text;
    if (!zoned)
        return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("+00:00");
}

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
        out.append(f.kind == PgShape::Field::Kind::Column ? json(f.type, v) : embedded(shapes, f, v));
    }
    return RowMap(s.keys, std::move(out));
}

} // namespace

QVariant text(PgType type, const char* data, int length)
{
    switch (type) {
    case PgType::Integer: {
        bool ok = false;
        const qint64 v = QByteArray::fromRawData(data, length).toLongLong(&ok);
        return ok ? QVariant(v) : QVariant(QString::fromLatin1(data, length));
    }
    case PgType::Numeric:
        return number(QByteArray::fromRawData(data, length).toDouble());
    case PgType::Boolean:
        return length > 0 && data[0] == 't';
    case PgType::Json: {
        // A scalar JSON value is no document of its own; inside a list it is one.
        const QByteArray wrapped = '[' + QByteArray(data, length) + ']';
        return jsonToVariant(QJsonDocument::fromJson(wrapped).array().at(0));
    }
    default:
        return QString::fromUtf8(data, length);
    }
}

QVariant json(PgType type, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QVariant();
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        if (type == PgType::Text)
            return value.toVariant().toString();
        return number(value.toDouble());
    case QJsonValue::String:
        if (type == PgType::TimestampTz || type == PgType::Timestamp)
            return momentText(value.toString(), type == PgType::TimestampTz);
        return value.toString();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return jsonToVariant(value);
    }
    return QVariant();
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
                values.append(text(f.type, result.raw(r, c), result.length(r, c)));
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

RowMap record(const PgTable& table, const QJsonObject& object)
{
    RowMap out;
    for (const PgColumn& c : table.columns) {
        if (!c.readable || !object.contains(c.name))
            continue;
        out.insert(c.name, json(c.type, object.value(c.name)));
    }
    return out;
}

} // namespace velto::pg::decode
