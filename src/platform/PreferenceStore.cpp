/*
 * Keeps typed preferences in a map in memory, backed by one JSON file that another process may
 * also write. Reads first compare the file's time and size with the last stamp and reload when
 * they differ; writes go through change(), which reloads, applies the edit to the map, saves the
 * whole map and takes a new stamp. A value's type is its QVariant type, carried through JSON as a
 * string, boolean or number. The typed getters report a wrong type as an error, while the fallback
 * readers of the base class hide it.
 */
#include "platform/PreferenceStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace velto {

namespace {

QString typeName(PreferenceStore::Type t)
{
    switch (t) {
    case PreferenceStore::Type::Text:
        return QStringLiteral("text");
    case PreferenceStore::Type::Bool:
        return QStringLiteral("bool");
    case PreferenceStore::Type::Int:
        return QStringLiteral("int");
    case PreferenceStore::Type::Absent:
        break;
    }
    return QStringLiteral("absent");
}

// A key missing from the map yields an invalid QVariant, hence Absent. Integers must be stored as
// qint64: a plain int would land in the default branch and count as text.
PreferenceStore::Type typeOfValue(const QVariant& v)
{
    if (!v.isValid())
        return PreferenceStore::Type::Absent;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return PreferenceStore::Type::Bool;
    case QMetaType::LongLong:
        return PreferenceStore::Type::Int;
    default:
        return PreferenceStore::Type::Text;
    }
}

} // namespace

Error PreferenceStore::typeMismatch(const QString& key, Type stored, Type asked)
{
    return Error{
        QStringLiteral("type_mismatch"),
        QStringLiteral("preference \"%1\" holds %2, read as %3").arg(key, typeName(stored), typeName(asked)),
        {}};
}

// The result has two levels: an error for a wrong type, an empty optional for an absent key. Both
// give the fallback, so a key holding the integer 5 yields the fallback here, not "5".
QString PreferenceStore::text(const QString& key, const QString& fallback) const
{
    auto v = getText(key);
    return v.ok() && v->has_value() ? **v : fallback;
}

bool PreferenceStore::flag(const QString& key, bool fallback) const
{
    auto v = getBool(key);
    return v.ok() && v->has_value() ? **v : fallback;
}

qint64 PreferenceStore::integer(const QString& key, qint64 fallback) const
{
    auto v = getInt(key);
    return v.ok() && v->has_value() ? **v : fallback;
}

// --- FilePreferenceStore ---

namespace {

// The values of a preferences file; nothing when it cannot be read as one.
std::optional<QVariantMap> readPreferences(const QString& path, bool* damaged)
{
    *damaged = false;
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    f.close();
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        *damaged = true;
        return std::nullopt;
    }
    QVariantMap values;
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        // toInteger uses its argument, the truncated double, when the number is not whole: 2.7
        // becomes 2. Nulls, arrays and objects match no branch and get no entry.
        const QJsonValue v = it.value();
        if (v.isBool())
            values.insert(it.key(), v.toBool());
        else if (v.isDouble())
            // Integers are kept exactly (a double holds only 53 bits); a fraction is truncated.
            values.insert(it.key(), v.toInteger(qint64(v.toDouble())));
        else if (v.isString())
            values.insert(it.key(), v.toString());
    }
    return values;
}

} // namespace

FilePreferenceStore::FilePreferenceStore(QString path) : m_path(std::move(path))
{
    bool damaged = false;
    if (auto values = readPreferences(m_path, &damaged))
        m_values = std::move(*values);
    else if (damaged)
        QFile::rename(m_path, m_path + QStringLiteral(".damaged"));
    // Taken after any rename, so a damaged file just moved away is stamped as missing and the next
    // read sees no change.
    m_stamp = stampNow();
}

FilePreferenceStore::Stamp FilePreferenceStore::stampNow() const
{
    const QFileInfo info(m_path);
    if (!info.exists())
        return {};
    return {true, info.lastModified().toMSecsSinceEpoch(), info.size()};
}

void FilePreferenceStore::refresh() const
{
    const Stamp now = stampNow();
    if (now == m_stamp)
        return;
    // Stamped before parsing, whatever the outcome, so an unreadable file is tried once and not
    // again on each read until it changes.
    m_stamp = now;
    bool damaged = false;
    // The other copy's file replaces this one's values; a file gone or unreadable leaves them.
    if (auto values = readPreferences(m_path, &damaged))
        m_values = std::move(*values);
}

template <typename Change> Status FilePreferenceStore::change(Change&& apply)
{
    // The lock file lies in the same folder, so the folder must exist before the lock is tried.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // A moment's wait for the other copy's write; a lock left by a crashed copy goes stale.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(5000);
    const bool locked = lock.tryLock(2000);
    // Reloaded before the edit: if the other copy has just added one key, setting a different key
    // here keeps both in the file.
    refresh();
    // False means nothing changed, so the file is left alone; the lock's destructor releases it.
    if (!apply())
        return {};
    Status saved = save();
    // Without a fresh stamp the next read would take this store's own write for another's and
    // parse the file again.
    m_stamp = stampNow();
    if (locked)
        lock.unlock();
    return saved;
}

QString FilePreferenceStore::defaultPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return dir + QStringLiteral("/preferences.json");
}

PreferenceStore::Type FilePreferenceStore::typeOf(const QString& key) const
{
    refresh();
    return typeOfValue(m_values.value(key));
}

QStringList FilePreferenceStore::keys() const
{
    refresh();
    return m_values.keys();
}

Result<std::optional<QString>> FilePreferenceStore::getText(const QString& key) const
{
    // typeOf() refreshes, and the map is not reloaded again before the value is fetched below, so
    // type and value come from the same contents.
    const Type t = typeOf(key);
    if (t == Type::Absent)
        return std::optional<QString>{};
    if (t != Type::Text)
        return typeMismatch(key, t, Type::Text);
    return std::optional<QString>{m_values.value(key).toString()};
}

Result<std::optional<bool>> FilePreferenceStore::getBool(const QString& key) const
{
    const Type t = typeOf(key);
    if (t == Type::Absent)
        return std::optional<bool>{};
    if (t != Type::Bool)
        return typeMismatch(key, t, Type::Bool);
    return std::optional<bool>{m_values.value(key).toBool()};
}

Result<std::optional<qint64>> FilePreferenceStore::getInt(const QString& key) const
{
    const Type t = typeOf(key);
    if (t == Type::Absent)
        return std::optional<qint64>{};
    if (t != Type::Int)
        return typeMismatch(key, t, Type::Int);
    return std::optional<qint64>{m_values.value(key).toLongLong()};
}

Status FilePreferenceStore::setText(const QString& key, const QString& value)
{
    return change([&] {
        m_values.insert(key, value);
        return true;
    });
}

Status FilePreferenceStore::setBool(const QString& key, bool value)
{
    return change([&] {
        m_values.insert(key, value);
        return true;
    });
}

Status FilePreferenceStore::setInt(const QString& key, qint64 value)
{
    return change([&] {
        m_values.insert(key, value);
        return true;
    });
}

Status FilePreferenceStore::remove(const QString& key)
{
    // Removing an absent key succeeds without writing the file.
    return change([&] { return m_values.remove(key) != 0; });
}

Status FilePreferenceStore::clear()
{
    return change([&] {
        m_values.clear();
        return true;
    });
}

Status FilePreferenceStore::save()
{
    QJsonObject obj;
    // Types must survive the round trip: text "5" is written quoted and integer 5 bare, so each
    // comes back as it was.
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        const QVariant& v = it.value();
        switch (typeOfValue(v)) {
        case Type::Bool:
            obj.insert(it.key(), v.toBool());
            break;
        case Type::Int:
            obj.insert(it.key(), QJsonValue(v.toLongLong()));
            break;
        default:
            obj.insert(it.key(), v.toString());
            break;
        }
    }
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return Status::failure(QStringLiteral("io"),
                               QStringLiteral("cannot write preferences: ") + f.errorString());
    f.write(QJsonDocument(obj).toJson(QJsonDocument::Compact));
    if (!f.commit())
        return Status::failure(QStringLiteral("io"),
                               QStringLiteral("cannot write preferences: ") + f.errorString());
    return {};
}

} // namespace velto
