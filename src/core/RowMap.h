#pragma once

#include <QAtomicInt>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <new>
#include <utility>

namespace velto {

// The column list shared by the rows of one result. 100,000 rows of one query hold one copy of
// their keys, not 100,000.
class RowColumns
{
public:
    explicit RowColumns(QStringList names = {});

    const QStringList& names() const { return m_names; }
    int indexOf(const QString& name) const { return m_index.value(name, -1); }
    int size() const { return int(m_names.size()); }

private:
    QStringList m_names;
    QHash<QString, int> m_index;
};

// A backend row: an insertion-ordered map of column name to value. `select *` gives the table's
// column order, a listed select the order asked for; keys added later come after them.
// To-one embeds are stored as a RowMap (or a null QVariant), to-many embeds as a RowList.
//
// A row is one pointer to a block that holds its shared column list and its values together,
// shared between copies until one of them changes (as Qt's containers are): a list of 100,000
// rows is 100,000 pointers and as many blocks, and a row fits inside a QVariant.
class RowMap
{
public:
    RowMap() = default;
    RowMap(std::initializer_list<std::pair<QString, QVariant>> entries);
    RowMap(std::shared_ptr<const RowColumns> columns, QList<QVariant> values);
    RowMap(const RowMap& other) noexcept : d(other.d)
    {
        if (d)
            d->ref.ref();
    }
    RowMap(RowMap&& other) noexcept : d(std::exchange(other.d, nullptr)) {}
    RowMap& operator=(const RowMap& other) noexcept
    {
        RowMap copy(other);
        swap(copy);
        return *this;
    }
    RowMap& operator=(RowMap&& other) noexcept
    {
        RowMap moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~RowMap() { release(d); }
    void swap(RowMap& other) noexcept { std::swap(d, other.d); }

    // A row of `columns` whose values are made in place, in the columns' order: `valueOf(i)`
    // gives the value of column i. The decoders build their rows so, with no list in between.
    template <typename ValueOf>
    static RowMap build(std::shared_ptr<const RowColumns> columns, ValueOf&& valueOf);

    bool isEmpty() const { return size() == 0; }
    int size() const { return d ? d->size : 0; }
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    QStringList keys() const;

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    QVariant operator[](const QString& key) const { return value(key); }
    QString text(const QString& key) const; // value as text; "" for missing or null
    const QVariant& valueAt(int index) const
    {
        Q_ASSERT(index >= 0 && index < size());
        return d->values()[index];
    }
    const QString& keyAt(int index) const;

    // Sets a value; a new key goes to the end. The shared column list is copied only when the
    // row gets a key its siblings do not have.
    void insert(const QString& key, const QVariant& value);
    bool remove(const QString& key);

    // Embedded rows.
    RowMap embedded(const QString& key) const;            // to-one (or first of a to-many)
    QList<RowMap> embeddedList(const QString& key) const; // to-many (or a to-one as one row)

    QVariantMap toVariantMap() const;
    QJsonObject toJson() const;
    static RowMap fromJson(const QJsonObject& object);
    static RowMap fromVariantMap(const QVariantMap& map);

    bool operator==(const RowMap& other) const;
    bool operator!=(const RowMap& other) const { return !(*this == other); }

    const std::shared_ptr<const RowColumns>& columns() const;

private:
    // The block: this header, then `capacity` values of which the first `size` are made.
    struct Data
    {
        QAtomicInt ref{1};
        int size = 0;
        std::shared_ptr<const RowColumns> columns;
        QVariant* values() { return reinterpret_cast<QVariant*>(this + 1); }
    };
    static_assert(sizeof(Data) % alignof(QVariant) == 0, "the values follow the header aligned");

    static Data* allocate(std::shared_ptr<const RowColumns> columns, int capacity);
    static void release(Data* data) noexcept;
    // Makes this row's block its own before a value changes.
    void detach();
    int indexOf(const QString& key) const { return d && d->columns ? d->columns->indexOf(key) : -1; }

    Data* d = nullptr;
};

template <typename ValueOf> RowMap RowMap::build(std::shared_ptr<const RowColumns> columns, ValueOf&& valueOf)
{
    RowMap row;
    if (!columns)
        return row;
    const int n = columns->size();
    row.d = allocate(std::move(columns), n);
    QVariant* values = row.d->values();
    for (int i = 0; i < n; ++i) {
        new (values + i) QVariant(valueOf(i));
        ++row.d->size;
    }
    return row;
}

using RowList = QList<RowMap>;

QJsonValue variantToJson(const QVariant& value);
QVariant jsonToVariant(const QJsonValue& value);

} // namespace velto

// A row moves in memory as its one pointer: a growing list of rows moves them without touching
// each row's values, and a QVariant keeps a row in place of its own.
Q_DECLARE_TYPEINFO(velto::RowMap, Q_RELOCATABLE_TYPE);

Q_DECLARE_METATYPE(velto::RowMap)
Q_DECLARE_METATYPE(velto::RowList)
