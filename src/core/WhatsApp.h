#pragma once

#include <QString>
#include <QUrl>

namespace velto {

// One normaliser for every WhatsApp number: digits only; the zeros in front, a "964" after them and
// the zeros after that removed; "964" put in front. "+9647701234567", "07701234567", "7701234567",
// "009647701234567" and "09647701234567" all give "9647701234567".
QString toWhatsAppNumber(const QString& phone);
// The click-to-chat link: host + number as path + the URI-encoded message as "text".
QUrl buildWhatsAppLink(const QString& phone, const QString& message,
                       const QString& host = QStringLiteral("https://wa.me/"));

} // namespace velto
