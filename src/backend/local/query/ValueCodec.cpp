/*
 * Converts values between what a client sends, what the SQLite store holds and what the client
 * gets back. On the way in, coerceForColumn settles nulls, then passes the value to a coercer for
 * the column's type, which returns the stored form or an error. On the way out, decodeStored
 * reverses this, and decodeJson first turns a JSON value into the shape SQLite would give and then
 * mostly relies on decodeStored. Both directions share the number, JSON and date helpers, so a
 * change to a stored form has to suit writing and reading alike. No state is kept between calls
 * apart from the compiled regular expressions.
 */
#include "backend/local/query/ValueCodec.h"

#include "backend/ErrorCodes.h"
#include "core/Dates.h"
#include "core/RowMap.h"
#include "core/VariantTypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <cstdio>

namespace velto::local {

namespace {

// Below this limit a double holds whole numbers exactly. The limit itself is left out by the
// strict comparison in number(), because 2^53 + 1 also rounds to it.
constexpr double MaxExactInteger = 9007199254740992.0; // 2^53

Error invalid(errc::Code code, const QString& typeName, const QVariant& value)
{
    return Error::of(
        code, QStringLiteral("invalid input syntax for type %1: \"%2\"").arg(typeName, value.toString()));
}

Error outOfRange(const QString& typeName)
{
    return Error::of(errc::NumericOutOfRange, QStringLiteral("value out of range for type %1").arg(typeName));
}

// An invalid variant and a typed null both count as SQL NULL. coerceForColumn and decodeStored ask
// this first, so the code per type below them does not handle nulls.
bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

bool isStructured(const QVariant& v)
{
    const QMetaType t = v.metaType();
    return t == QMetaType::fromType<RowMap>() || t == QMetaType::fromType<RowList>() ||
           t.id() == QMetaType::QVariantMap || t.id() == QMetaType::QVariantList ||
           t.id() == QMetaType::QJsonObject || t.id() == QMetaType::QJsonArray ||
           t.id() == QMetaType::QJsonValue;
}

// A whole double as an integer; a decimal one stays a double.
QVariant number(double d)
{
    // 5.0 becomes the integer 5, while 2.5 and anything from 2^53 up stay doubles. The size test
    // comes before the cast, which would be undefined for a double outside the qint64 range.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < MaxExactInteger)
        return qint64(d);
    return d;
}

QString jsonText(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A scalar is written as the only element of an array, without the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The number 5 is written as [5] and cut back to 5. Compact output puts nothing outside the
    // brackets, so dropping one byte at each end is enough.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// Wrapping the text in brackets lets a bare scalar parse as a document. The size check then
// refuses text that is not exactly one value: "1,2" gives two elements and an empty text gives
// none.
std::optional<QJsonValue> parseJson(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson((QLatin1Char('[') + text + QLatin1Char(']')).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

// --- ISO-8601 texts ---

struct Moment
{
    QDate date;
    QTime time;
    bool hasTime = false;
    // Seconds east of UTC, 10800 for "+03:00". Empty means that the text names no zone, which
    // normalisedTimestampTz treats differently from the 0 of "Z".
    std::optional<int> offsetSeconds;
};

std::optional<Moment> parseMoment(const QString& text)
{
    // A day written as yyyy-MM-dd, the form nearly every date comes in, is read without the
    // expression below (which gives the same answer for it).
    if (const std::optional<QDate> day = storedDay(text)) {
        if (!day->isValid())
            return std::nullopt;
        Moment out;
        out.date = *day;
        out.time = QTime(0, 0);
        return out;
    }
    // Only the date is required. Seconds, fraction and zone are optional, but a zone needs a time
    // before it, so "2025-07-15+03" does not match. The pattern checks digits only; QDate and
    // QTime below refuse values such as month 13 or hour 24.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    Moment out;
    out.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!out.date.isValid())
        return std::nullopt;
    if (m.hasCaptured(4)) {
        // The fraction is padded and cut to milliseconds, not rounded: "5" becomes "500" and
        // "123456" becomes "123".
        const int ms = m.hasCaptured(7) ? (m.captured(7) + QStringLiteral("00")).left(3).toInt() : 0;
        out.time = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                         m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
        if (!out.time.isValid())
            return std::nullopt;
        out.hasTime = true;
        if (m.hasCaptured(8)) {
            const QString zone = m.captured(8);
            if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
                out.offsetSeconds = 0;
            } else {
                // Without the colon, "+05:30", "+0530" and "+05" read alike: two digits of hours,
                // then minutes if there are more. "+05:30" gives 5 * 3600 + 30 * 60 = 19800.
                const QString digits = zone.mid(1).remove(QLatin1Char(':'));
                const int hours = digits.left(2).toInt();
                const int minutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
                out.offsetSeconds =
                    (zone.startsWith(QLatin1Char('-')) ? -1 : 1) * (hours * 3600 + minutes * 60);
            }
        }
    } else {
        out.time = QTime(0, 0);
    }
    return out;
}

// Qt's ISO form of a day: yyyy-MM-dd, and no text for a year that is not four digits.
QString isoDay(const QDate& day)
{
    return day.isValid() && day.year() >= 1 && day.year() <= 9999 ? isoDate(day) : day.toString(Qt::ISODate);
}

QString utcText(const QDateTime& moment)
{
    // Converting to UTC first makes the fixed "+00:00" suffix true. With one zone and a fixed
    // width, the texts of four-digit years also sort in time order.
    const QDateTime utc = moment.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    // Written by hand: Qt's formatter reads its pattern anew every call, and every payment and
    // session stores a time. Years outside four digits are left to it.
    if (day.year() < 1 || day.year() > 9999)
        return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("+00:00");
    // The text takes 29 characters plus the terminator. The year check above keeps %04d at four
    // digits, so it fits the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d+00:00", day.year(), day.month(),
                  day.day(), time.hour(), time.minute(), time.second(), time.msec());
    return QString::fromLatin1(text);
}

// A moment without a zone is the local time of this machine, where the store lives.
QString normalisedTimestampTz(const Moment& m)
{
    if (m.offsetSeconds)
        return utcText(QDateTime(m.date, m.time, Qt::OffsetFromUTC, *m.offsetSeconds));
    return utcText(QDateTime(m.date, m.time));
}

// Takes native dates and date-times first, refuses other non-text types, and parses what remains
// as text. The type name chosen at the top serves only the error messages.
Result<QVariant> coerceDateLike(const ColumnDef& column, const QVariant& value)
{
    const char* typeName = column.type == ColumnType::Date        ? "date"
                           : column.type == ColumnType::Timestamp ? "timestamp without time zone"
                                                                  : "timestamp with time zone";
    if (value.metaType().id() == QMetaType::QDate) {
        const QDate d = value.toDate();
        if (!d.isValid())
            return invalid(errc::InvalidDate, QString::fromLatin1(typeName), value);
        if (column.type == ColumnType::Date)
            return QVariant(isoDay(d));
        if (column.type == ColumnType::Timestamp)
            return QVariant(isoDay(d) + QStringLiteral("T00:00:00"));
        // The day starts at local midnight, so on a machine at UTC+3 the 15th is stored as 21:00
        // on the 14th in UTC.
        return QVariant(utcText(QDateTime(d, QTime(0, 0))));
    }
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return invalid(errc::InvalidDate, QString::fromLatin1(typeName), value);
        // A native date-time gives its local day: 22:30 UTC on the 14th is the 15th at UTC+3. A
        // text differs, as it gives the day written in it, whatever its zone.
        if (column.type == ColumnType::Date)
            return QVariant(isoDay(dt.toLocalTime().date()));
        if (column.type == ColumnType::Timestamp)
            return QVariant(dt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        return QVariant(utcText(dt));
    }
    if (isIntegral(value) || isFloating(value) || value.metaType().id() == QMetaType::Bool ||
        isStructured(value))
        return invalid(errc::InvalidDate, QString::fromLatin1(typeName), value);
    const QString text = value.toString();
    const std::optional<Moment> m = parseMoment(text);
    if (!m)
        return invalid(errc::InvalidDate, QString::fromLatin1(typeName), value);
    switch (column.type) {
    case ColumnType::Date:
        // A date takes the calendar day of a date-time text, as PostgreSQL reads one.
        return QVariant(isoDay(m->date));
    // The parse above only validates here. Apart from blanks at the ends, the text stays as it
    // came, including a space in place of the T or a zone.
    case ColumnType::Timestamp:
        // Kept as the client wrote it: the app reads these back as the local time it wrote.
        return QVariant(text.trimmed());
    default:
        return QVariant(normalisedTimestampTz(*m));
    }
}

// Each accepted kind of value is brought to a qint64 first, so that one range check at the end
// serves them all.
Result<QVariant> coerceInteger(const ColumnDef& column, const QVariant& value)
{
    const QString typeName =
        column.type == ColumnType::Integer ? QStringLiteral("integer") : QStringLiteral("bigint");
    qint64 n = 0;
    if (isIntegral(value)) {
        n = value.toLongLong();
    } else if (isFloating(value)) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d))
            return invalid(errc::InvalidText, typeName, value);
        // This bound lies just under 2^63, about 9.223e18. Casting a larger double to qint64 would
        // be undefined, so it has to be refused before the cast.
        if (std::fabs(d) >= 9.2e18)
            return outOfRange(typeName);
        n = qint64(d);
    } else if (value.metaType().id() == QMetaType::QString ||
               value.metaType().id() == QMetaType::QByteArray) {
        static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?\d+\s*$)"));
        const QString text = value.toString();
        if (!re.match(text).hasMatch())
            return invalid(errc::InvalidText, typeName, value);
        bool ok = false;
        // The pattern has already refused "12a", "1.0" and "1e3" as bad syntax, so a failure here
        // means too many digits and is reported as out of range.
        n = text.trimmed().toLongLong(&ok);
        if (!ok)
            return outOfRange(typeName);
    } else {
        return invalid(errc::InvalidText, typeName, value);
    }
    // 3000000000 is refused for an Integer column but passes for a BigInt one.
    if (column.type == ColumnType::Integer &&
        (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()))
        return outOfRange(typeName);
    return QVariant(n);
}

Result<QVariant> coerceNumeric(const QVariant& value)
{
    if (isIntegral(value))
        return QVariant(value.toLongLong());
    if (isFloating(value)) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return invalid(errc::InvalidText, QStringLiteral("numeric"), value);
        return number(d);
    }
    if (value.metaType().id() == QMetaType::QString || value.metaType().id() == QMetaType::QByteArray) {
        static const QRegularExpression re(
            QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
        const QString text = value.toString();
        if (!re.match(text).hasMatch())
            return invalid(errc::InvalidText, QStringLiteral("numeric"), value);
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return outOfRange(QStringLiteral("numeric"));
        return number(d);
    }
    return invalid(errc::InvalidText, QStringLiteral("numeric"), value);
}

Result<QVariant> coerceBoolean(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return QVariant(value.toBool());
    if (isIntegral(value) || isFloating(value)) {
        const double d = value.toDouble();
        // Only 0 and 1 stand for a boolean; 2 or 0.5 is an error, unlike in decodeStored, where a
        // nonzero number reads as true.
        if (d == 0 || d == 1)
            return QVariant(d == 1);
        return invalid(errc::InvalidText, QStringLiteral("boolean"), value);
    }
    if (value.metaType().id() == QMetaType::QString || value.metaType().id() == QMetaType::QByteArray) {
        const QString t = value.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("yes") ||
            t == QLatin1String("y") || t == QLatin1String("on") || t == QLatin1String("1"))
            return QVariant(true);
        if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("no") ||
            t == QLatin1String("n") || t == QLatin1String("off") || t == QLatin1String("0"))
            return QVariant(false);
    }
    return invalid(errc::InvalidText, QStringLiteral("boolean"), value);
}

Result<QVariant> coerceJson(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QString) {
        // A JSON text of an object or array is taken as that value; any other text is a string.
        const QString text = value.toString();
        const QString trimmed = text.trimmed();
        if (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['))) {
            // Text that starts like an object or array but does not parse falls through and is
            // stored as a JSON string, without an error.
            if (const auto parsed = parseJson(trimmed); parsed && (parsed->isObject() || parsed->isArray()))
                return QVariant(jsonText(*parsed));
        }
        // Quoting keeps a string apart from a number: the text 5 is stored with its quotes, while
        // the number 5 takes the last return and is stored bare.
        return QVariant(jsonText(QJsonValue(text)));
    }
    return QVariant(jsonText(variantToJson(value)));
}

} // namespace

Result<QVariant> coerceForColumn(const ColumnDef& column, const QVariant& value)
{
    // Null passes for any column type, so whether the column allows it is not decided here.
    if (isNull(value))
        return QVariant();
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Uuid:
        if (isStructured(value))
            return QVariant(jsonText(variantToJson(value)));
        if (value.metaType().id() == QMetaType::Bool)
            return QVariant(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return QVariant(value.toString());
    case ColumnType::BigInt:
    case ColumnType::Integer:
        return coerceInteger(column, value);
    case ColumnType::Numeric:
        return coerceNumeric(value);
    case ColumnType::Boolean:
        return coerceBoolean(value);
    case ColumnType::Date:
    case ColumnType::Timestamp:
    case ColumnType::TimestampTz:
        return coerceDateLike(column, value);
    case ColumnType::Json:
        return coerceJson(value);
    }
    return QVariant(value.toString());
}

QVariant decodeStored(const ColumnDef& column, const QVariant& raw)
{
    if (isNull(raw))
        return QVariant();
    switch (column.type) {
    case ColumnType::BigInt:
    case ColumnType::Integer:
        if (isIntegral(raw))
            return raw.toLongLong();
        // Handles a value that SQLite returns as a real or as text: 5.0 reads as 5, while 2.5
        // stays 2.5.
        return number(raw.toDouble());
    case ColumnType::Numeric:
        if (isIntegral(raw))
            return raw.toLongLong();
        return number(raw.toDouble());
    case ColumnType::Boolean:
        if (isIntegral(raw) || isFloating(raw))
            return raw.toDouble() != 0;
        // Stored text goes through the same words as a written value. Text that is no boolean
        // reads as null, since decoding has no way to report an error.
        return coerceBoolean(raw).valueOr(QVariant());
    case ColumnType::Json: {
        const std::optional<QJsonValue> parsed = parseJson(raw.toString());
        // Text that does not parse as JSON reaches the client as plain text instead of being
        // dropped.
        return parsed ? jsonToVariant(*parsed) : QVariant(raw.toString());
    }
    default:
        if (raw.metaType().id() == QMetaType::QString)
            return raw;
        return raw.toString();
    }
}

QVariant decodeJson(const ColumnDef& column, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QVariant();
    case QJsonValue::Bool:
        // Given as 1 or 0, the form in which decodeStored reads a boolean; a numeric column gets
        // the number.
        return decodeStored(column, qint64(value.toBool() ? 1 : 0));
    case QJsonValue::Double:
        // JSON numbers arrive as doubles, and number() turns whole ones back into integers, so a
        // text column shows "5".
        return decodeStored(column, number(value.toDouble()));
    case QJsonValue::String:
        return decodeStored(column, value.toString());
    case QJsonValue::Array:
    case QJsonValue::Object:
        // A Json column takes the nested value directly, as there is no stored text to parse.
        // Other columns get it as compact JSON text.
        return column.type == ColumnType::Json ? jsonToVariant(value) : QVariant(jsonText(value));
    }
    return QVariant();
}

QVariant storedNow(const ColumnDef& column, const QDateTime& now)
{
    switch (column.type) {
    case ColumnType::Date:
        // The day is taken from `now` without conversion, so a UTC value could give the wrong day
        // near midnight. The other two forms convert for themselves.
        return isoDay(now.date());
    case ColumnType::Timestamp:
        return now.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    default:
        return utcText(now);
    }
}

} // namespace velto::local
