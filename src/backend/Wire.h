#pragma once

#include "backend/Query.h"
#include "core/Result.h"
#include "core/RowMap.h"

#include <QByteArray>
#include <QVariant>

#include <memory>

// What the shared server and its devices send each other: JSON texts, written and read by the
// same code on both ends, so that a request reaches the server as the device built it and its rows
// come back in the embedded store's forms (whole numbers as qint64, decimals as double, to-one
// embeds as RowMap or null, to-many embeds as RowList, keys in the order the select gave them).
namespace velto::wire {

// A table request (the body of POST /rest/v1/<table>): every field of the query but the table,
// which is the address's. Values keep their JSON types; a date or moment travels as its text.
QByteArray encodeQuery(const Query& query);
// A request's body back into a query of `table`. Anything malformed (not JSON, an unknown kind or
// operator, a value of the wrong shape, a limit or offset that is no whole number) is the error
// PGRST100; nothing here checks names: the compiler checks every table, column and relation.
Result<Query> decodeQuery(const QString& table, const QByteArray& body);

// The rows of an answer: {"c":[names],"e":{"<index>":embed},"r":[[values]…]}, where an embed
// header {"one":bool,"c":…,"e":…} says that the values of that column are the rows of a to-one
// (an array of values, or null) or a to-many embed (an array of such arrays). A row whose keys
// are not its list's header travels as an object {"c":…,"e":…,"r":[[…]]} of its own. A whole
// decimal comes back a whole number (qint64), as both stores give it.
QByteArray encodeRows(const RowList& rows);
Result<RowList> decodeRows(const QByteArray& text);

// The same text written a batch of rows at a time, for an answer that goes out as it is read:
// the header is the first batch's, and a later row of another shape carries its own.
class RowsWriter
{
public:
    RowsWriter();
    QByteArray write(const RowList& rows);
    QByteArray finish();

private:
    struct State;
    std::shared_ptr<State> d;
};

// One value (a procedure's reply, {"value":…}): maps arrive as QVariantMap, lists as
// QVariantList, whole numbers as qint64, texts as QString, nothing as null.
QByteArray encodeValue(const QVariant& value);
Result<QVariant> decodeValue(const QByteArray& text);

// A JSON object's members as procedure arguments (objects as QVariantMap, arrays as
// QVariantList, whole numbers as qint64); not an object is PGRST100.
Result<QVariantMap> decodeArguments(const QByteArray& text);
QByteArray encodeArguments(const QVariantMap& arguments);

// An error answer: {"code":…,"message":…,"details":…}. `decodeError` gives the error of any
// answer that is not a success: the body's when it has one, else one made of the HTTP status.
QByteArray encodeError(const Error& error);
Error decodeError(int status, const QByteArray& body);

} // namespace velto::wire
