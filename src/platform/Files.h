#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace velto {

// File paths and whole-file reading and writing.
class Files
{
public:
    virtual ~Files() = default;
    virtual QString temporaryDirectory() const = 0;
    virtual QString documentsDirectory() const = 0;
    virtual bool exists(const QString& path) const = 0;
    virtual Result<QByteArray> readAll(const QString& path) const = 0;
    // Writes atomically: a failed write leaves an earlier file as it was.
    virtual Status writeAll(const QString& path, const QByteArray& bytes) = 0;
    virtual Status remove(const QString& path) = 0;
    // The external cache directories where the platform has them; none on a desktop.
    virtual std::optional<QStringList> externalCacheDirectories() const { return std::nullopt; }
};

class DesktopFiles : public Files
{
public:
    QString temporaryDirectory() const override;
    QString documentsDirectory() const override;
    bool exists(const QString& path) const override;
    Result<QByteArray> readAll(const QString& path) const override;
    Status writeAll(const QString& path, const QByteArray& bytes) override;
    Status remove(const QString& path) override;
};

} // namespace velto
