#pragma once

#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace velto {

struct SharedFile
{
    QString path;
    QString mimeType;
    // The name the file is offered under; the path's own name when empty.
    QString name;
};

// The code of a share that kept the files where the merchant can reach them but could not hand
// them on (a desktop whose file manager did not open): the error's details hold the folder.
inline constexpr QLatin1StringView kSharedFilesLeft{"share_files_left"};

// The system's way of handing files to another application.
class ShareSheet
{
public:
    virtual ~ShareSheet() = default;
    // Completes when the share service has returned.
    virtual QCoro::Task<Status> share(QList<SharedFile> files, QString text, QString subject) = 0;
};

} // namespace velto
