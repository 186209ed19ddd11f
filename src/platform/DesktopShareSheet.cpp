/*
 * Copies the files one by one into a single folder under the documents directory, then has that
 * folder opened. Reading and writing go through Files, opening through ExternalLinks. share stops
 * at the first file that fails, and each name passes through safeFileName before it is joined to
 * the folder.
 */
#include "platform/DesktopShareSheet.h"

#include "platform/ExternalLinks.h"
#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>

namespace velto {

namespace {

Error shareFailure(const QString& message, const QString& details = {})
{
    return Error::of(QLatin1String("share"), message, details);
}

bool forbiddenInName(QChar c)
{
    // Windows refuses the printable ones as well, and the folder may be synchronised with it.
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"/\\:*?\"<>|").contains(c);
}

} // namespace

DesktopShareSheet::DesktopShareSheet(Files& files, ExternalLinks& links) : m_files(files), m_links(links) {}

QString DesktopShareSheet::safeFileName(const QString& offered)
{
    // "a/b?.pdf" with a space at either end becomes "a_b_.pdf".
    QString name = offered.trimmed();
    for (QChar& c : name)
        if (forbiddenInName(c))
            c = QLatin1Char('_');
    bool onlyDots = true;
    for (const QChar c : name)
        onlyDots = onlyDots && c == QLatin1Char('.');
    // An empty name becomes "_" and ".." becomes "__": joined unchanged, they would name the
    // folder itself or the one above it.
    if (name.isEmpty() || onlyDots)
        name = QString(qMax<qsizetype>(name.size(), 1), QLatin1Char('_'));
    return name;
}

QCoro::Task<Status> DesktopShareSheet::share(QList<SharedFile> files, QString, QString)
{
    if (files.isEmpty())
        co_return shareFailure(QStringLiteral("لا توجد ملفات للمشاركة"));
    const QString documents = m_files.documentsDirectory();
    // An empty path would make the target /Velto, at the root of the file system.
    if (documents.isEmpty())
        co_return shareFailure(QStringLiteral("لا يوجد مجلد للمستندات على هذا الجهاز"));
    const QString folder = QDir::cleanPath(documents + QStringLiteral("/Velto"));
    for (const SharedFile& file : files) {
        // A file offered without a name keeps the last part of its own path.
        const QString offered = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
        const QString target = folder + QLatin1Char('/') + safeFileName(offered);
        const Result<QByteArray> bytes = m_files.readAll(file.path);
        if (!bytes)
            co_return shareFailure(QStringLiteral("تعذر قراءة الملف ") + offered, bytes.error().message);
        if (Status written = m_files.writeAll(target, *bytes); !written)
            co_return shareFailure(QStringLiteral("تعذر نسخ الملف إلى ") + folder, written.error().message);
    }
    // The copies are made: the merchant is told where they are, even when no file manager shows
    // the folder.
    if (!m_links.openFile(folder))
        co_return Error::of(kSharedFilesLeft, QStringLiteral("تعذر فتح المجلد ") + folder,
                            QDir::toNativeSeparators(folder));
    co_return Status();
}

} // namespace velto
