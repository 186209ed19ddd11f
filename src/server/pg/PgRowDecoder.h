#pragma once

#include "backend/local/store/Schema.h"
#include "core/RowMap.h"
#include "server/pg/PgQueryCompiler.h"

#include <QJsonObject>

namespace velto::pg {

class PgResult;

// Turns what the server sends into the rows a client receives, as the embedded store gives
// them: whole numbers as qint64, decimals as double (a whole decimal as a whole number), booleans
// as bool, json as maps and lists, moments as the statement wrote them (UTC with milliseconds
// and "+00:00").
namespace decode {

// The statement's rows in its shapes.
RowList rows(const PgResult& result, const QList<PgShape>& shapes);
// A value of `column` in libpq's text form.
QVariant text(const local::ColumnDef& column, const char* data, int length);
// A whole row the server wrote as a JSON object (a change's record): the table's columns in table
// order, each in its client type, without the secret ones; columns the object lacks are left out.
RowMap record(const local::TableDef& table, const QJsonObject& object);

} // namespace decode

} // namespace velto::pg
