/*
 * Implements a copy-on-write row whose values sit in one counted block, beside a pointer to a
 * column list that many rows can share. Lookups go from key to position through that list, then
 * straight into the block. Replacing a value detaches the block first, while adding or removing a
 * key builds a new block with its own column list and lets the old one go. JSON conversion
 * recurses between rows and single values, so embedded rows are carried along.
 */
#include "core/RowMap.h"

#include "core/VariantTypes.h"

#include <QJsonArray>

#include <cmath>

namespace velto {

RowColumns::RowColumns(QStringList names) : m_names(std::move(names))
{
    m_index.reserve(m_names.size());
    // With a repeated name the later position wins the lookup, as insert replaces the earlier
    // entry.
    for (int i = 0; i < m_names.size(); ++i)
        m_index.insert(m_names.at(i), i);
}

RowMap::RowMap(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    for (const auto& [key, value] : entries)
        insert(key, value);
}

RowMap::RowMap(std::shared_ptr<const RowColumns> columns, QList<QVariant> values)
{
    Q_ASSERT(!columns || columns->size() == values.size());
    if (!columns)
        return;
    // The count is read before columns is moved away on the next line.
    const int n = columns->size();
    d = allocate(std::move(columns), n);
    QVariant* into = d->values();
    for (int i = 0; i < n; ++i) {
        // Where asserts are off, a short list leaves the remaining columns as invalid QVariants
        // and surplus values are dropped.
        new (into + i) QVariant(i < values.size() ? std::move(values[i]) : QVariant());
        ++d->size;
    }
}

// Gives raw room for the values, with a reference count of one and size 0. The caller constructs
// them in order and raises size after each, because release destroys exactly the first size of
// them.
RowMap::Data* RowMap::allocate(std::shared_ptr<const RowColumns> columns, int capacity)
{
    void* block = ::operator new(sizeof(Data) + sizeof(QVariant) * std::size_t(qMax(capacity, 0)));
    Data* data = new (block) Data;
    data->columns = std::move(columns);
    return data;
}

void RowMap::release(Data* data) noexcept
{
    // deref() is false once the count reaches zero, so only the last holder goes on to tear the
    // block down.
    if (!data || data->ref.deref())
        return;
    QVariant* values = data->values();
    for (int i = data->size - 1; i >= 0; --i)
        values[i].~QVariant();
    data->~Data();
    ::operator delete(data);
}

void RowMap::detach()
{
    // A count of one means no other row shares the block, so it can change in place.
    if (!d || d->ref.loadRelaxed() == 1)
        return;
    Data* copy = allocate(d->columns, d->size);
    for (int i = 0; i < d->size; ++i) {
        new (copy->values() + i) QVariant(d->values()[i]);
        ++copy->size;
    }
    release(std::exchange(d, copy));
}

const std::shared_ptr<const RowColumns>& RowMap::columns() const
{
    // An empty row has no list to refer to, and the returned reference needs an object that
    // outlives the call.
    static const std::shared_ptr<const RowColumns> none;
    return d ? d->columns : none;
}

QStringList RowMap::keys() const
{
    return d && d->columns ? d->columns->names() : QStringList{};
}

// Reads d unchecked, so the row must be non-empty and index below size().
const QString& RowMap::keyAt(int index) const
{
    return d->columns->names().at(index);
}

// The fallback stands in for a missing key only; a column that holds null gives that null.
QVariant RowMap::value(const QString& key, const QVariant& fallback) const
{
    const int i = indexOf(key);
    return i >= 0 ? valueAt(i) : fallback;
}

QString RowMap::text(const QString& key) const
{
    const int i = indexOf(key);
    if (i < 0)
        return {};
    const QVariant& v = valueAt(i);
    if (!v.isValid() || v.isNull())
        return {};
    return v.toString();
}

void RowMap::insert(const QString& key, const QVariant& value)
{
    const int i = indexOf(key);
    if (i >= 0) {
        detach();
        d->values()[i] = value;
        return;
    }
    QVariant added(value); // `value` may be one of the values about to move
    QStringList names = keys();
    names.append(key);
    const int n = size();
    // Siblings may still use the old list, so the longer one is a new object. Each added key
    // rebuilds names, index and block, which makes filling a wide row this way costly.
    Data* grown = allocate(std::make_shared<const RowColumns>(std::move(names)), n + 1);
    // A block of this row alone gives its values up; a shared one keeps them for the others.
    const bool own = d && d->ref.loadRelaxed() == 1;
    for (int v = 0; v < n; ++v) {
        QVariant& from = d->values()[v];
        new (grown->values() + v) QVariant(own ? std::move(from) : from);
        ++grown->size;
    }
    new (grown->values() + n) QVariant(std::move(added));
    ++grown->size;
    release(std::exchange(d, grown));
}

bool RowMap::remove(const QString& key)
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    QStringList names = keys();
    names.removeAt(i);
    // Without its last key the row returns to the null pointer of a default-constructed one.
    if (names.isEmpty()) {
        release(std::exchange(d, nullptr));
        return true;
    }
    const int n = size();
    Data* shrunk = allocate(std::make_shared<const RowColumns>(std::move(names)), n - 1);
    const bool own = d->ref.loadRelaxed() == 1;
    for (int v = 0; v < n; ++v) {
        if (v == i)
            continue;
        QVariant& from = d->values()[v];
        // size is the next free slot and falls one behind v past the gap: removing index 1 of 3
        // puts value 2 in slot 1.
        new (shrunk->values() + shrunk->size) QVariant(own ? std::move(from) : from);
        ++shrunk->size;
    }
    release(std::exchange(d, shrunk));
    return true;
}

RowMap RowMap::embedded(const QString& key) const
{
    const QVariant v = value(key);
    if (v.metaType() == QMetaType::fromType<RowMap>())
        return v.value<RowMap>();
    if (v.metaType() == QMetaType::fromType<RowList>()) {
        const auto list = v.value<RowList>();
        return list.isEmpty() ? RowMap{} : list.first();
    }
    if (v.metaType() == QMetaType::fromType<QVariantMap>())
        return fromVariantMap(v.toMap());
    return {};
}

QList<RowMap> RowMap::embeddedList(const QString& key) const
{
    const QVariant v = value(key);
    if (v.metaType() == QMetaType::fromType<RowList>())
        return v.value<RowList>();
    if (v.metaType() == QMetaType::fromType<RowMap>())
        return {v.value<RowMap>()};
    // jsonToVariant leaves an array of objects as a list of QVariantMap, so the rows are made
    // here. An item that converts to no map becomes an empty row.
    if (v.metaType() == QMetaType::fromType<QVariantList>()) {
        RowList rows;
        for (const QVariant& item : v.toList())
            rows.append(fromVariantMap(item.toMap()));
        return rows;
    }
    return {};
}

QVariantMap RowMap::toVariantMap() const
{
    QVariantMap map;
    for (int i = 0; i < size(); ++i)
        map.insert(keyAt(i), valueAt(i));
    return map;
}

QJsonValue variantToJson(const QVariant& value)
{
    // Tested before the types, since a typed null would otherwise turn into 0 or empty text.
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<RowMap>())
        return value.value<RowMap>().toJson();
    if (type == QMetaType::fromType<RowList>()) {
        QJsonArray array;
        for (const RowMap& row : value.value<RowList>())
            array.append(row.toJson());
        return array;
    }
    // Integers avoid the double branch, which would round 9007199254740993 to 9007199254740992.
    if (isIntegral(value))
        return value.toLongLong();
    if (isFloating(value))
        return value.toDouble();
    switch (type.id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& item : value.toList())
            array.append(variantToJson(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), variantToJson(it.value()));
        return object;
    }
    case QMetaType::QJsonObject:
        return value.toJsonObject();
    case QMetaType::QJsonArray:
        return value.toJsonArray();
    case QMetaType::QJsonValue:
        return value.toJsonValue();
    default:
        return value.toString();
    }
}

QVariant jsonToVariant(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        // JSON has one number type; whole numbers come back as integers. One written as an
        // integer stays exact beyond a double's 53 bits.
        if (const QVariant exact = value.toVariant(); exact.metaType().id() == QMetaType::LongLong)
            return exact;
        // A 3.0 here becomes qint64 3, while 2.5 and magnitudes from 9.0e15 up stay doubles.
        const double d = value.toDouble();
        // The range first: converting a double beyond qint64 is undefined.
        if (qAbs(d) < 9.0e15 && d == std::trunc(d))
            return qint64(d);
        return d;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return value.toArray().toVariantList();
    case QJsonValue::Object:
        // Stored as a RowMap, not a QVariantMap, so embedded() returns the nested row without
        // converting it.
        return QVariant::fromValue(RowMap::fromJson(value.toObject()));
    }
    return {};
}

QJsonObject RowMap::toJson() const
{
    QJsonObject object;
    for (int i = 0; i < size(); ++i)
        object.insert(keyAt(i), variantToJson(valueAt(i)));
    return object;
}

RowMap RowMap::fromJson(const QJsonObject& object)
{
    // QJsonObject keeps its keys sorted; the insertion order of a JSON text is not kept.
    RowMap row;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        row.insert(it.key(), jsonToVariant(it.value()));
    return row;
}

// Nested maps stay QVariantMap values until embedded() converts one on request.
RowMap RowMap::fromVariantMap(const QVariantMap& map)
{
    RowMap row;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// Order counts: the same pairs in another column order compare unequal.
bool RowMap::operator==(const RowMap& other) const
{
    if (size() != other.size())
        return false;
    for (int i = 0; i < size(); ++i) {
        if (keyAt(i) != other.keyAt(i) || valueAt(i) != other.valueAt(i))
            return false;
    }
    return true;
}

} // namespace velto
