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
    // Every zero left in front goes: "00 770…" and "00964 0770…" are the same chat as "0770…".
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    digits.remove(0, zeros);
    return QLatin1String("964") + digits;
}

QUrl buildWhatsAppLink(const QString& phone, const QString& message, const QString& host)
{
    // Encoded exactly once here, as a URI component: letters, digits and "-_.!~*'()" stay as they
    // are, everything else is escaped. QUrl keeps the percent escapes as they are, so "&" and "+" in
    // the message stay part of the text instead of starting a new parameter.
    const QString text = QString::fromLatin1(QUrl::toPercentEncoding(message, QByteArrayLiteral("!~*'()")));
    return QUrl(host + toWhatsAppNumber(phone) + QStringLiteral("?text=") + text, QUrl::StrictMode);
}

} // namespace velto
