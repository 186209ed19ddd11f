#include "support/FakePlatform.h"

namespace velto::test {

PreferenceStore::Type FakePreferenceStore::typeOf(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (!v.isValid())
        return Type::Absent;
    if (v.metaType().id() == QMetaType::Bool)
        return Type::Bool;
    if (v.metaType().id() == QMetaType::LongLong)
        return Type::Int;
    return Type::Text;
}

template <typename T>
static Result<std::optional<T>> typed(const QVariantMap& values, const QString& key, PreferenceStore::Type want,
                                      PreferenceStore::Type have, Error mismatch)
{
    if (have == PreferenceStore::Type::Absent)
        return std::optional<T>{};
    if (have != want)
        return mismatch;
    return std::optional<T>{values.value(key).value<T>()};
}

Result<std::optional<QString>> FakePreferenceStore::getText(const QString& key) const
{
    return typed<QString>(m_values, key, Type::Text, typeOf(key), typeMismatch(key, typeOf(key), Type::Text));
}

Result<std::optional<bool>> FakePreferenceStore::getBool(const QString& key) const
{
    return typed<bool>(m_values, key, Type::Bool, typeOf(key), typeMismatch(key, typeOf(key), Type::Bool));
}

Result<std::optional<qint64>> FakePreferenceStore::getInt(const QString& key) const
{
    return typed<qint64>(m_values, key, Type::Int, typeOf(key), typeMismatch(key, typeOf(key), Type::Int));
}

static Status writeFailure()
{
    return Status::failure(QStringLiteral("io"), QStringLiteral("write refused by the test"));
}

Status FakePreferenceStore::setText(const QString& key, const QString& value)
{
    if (failWrites)
        return writeFailure();
    m_values.insert(key, value);
    return {};
}

Status FakePreferenceStore::setBool(const QString& key, bool value)
{
    if (failWrites)
        return writeFailure();
    m_values.insert(key, value);
    return {};
}

Status FakePreferenceStore::setInt(const QString& key, qint64 value)
{
    if (failWrites)
        return writeFailure();
    m_values.insert(key, value);
    return {};
}

Status FakePreferenceStore::remove(const QString& key)
{
    if (failWrites)
        return writeFailure();
    m_values.remove(key);
    return {};
}

Status FakePreferenceStore::clear()
{
    if (failWrites)
        return writeFailure();
    m_values.clear();
    return {};
}

Result<QByteArray> FakeFiles::readAll(const QString& path) const
{
    if (!m_files.contains(path))
        return Error{QStringLiteral("io"), QStringLiteral("no such file"), path};
    return m_files.value(path);
}

Status FakeFiles::writeAll(const QString& path, const QByteArray& bytes)
{
    m_files.insert(path, bytes);
    return {};
}

Status FakeFiles::remove(const QString& path)
{
    m_files.remove(path);
    return {};
}

} // namespace velto::test
