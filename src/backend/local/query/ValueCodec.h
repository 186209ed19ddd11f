#pragma once

#include "backend/local/store/Schema.h"
#include "core/Result.h"

#include <QDateTime>
#include <QJsonValue>
#include <QVariant>

namespace velto::local {

// A client value (write or filter) coerced to the column's type as PostgreSQL would, in the
// form it is stored: e.g. a Date accepts "2025-07-15" and "2025-07-15T00:00:00.000" and stores
// "2025-07-15"; text that is no date is the error 22007; "12a" for a number is 22P02.
Result<QVariant> coerceForColumn(const ColumnDef& column, const QVariant& value);
// A stored SQLite value as the client receives it: numbers as numbers (whole ones as qint64,
// decimals as double), booleans as bool, json as RowMap/QVariantList, the rest as text.
QVariant decodeStored(const ColumnDef& column, const QVariant& raw);
// The same from a JSON value (the change log's rows).
QVariant decodeJson(const ColumnDef& column, const QJsonValue& value);
// The stored form of "now" for a column that defaults to it (`now` is local time).
QVariant storedNow(const ColumnDef& column, const QDateTime& now);

} // namespace velto::local
