#pragma once

#include "backend/postgres/PgQueryCompiler.h"
#include "backend/postgres/PgSchema.h"
#include "core/RowMap.h"

#include <QJsonValue>

namespace velto::pg {

class PgResult;

// Turns what the server sends into the rows a client receives, as the embedded store gives
// them: whole numbers as qint64, decimals as double (a whole decimal as a whole number), booleans
// as bool, json as maps and lists, moments as UTC text with milliseconds and "+00:00".
namespace decode {

// The statement's rows in its shapes.
RowList rows(const PgResult& result, const QList<PgShape>& shapes);
// A value of the column type `type` in libpq's text form.
QVariant text(PgType type, const char* data, int length);
// The same from a JSON value.
QVariant json(PgType type, const QJsonValue& value);
// A whole row the server wrote as a JSON object (a change's record): the table's readable
// columns in table order, each in its client type; columns the object lacks are left out.
RowMap record(const PgTable& table, const QJsonObject& object);

} // namespace decode

} // namespace velto::pg
