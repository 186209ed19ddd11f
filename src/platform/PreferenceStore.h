#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velto {

// The persistent key-value store of the signed-in identity and the device-local settings.
// Values keep their stored type: reading a key as another type is an error, not a conversion.
class PreferenceStore
{
public:
    enum class Type
    {
        Absent,
        Text,
        Bool,
        Int
    };

    virtual ~PreferenceStore() = default;

    virtual Type typeOf(const QString& key) const = 0;
    virtual QStringList keys() const = 0;
    bool contains(const QString& key) const { return typeOf(key) != Type::Absent; }

    // nullopt when absent; an error when the key holds another type.
    virtual Result<std::optional<QString>> getText(const QString& key) const = 0;
    virtual Result<std::optional<bool>> getBool(const QString& key) const = 0;
    virtual Result<std::optional<qint64>> getInt(const QString& key) const = 0;

    virtual Status setText(const QString& key, const QString& value) = 0;
    virtual Status setBool(const QString& key, bool value) = 0;
    virtual Status setInt(const QString& key, qint64 value) = 0;
    virtual Status remove(const QString& key) = 0;
    virtual Status clear() = 0;

    // Conveniences: the value, or the fallback when absent or of another type.
    QString text(const QString& key, const QString& fallback = {}) const;
    bool flag(const QString& key, bool fallback = false) const;
    qint64 integer(const QString& key, qint64 fallback = 0) const;

protected:
    static Error typeMismatch(const QString& key, Type stored, Type asked);
};

// The desktop store: one JSON file written atomically on every change. Two copies of the program
// may run at once on one account's files: each reads the file again when the other changed it,
// and a change is made to the file's newest contents under a lock, so neither writes an old
// session back over the other's newer one.
class FilePreferenceStore : public PreferenceStore
{
public:
    // Reads the file if it exists; a damaged file is kept aside (renamed) and the store
    // starts empty rather than failing the application.
    explicit FilePreferenceStore(QString path);
    static QString defaultPath();

    Type typeOf(const QString& key) const override;
    QStringList keys() const override;
    Result<std::optional<QString>> getText(const QString& key) const override;
    Result<std::optional<bool>> getBool(const QString& key) const override;
    Result<std::optional<qint64>> getInt(const QString& key) const override;
    Status setText(const QString& key, const QString& value) override;
    Status setBool(const QString& key, bool value) override;
    Status setInt(const QString& key, qint64 value) override;
    Status remove(const QString& key) override;
    Status clear() override;

    const QString& path() const { return m_path; }

private:
    // What tells that the file changed since it was read: its time and size.
    struct Stamp
    {
        bool exists = false;
        qint64 modifiedMs = 0;
        qint64 size = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampNow() const;
    // Reads the file again when another process changed it.
    void refresh() const;
    template <typename Change> Status change(Change&& apply);
    Status save();

    QString m_path;
    mutable QVariantMap m_values; // QString, bool or qint64
    mutable Stamp m_stamp;
};

} // namespace velto
