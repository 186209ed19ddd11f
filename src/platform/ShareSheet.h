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

// The system's way of handing files to another application.
class ShareSheet
{
public:
    virtual ~ShareSheet() = default;
    // Completes when the share service has returned.
    virtual QCoro::Task<Status> share(QList<SharedFile> files, QString text, QString subject) = 0;
};

} // namespace velto
