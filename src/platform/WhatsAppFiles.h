#pragma once

#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace velto {

// WhatsApp's file-send service: whether the WhatsApp application is installed, and sending files
// to a number in international form without "+".
class WhatsAppFiles
{
public:
    virtual ~WhatsAppFiles() = default;
    virtual QCoro::Task<Result<bool>> isInstalled() = 0;
    virtual QCoro::Task<Status> sendFiles(QStringList paths, QString number) = 0;
};

// The desktop has no WhatsApp application to hand files to: it reads as not installed, and the
// callers open the chat link in its place.
class DesktopWhatsAppFiles : public WhatsAppFiles
{
public:
    QCoro::Task<Result<bool>> isInstalled() override;
    QCoro::Task<Status> sendFiles(QStringList paths, QString number) override;
};

} // namespace velto
