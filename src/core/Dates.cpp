#include "core/Dates.h"

#include "core/Clock.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace velto {

namespace {

// "yyyy-MM-dd", optionally followed by "T" (or a blank, as SQL writes it) and a time of day with
// optional seconds, any number of second fractions and a zone ("Z", "+03:00", "+0300", "+03").
// [0-9] rather than \d, which would also take other scripts' digits.
const QRegularExpression& isoPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})"
                       "(?:[Tt ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]+))?)?"
                       "\\s*([Zz]|[+-][0-9]{2}(?::?[0-9]{2})?)?)?$"));
    return pattern;
}

std::optional<int> zoneOffsetSeconds(const QString& zone)
{
    if (zone.isEmpty())
        return std::nullopt;
    if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0)
        return 0;
    const int sign = zone.front() == QLatin1Char('-') ? -1 : 1;
    const QString digits = zone.mid(1).remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
    return sign * (hours * 3600 + minutes * 60);
}

QDateTime parseIsoText(const QString& text)
{
    const QRegularExpressionMatch m = isoPattern().match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return {};
    if (m.captured(4).isEmpty())
        return QDateTime(date, QTime(0, 0));

    // Milliseconds from the first three fraction digits; finer parts do not reach a QDateTime.
    const int ms = m.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!time.isValid())
        return {};
    const std::optional<int> offset = zoneOffsetSeconds(m.captured(8));
    if (!offset)
        return QDateTime(date, time);
    // A moment with a zone is the same instant seen on this device, so its date is the local
    // calendar day that "today" is compared with.
    return QDateTime(date, time, QTimeZone(*offset)).toLocalTime();
}

} // namespace

QDateTime _safeParseDate(const QVariant& value, const Clock& clock)
{
    QDateTime parsed;
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        parsed = value.toDateTime();
        break;
    case QMetaType::QDate:
        parsed = QDateTime(value.toDate(), QTime(0, 0));
        break;
    case QMetaType::QString:
        parsed = parseIsoText(value.toString());
        break;
    default:
        break;
    }
    return parsed.isValid() ? parsed : clock.now();
}

QString isoDate(const QDate& date)
{
    const int y = date.year();
    // Written by hand: Qt's pattern formatter costs some thousand instructions a day, and every
    // payment stores several. A year it cannot write in four digits is left to it.
    if (!date.isValid() || y < 1 || y > 9999)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    const int m = date.month();
    const int d = date.day();
    const char16_t text[10] = {char16_t(u'0' + y / 1000),
                               char16_t(u'0' + y / 100 % 10),
                               char16_t(u'0' + y / 10 % 10),
                               char16_t(u'0' + y % 10),
                               u'-',
                               char16_t(u'0' + m / 10),
                               char16_t(u'0' + m % 10),
                               u'-',
                               char16_t(u'0' + d / 10),
                               char16_t(u'0' + d % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

std::optional<QDate> storedDay(QStringView text)
{
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    int part = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == 4 || i == 7) {
            ++part;
            continue;
        }
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        parts[part] = parts[part] * 10 + (c - u'0');
    }
    return QDate(parts[0], parts[1], parts[2]);
}

} // namespace velto
