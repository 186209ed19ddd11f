/*
 * Turns loosely typed call parameters and stored values into forms the procedures can compare, and
 * builds their replies. Coercion and decoding both find the column through one cached schema
 * lookup, then leave the conversion to the value codec. The free functions hold no state; the
 * identity check relies on the same id text form as the blank test.
 */
#include "backend/local/services/ProcedureArguments.h"

#include "backend/ErrorCodes.h"
#include "backend/local/query/ValueCodec.h"
#include "backend/local/store/Schema.h"
#include "core/VariantTypes.h"

#include <cmath>

namespace velto::local {

const ColumnDef* ProcedureArguments::columnOf(const char* table, const char* column) const
{
    // The key holds two addresses, not the texts. Another text could later sit at the same
    // address, so a hit counts only if both names match the cached definitions.
    const std::pair key(table, column);
    if (const auto it = m_found.constFind(key); it != m_found.cend() &&
                                                it->table->name == QLatin1String(table) &&
                                                it->column->name == QLatin1String(column))
        return it->column;
    const TableDef* t = m_schema.table(QString::fromLatin1(table));
    const ColumnDef* c = t ? t->column(QString::fromLatin1(column)) : nullptr;
    // A failed lookup is not cached, so an unknown column is searched for again on the next call.
    if (c)
        m_found.insert(key, Found{t, c});
    return c;
}

Result<QVariant> ProcedureArguments::coerced(const char* table, const char* column,
                                             const QVariant& value) const
{
    const ColumnDef* c = columnOf(table, column);
    if (!c)
        return Error::of(
            errc::Internal,
            QStringLiteral("missing column %1.%2").arg(QLatin1String(table), QLatin1String(column)));
    return coerceForColumn(*c, value);
}

QVariant ProcedureArguments::decoded(const char* table, const char* column, const QVariant& raw) const
{
    // Unlike coerced(), an unknown column is no error here: the raw value passes through
    // unchanged.
    const ColumnDef* c = columnOf(table, column);
    return c ? decodeStored(*c, raw) : raw;
}

namespace procedure {

Error missingArguments(const QString& name, const QStringList& params)
{
    return Error::of(errc::UndefinedFunction,
                     QStringLiteral("Could not find the function public.%1(%2) in the schema cache")
                         .arg(name, params.join(QStringLiteral(", "))));
}

Status requireParams(const QString& name, const QVariantMap& p, const QStringList& required)
{
    // Only presence is tested, so a parameter sent as null passes. The error lists the names that
    // were given, not the missing one.
    for (const QString& key : required)
        if (!p.contains(key))
            return missingArguments(name, p.keys());
    return {};
}

QString idText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    return v.toString().trimmed();
}

bool isBlank(const QVariant& v)
{
    return idText(v).isEmpty() || idText(v) == QLatin1String("null");
}

// Unsigned 64-bit values are read as unsigned, since values above the signed maximum would
// otherwise turn negative.
std::optional<double> number(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (isFloating(v))
        return v.toDouble();
    // A whole number is the double nearest to it, as its decimal text would read.
    if (isIntegral(v))
        return v.metaType().id() == QMetaType::ULongLong || v.metaType().id() == QMetaType::ULong
                   ? double(v.toULongLong())
                   : double(v.toLongLong());
    bool ok = false;
    // The whole trimmed text must be a finite number: " 12.5 " gives 12.5, while "12x" and "inf"
    // give nothing.
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

bool callerIsUser(const QVariantMap& p, const Caller& caller)
{
    return !caller.isAnonymous() && !caller.service &&
           idText(p.value(QStringLiteral("p_user_id"))) == caller.uid;
}

QVariantMap success(QVariantMap extra)
{
    // Inserted last, so it replaces a "success" entry already in `extra`.
    extra.insert(QStringLiteral("success"), true);
    return extra;
}

QVariantMap refusal(const char* code)
{
    return QVariantMap{{QStringLiteral("success"), false},
                       {QStringLiteral("error"), QString::fromLatin1(code)}};
}

} // namespace procedure

QString nationalIraqiNumber(const QString& rawIn)
{
    // One leading plus is dropped, then only the digits 0 to 9 are accepted, so inner spaces or
    // dashes give an empty text. The length picks the prefix to cut: +9647700000000 has 13 digits
    // and loses 964, 07700000000 has 11 and loses the 0, and both become 7700000000.
    QString raw = rawIn.trimmed();
    if (raw.startsWith(QLatin1Char('+')))
        raw.remove(0, 1);
    for (const QChar c : std::as_const(raw))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    if (raw.size() == 13 && raw.startsWith(QLatin1String("9647")))
        return raw.mid(3);
    if (raw.size() == 11 && raw.startsWith(QLatin1String("07")))
        return raw.mid(1);
    if (raw.size() == 10 && raw.startsWith(QLatin1Char('7')))
        return raw;
    return {};
}

} // namespace velto::local
