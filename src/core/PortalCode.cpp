/*
 * Joins salt, phone and code, with "|" marking where the phone ends, and digests the UTF-8 bytes
 * once.
 */
#include "core/PortalCode.h"

#include <QCryptographicHash>

namespace velto {

QString portalPasswordHash(const QString& salt, const QString& phone, const QString& code)
{
    const QByteArray text = (salt + phone + QLatin1Char('|') + code).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
}

} // namespace velto
