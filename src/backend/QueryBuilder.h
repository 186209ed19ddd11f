/*
 * Collects the parts of one table request in a Query through chained calls and runs it through a
 * BackendClient. The describing methods return a QueryBuilder reference, so calls can be strung
 * together; the const methods execute, single and maybeSingle come last, since they take the
 * request as it stands. Those three differ in how many rows they accept and in the shape of the
 * result, and give a coroutine task that delivers a Result.
 */
#pragma once

#include "backend/Query.h"
#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

namespace velto {

class BackendClient;

// Fluent description of a table request; `execute`, `single` or `maybeSingle` runs it.
class QueryBuilder
{
public:
    QueryBuilder(BackendClient* client, QString table);

    // After insert/update/upsert/remove, select() asks for the written rows back.
    QueryBuilder& select(const QString& columns = QStringLiteral("*"));
    QueryBuilder& insert(const RowMap& row);
    QueryBuilder& insert(const RowList& rows);
    QueryBuilder& update(const RowMap& values);
    QueryBuilder& upsert(const RowMap& row, const QString& onConflict = {}, bool ignoreDuplicates = false);
    QueryBuilder& upsert(const RowList& rows, const QString& onConflict = {}, bool ignoreDuplicates = false);
    QueryBuilder& remove();

    QueryBuilder& eq(const QString& column, const QVariant& value);
    QueryBuilder& neq(const QString& column, const QVariant& value);
    QueryBuilder& gt(const QString& column, const QVariant& value);
    QueryBuilder& gte(const QString& column, const QVariant& value);
    QueryBuilder& lt(const QString& column, const QVariant& value);
    QueryBuilder& lte(const QString& column, const QVariant& value);
    QueryBuilder& isNull(const QString& column);
    QueryBuilder& is(const QString& column, const QVariant& nullOrBool);
    QueryBuilder& in(const QString& column, const QVariantList& values);
    QueryBuilder& like(const QString& column, const QString& pattern);
    QueryBuilder& ilike(const QString& column, const QString& pattern);
    QueryBuilder& orFilter(const QString& expression, const QString& embed = {});
    // For a query that travels in the wire encoding, In needs a list value, Or a text, and the
    // other operators a single value; decodeQuery refuses other shapes.
    QueryBuilder& filter(const QString& column, FilterOp op, const QVariant& value);

    QueryBuilder& order(const QString& column, SortOrder direction = SortOrder::Asc,
                        Nulls nulls = Nulls::Default);
    QueryBuilder& range(qint64 from, qint64 to);
    QueryBuilder& limit(qint64 count);
    QueryBuilder& offset(qint64 count);
    QueryBuilder& header(const QString& name, const QString& value);

    const Query& query() const { return m_query; }

    QCoro::Task<Result<RowList>> execute() const;
    // Exactly one row, else the error PGRST116.
    QCoro::Task<Result<RowMap>> single() const;
    // Zero or one row; more than one is the error PGRST116.
    QCoro::Task<Result<std::optional<RowMap>>> maybeSingle() const;

private:
    // Not owned: the pointer turns null when the client is destroyed, so it must be tested before
    // use.
    QPointer<BackendClient> m_client;
    Query m_query;
};

} // namespace velto
