#pragma once

#include "platform/ShareSheet.h"

namespace velto {

class ExternalLinks;
class Files;

// A desktop has no share sheet. The files are copied into the folder "Velto" of the merchant's
// documents under the names they are offered by, and that folder is opened in the file manager,
// from where the merchant sends them on with any application. The text and the subject have no
// place to go.
class DesktopShareSheet : public ShareSheet
{
public:
    DesktopShareSheet(Files& files, ExternalLinks& links);

    // Fails when a file cannot be copied (the copies made so far stay); when the folder cannot be
    // opened, with `kSharedFilesLeft` and the folder in the details.
    QCoro::Task<Status> share(QList<SharedFile> files, QString text, QString subject) override;

    // The offered name as a plain file name of that folder: path separators and characters a file
    // name cannot hold become "_", and a name of dots alone names no folder above.
    static QString safeFileName(const QString& offered);

private:
    Files& m_files;
    ExternalLinks& m_links;
};

} // namespace velto
