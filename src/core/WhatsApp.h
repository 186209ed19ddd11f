#pragma once

#include <QString>
#include <QUrl>

namespace velto {

// One normaliser for every WhatsApp number: digits only; a leading "00964" or "964" removed,
// then every zero left in front; "964" put in front. "+9647701234567", "07701234567", "7701234567" and
// "009647701234567" all give "9647701234567".
QString toWhatsAppNumber(const QString& phone);
// The click-to-chat link: host + number as path + the URI-encoded message as "text".
QUrl buildWhatsAppLink(const QString& phone, const QString& message,
                       const QString& host = QStringLiteral("https://wa.me/"));

} // namespace velto
