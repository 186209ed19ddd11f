#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <memory>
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
class RowMap
{
public:
    RowMap() = default;
    RowMap(std::initializer_list<std::pair<QString, QVariant>> entries);
    RowMap(std::shared_ptr<const RowColumns> columns, QList<QVariant> values);

    bool isEmpty() const { return size() == 0; }
    int size() const { return int(m_values.size()); }
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    QStringList keys() const;

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    QVariant operator[](const QString& key) const { return value(key); }
    QString text(const QString& key) const; // value as text; "" for missing or null
    const QVariant& valueAt(int index) const { return m_values.at(index); }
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

    const std::shared_ptr<const RowColumns>& columns() const { return m_columns; }

private:
    int indexOf(const QString& key) const { return m_columns ? m_columns->indexOf(key) : -1; }

    std::shared_ptr<const RowColumns> m_columns;
    QList<QVariant> m_values;
};

using RowList = QList<RowMap>;

QJsonValue variantToJson(const QVariant& value);
QVariant jsonToVariant(const QJsonValue& value);

} // namespace velto

// A row moves in memory as its two pointers: a growing list of rows moves them without
// touching each row's values.
Q_DECLARE_TYPEINFO(velto::RowMap, Q_RELOCATABLE_TYPE);

Q_DECLARE_METATYPE(velto::RowMap)
Q_DECLARE_METATYPE(velto::RowList)
