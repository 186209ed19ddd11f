/*
 * Whole-file access to the local disk through Qt, with a failed read, write or removal turned into
 * an "io" error that carries the path.
 */
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace velto {

QString DesktopFiles::temporaryDirectory() const
{
    return QDir::tempPath();
}

QString DesktopFiles::documentsDirectory() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool DesktopFiles::exists(const QString& path) const
{
    return QFileInfo::exists(path);
}

Result<QByteArray> DesktopFiles::readAll(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("io"), f.errorString(), path};
    return f.readAll();
}

Status DesktopFiles::writeAll(const QString& path, const QByteArray& bytes)
{
    // QSaveFile does not create folders, so the parent must exist before the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return Error{QStringLiteral("io"), f.errorString(), path};
    // The result needs no check here: QSaveFile remembers a failed write and commit() then returns
    // false.
    f.write(bytes);
    if (!f.commit())
        return Error{QStringLiteral("io"), f.errorString(), path};
    return {};
}

Status DesktopFiles::remove(const QString& path)
{
    // A file already absent counts as removed.
    if (!QFile::exists(path) || QFile::remove(path))
        return {};
    return Error{QStringLiteral("io"), QStringLiteral("cannot remove file"), path};
}

} // namespace velto
