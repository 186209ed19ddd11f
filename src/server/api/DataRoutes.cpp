#include "server/api/DataRoutes.h"

#include "backend/ErrorCodes.h"
#include "backend/Wire.h"
#include "backend/local/store/Database.h"
#include "backend/local/store/Schema.h"
#include "server/api/Answers.h"
#include "server/api/RowBatches.h"
#include "server/pg/PgPool.h"
#include "server/pg/PgQueryCompiler.h"
#include "server/pg/PgRowDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velto::server::data {

namespace {

// Type oids of the replies a procedure gives.
enum : unsigned int
{
    BoolOid = 16,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    JsonOid = 114,
    Float4Oid = 700,
    Float8Oid = 701,
    NumericOid = 1700,
    VoidOid = 2278,
    JsonbOid = 3802,
};

// A procedure's JSON reply as the embedded store's procedures give it: maps as QVariantMap, lists
// as QVariantList, whole numbers as qint64.
QVariant replyVariant(const QJsonValue& value)
{
    if (value.isObject()) {
        QVariantMap map;
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            map.insert(it.key(), replyVariant(it.value()));
        return map;
    }
    if (value.isArray()) {
        QVariantList list;
        for (const QJsonValue& v : value.toArray())
            list.append(replyVariant(v));
        return list;
    }
    return jsonToVariant(value);
}

QVariant replyValue(const pg::PgResult& reply)
{
    if (reply.rows() < 1 || reply.columns() < 1 || reply.isNull(0, 0))
        return QVariant();
    const auto value = [&](local::ColumnType type) {
        local::ColumnDef column;
        column.type = type;
        return pg::decode::text(column, reply.raw(0, 0), reply.length(0, 0));
    };
    switch (reply.typeOf(0)) {
    case VoidOid:
        return QVariant();
    case BoolOid:
        return value(local::ColumnType::Boolean);
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
        return value(local::ColumnType::BigInt);
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return value(local::ColumnType::Numeric);
    case JsonOid:
    case JsonbOid: {
        const QByteArray wrapped = '[' + QByteArray(reply.raw(0, 0), reply.length(0, 0)) + ']';
        return replyVariant(QJsonDocument::fromJson(wrapped).array().at(0));
    }
    default:
        return reply.text(0, 0);
    }
}

// A name the statement may carry as an identifier: letters, digits and '_', at most 63.
bool isName(const QString& s)
{
    if (s.isEmpty() || s.size() > 63)
        return false;
    for (const QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

Error unknownFunction(const QString& name)
{
    return Error::of(errc::UndefinedFunction,
                     QStringLiteral("Could not find the function public.%1 in the schema cache").arg(name));
}

} // namespace

namespace {

// Reads the statement's rows a batch at a time in one transaction, handing each on.
QCoro::Task<> readInBatches(PgPool& pool, QString token, QString sql, QVariantList params, int batchRows,
                            std::shared_ptr<RowBatches> batches, QList<pg::PgShape> shapes)
{
    const auto onBatch = [batches, shapes](const pg::PgResult& result) {
        return batches->push(pg::decode::rows(result, shapes));
    };
    const Status outcome = co_await pool.asCallerInBatches(std::move(token), std::move(sql),
                                                           std::move(params), batchRows, onBatch);
    batches->finish(outcome);
}

// Writes the answer's batches as they come. A failure after the first batches went out ends the
// answer unfinished, so the device takes it for the failure it is and never for every row.
QCoro::Task<> writeBatches(std::shared_ptr<RowBatches> batches, RowList first, RowList second,
                           ResponseStream& out)
{
    wire::RowsWriter writer;
    bool open = co_await out.write(writer.write(first));
    first.clear();
    if (open)
        open = co_await out.write(writer.write(second));
    second.clear();
    while (open) {
        std::optional<RowList> batch = co_await batches->next();
        if (!batch)
            break;
        open = co_await out.write(writer.write(*batch));
    }
    if (!open) {
        batches->abandon();
        co_return;
    }
    if (!batches->outcome()) {
        out.abort();
        co_return;
    }
    (void)co_await out.write(writer.finish());
}

} // namespace

QCoro::Task<Result<HttpResponse>> table(PgPool& pool, QString token, Query query, int maxRows)
{
    const Result<pg::PgStatement> statement = pg::PgQueryCompiler(local::Schema::instance()).compile(query);
    if (!statement)
        co_return statement.error();
    HttpResponse response;
    // A select that may answer more than a batch is one statement read a batch at a time: one
    // snapshot for every row (pages of offsets could repeat or skip a row written between them),
    // and no more than a batch in the server's memory.
    const bool large = query.kind == QueryKind::Select && (!query.limit || *query.limit > maxRows) &&
                       !statement->sql.isEmpty();
    if (!large) {
        RowList rows;
        if (!statement->sql.isEmpty()) {
            const Result<pg::PgResult> result =
                co_await pool.asCaller(token, statement->sql, statement->params);
            if (!result)
                co_return result.error();
            if (statement->returnsRows)
                rows = pg::decode::rows(*result, statement->shapes);
        }
        response.body = wire::encodeRows(rows);
        co_return response;
    }

    auto batches = std::make_shared<RowBatches>();
    readInBatches(pool, token, statement->sql, statement->params, maxRows, batches, statement->shapes);
    // The first two batches before the answer starts: an error of the statement is still the
    // answer's, and an answer of one batch goes out whole.
    std::optional<RowList> first = co_await batches->next();
    if (!first) {
        if (!batches->outcome())
            co_return batches->outcome().error();
        response.body = wire::encodeRows({});
        co_return response;
    }
    std::optional<RowList> second = co_await batches->next();
    if (!second) {
        if (!batches->outcome())
            co_return batches->outcome().error();
        response.body = wire::encodeRows(*first);
        co_return response;
    }
    RowList firstRows = std::move(*first);
    RowList secondRows = std::move(*second);
    response.stream = [batches, firstRows, secondRows](ResponseStream& out) {
        return writeBatches(batches, firstRows, secondRows, out);
    };
    co_return response;
}

QCoro::Task<Result<HttpResponse>> procedure(PgPool& pool, QString token, QString name, QByteArray body)
{
    if (!isName(name))
        co_return unknownFunction(name);
    const Result<QVariantMap> params = wire::decodeArguments(body);
    if (!params)
        co_return params.error();
    // Named arguments: the database picks the function by its parameters' names, as the embedded
    // store reads them, and converts each text to the parameter's type.
    QStringList arguments;
    QVariantList values;
    for (auto it = params->cbegin(); it != params->cend(); ++it) {
        if (!isName(it.key()))
            co_return unknownFunction(name);
        values.append(it.value());
        arguments.append(local::sqlIdentifier(it.key()) + QStringLiteral(" => $") +
                         QString::number(values.size()));
    }
    const QString sql = QStringLiteral("SELECT public.%1(%2)")
                            .arg(local::sqlIdentifier(name), arguments.join(QStringLiteral(", ")));
    const Result<pg::PgResult> reply = co_await pool.asCaller(token, sql, values);
    if (!reply)
        co_return reply.error();
    co_return jsonAnswer(wire::encodeValue(replyValue(*reply)));
}

QCoro::Task<Result<HttpResponse>> function(PgPool& pool, QString token, QString name, QString subPath,
                                           QByteArray body)
{
    const Result<QJsonObject> input = bodyObject(body);
    if (!input)
        co_return input.error();
    const QString sql = QStringLiteral(
        "SELECT velto.invoke_function(p_name => $1, p_body => $2::jsonb, p_sub_path => $3)::text");
    const QVariantList params{name, QString::fromUtf8(QJsonDocument(*input).toJson(QJsonDocument::Compact)),
                              subPath};
    const Result<pg::PgResult> reply = co_await pool.asCaller(token, sql, params);
    if (!reply)
        co_return reply.error();
    if (reply->rows() != 1 || reply->isNull(0, 0))
        co_return Error::of(errc::Internal, QStringLiteral("the function router answered nothing"));
    co_return jsonAnswer(QByteArray(reply->raw(0, 0), reply->length(0, 0)));
}

} // namespace velto::server::data
