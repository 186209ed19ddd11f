#pragma once

#include "platform/AppInfo.h"
#include "platform/Clock.h"
#include "platform/ExternalLinks.h"
#include "platform/Files.h"
#include "platform/PreferenceStore.h"

#include <QHash>
#include <QList>
#include <QUrl>
#include <QVariantMap>

namespace velto::test {

// An in-memory preference store with the desktop store's typing rules.
class FakePreferenceStore : public PreferenceStore
{
public:
    Type typeOf(const QString& key) const override;
    QStringList keys() const override { return m_values.keys(); }
    Result<std::optional<QString>> getText(const QString& key) const override;
    Result<std::optional<bool>> getBool(const QString& key) const override;
    Result<std::optional<qint64>> getInt(const QString& key) const override;
    Status setText(const QString& key, const QString& value) override;
    Status setBool(const QString& key, bool value) override;
    Status setInt(const QString& key, qint64 value) override;
    Status remove(const QString& key) override;
    Status clear() override;

    // Writes fail with an I/O error while set.
    bool failWrites = false;

private:
    QVariantMap m_values;
};

class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime at = QDateTime(QDate(2025, 7, 15), QTime(10, 0))) : m_now(std::move(at)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& at) { m_now = at; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

// Files kept in memory, with fixed directory names.
class FakeFiles : public Files
{
public:
    QString temporaryDirectory() const override { return QStringLiteral("/tmp/fake"); }
    QString documentsDirectory() const override { return QStringLiteral("/docs/fake"); }
    bool exists(const QString& path) const override { return m_files.contains(path); }
    Result<QByteArray> readAll(const QString& path) const override;
    Status writeAll(const QString& path, const QByteArray& bytes) override;
    Status remove(const QString& path) override;

    QHash<QString, QByteArray> m_files;
};

class FakeAppInfo : public AppInfo
{
public:
    QString version() const override { return m_version; }
    QString platformName() const override { return QStringLiteral("windows"); }
    QString m_version = QStringLiteral("1.0.0");
};

// Records the links it is asked to open; `accept` decides the answer.
class FakeExternalLinks : public ExternalLinks
{
public:
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return accept;
    }
    bool openFile(const QString& path) override
    {
        openedFiles.append(path);
        return accept;
    }
    bool accept = true;
    QList<QUrl> opened;
    QStringList openedFiles;
};

} // namespace velto::test
