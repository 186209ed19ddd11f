/*
 * Neither call looks at the computer or at its arguments: the check answers false, the send an
 * "unavailable" error.
 */
#include "platform/WhatsAppFiles.h"

namespace velto {

QCoro::Task<Result<bool>> DesktopWhatsAppFiles::isInstalled()
{
    co_return false;
}

QCoro::Task<Status> DesktopWhatsAppFiles::sendFiles(QStringList, QString)
{
    co_return Error::of(QLatin1String("unavailable"),
                        QStringLiteral("WhatsApp is not installed on this computer"));
}

} // namespace velto
