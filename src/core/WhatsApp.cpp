#include "core/WhatsApp.h"

#include "core/NumberText.h"

namespace velto {

namespace {

QString withoutLeadingZeros(QString digits)
{
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return digits.remove(0, zeros);
}

} // namespace

QString toWhatsAppNumber(const QString& phone)
{
    // Zeros in front, then the country code, then zeros again: "00964 0770…", "0964 770…" (one zero
    // typed for two) and "0770…" are all the same chat. No Iraqi number starts with 964 itself.
    QString digits = withoutLeadingZeros(numbertext::asciiDigits(phone));
    if (digits.startsWith(QLatin1String("964")))
        digits = withoutLeadingZeros(digits.mid(3));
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
