#include "core/WhatsApp.h"

#include "core/NumberText.h"

namespace velto {

QString toWhatsAppNumber(const QString& phone)
{
    QString digits = numbertext::asciiDigits(phone);
    if (digits.startsWith(QLatin1String("00964")))
        digits.remove(0, 5);
    else if (digits.startsWith(QLatin1String("964")))
        digits.remove(0, 3);
    if (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return QLatin1String("964") + digits;
}

QUrl buildWhatsAppLink(const QString& phone, const QString& message, const QString& host)
{
    // Encoded exactly once here; QUrl keeps the percent escapes as they are, so "&" and "+" in the
    // message stay part of the text instead of starting a new parameter.
    const QString text = QString::fromLatin1(QUrl::toPercentEncoding(message));
    return QUrl(host + toWhatsAppNumber(phone) + QStringLiteral("?text=") + text, QUrl::StrictMode);
}

} // namespace velto
