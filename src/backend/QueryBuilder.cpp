/*
 * Collects one table request through chained calls and hands it to the client. Each setter changes
 * the stored query and returns the builder, and nothing is sent until execute(), single() or
 * maybeSingle() is called. The last two run through execute() and then check the number of rows.
 * Filters and orderings accumulate, while the kind of request, offset and limit keep the last
 * value set.
 */
#include "backend/QueryBuilder.h"

#include "backend/BackendClient.h"

#include <QtNumeric>

#include <limits>

namespace velto {

QueryBuilder::QueryBuilder(BackendClient* client, QString table) : m_client(client)
{
    m_query.table = std::move(table);
}

QueryBuilder& QueryBuilder::select(const QString& columns)
{
    m_query.columns = columns;
    // After a write, select() names the columns to return and asks for the written rows. The write
    // has to be called first: while the kind is still Select, this call leaves `returning` false.
    if (m_query.kind != QueryKind::Select)
        m_query.returning = true;
    return *this;
}

QueryBuilder& QueryBuilder::insert(const RowMap& row)
{
    return insert(RowList{row});
}

QueryBuilder& QueryBuilder::insert(const RowList& rows)
{
    m_query.kind = QueryKind::Insert;
    m_query.rows = rows;
    return *this;
}

QueryBuilder& QueryBuilder::update(const RowMap& values)
{
    m_query.kind = QueryKind::Update;
    m_query.values = values;
    return *this;
}

QueryBuilder& QueryBuilder::upsert(const RowMap& row, const QString& onConflict, bool ignoreDuplicates)
{
    return upsert(RowList{row}, onConflict, ignoreDuplicates);
}

QueryBuilder& QueryBuilder::upsert(const RowList& rows, const QString& onConflict, bool ignoreDuplicates)
{
    m_query.kind = QueryKind::Upsert;
    m_query.rows = rows;
    m_query.onConflict = onConflict;
    m_query.ignoreDuplicates = ignoreDuplicates;
    return *this;
}

QueryBuilder& QueryBuilder::remove()
{
    m_query.kind = QueryKind::Delete;
    return *this;
}

QueryBuilder& QueryBuilder::filter(const QString& column, FilterOp op, const QVariant& value)
{
    // Conditions are appended, so a second one on the same column does not replace the first.
    m_query.filters.append(Filter{column, op, value});
    return *this;
}

QueryBuilder& QueryBuilder::eq(const QString& c, const QVariant& v)
{
    return filter(c, FilterOp::Eq, v);
}
QueryBuilder& QueryBuilder::neq(const QString& c, const QVariant& v)
{
    return filter(c, FilterOp::Neq, v);
}
QueryBuilder& QueryBuilder::gt(const QString& c, const QVariant& v)
{
    return filter(c, FilterOp::Gt, v);
}
QueryBuilder& QueryBuilder::gte(const QString& c, const QVariant& v)
{
    return filter(c, FilterOp::Gte, v);
}
QueryBuilder& QueryBuilder::lt(const QString& c, const QVariant& v)
{
    return filter(c, FilterOp::Lt, v);
}
QueryBuilder& QueryBuilder::lte(const QString& c, const QVariant& v)
{
    return filter(c, FilterOp::Lte, v);
}
QueryBuilder& QueryBuilder::isNull(const QString& c)
{
    // An invalid QVariant stands for null here; is() takes the true and false cases.
    return filter(c, FilterOp::Is, QVariant());
}
QueryBuilder& QueryBuilder::is(const QString& c, const QVariant& v)
{
    return filter(c, FilterOp::Is, v);
}
QueryBuilder& QueryBuilder::in(const QString& c, const QVariantList& v)
{
    return filter(c, FilterOp::In, v);
}
QueryBuilder& QueryBuilder::like(const QString& c, const QString& p)
{
    return filter(c, FilterOp::Like, p);
}
QueryBuilder& QueryBuilder::ilike(const QString& c, const QString& p)
{
    return filter(c, FilterOp::ILike, p);
}

QueryBuilder& QueryBuilder::orFilter(const QString& expression, const QString& embed)
{
    // The embed's name travels in the filter's column field, where filterPath() reads it whole
    // instead of cutting off a last part as a column.
    return filter(embed, FilterOp::Or, expression);
}

QueryBuilder& QueryBuilder::order(const QString& column, SortOrder direction, Nulls nulls)
{
    // The list keeps the order of the calls.
    m_query.order.append(OrderBy{column, direction, nulls});
    return *this;
}

QueryBuilder& QueryBuilder::range(qint64 from, qint64 to)
{
    m_query.offset = from;
    // Rows from..to inclusive; a span beyond the largest count means "all the rest".
    qint64 span = 0;
    // A reversed range asks for no rows rather than passing on a negative count.
    if (to < from)
        m_query.limit = 0;
    else if (qSubOverflow(to, from, &span) || qAddOverflow(span, qint64(1), &span))
        m_query.limit = std::numeric_limits<qint64>::max();
    else
        m_query.limit = span;
    // range(20, 39) gives offset 20 and limit 39 - 20 + 1 = 20. With from 0 and to at the largest
    // qint64, the subtraction fits but adding 1 overflows, so the limit becomes that largest
    // value.
    return *this;
}

QueryBuilder& QueryBuilder::limit(qint64 count)
{
    m_query.limit = count;
    return *this;
}

QueryBuilder& QueryBuilder::offset(qint64 count)
{
    m_query.offset = count;
    return *this;
}

QueryBuilder& QueryBuilder::header(const QString& name, const QString& value)
{
    // A header set twice under the same name keeps the later value.
    m_query.headers.insert(name, value);
    return *this;
}

QCoro::Task<Result<RowList>> QueryBuilder::execute() const
{
    // The locals live in the coroutine's frame, so a suspended request does not depend on this
    // builder, which is often a temporary at the end of a chain. Copying the query instead of
    // moving it out of the member also lets the same builder be executed again.
    QPointer<BackendClient> client = m_client;
    Query query = m_query;
    if (!client)
        co_return Error::of(errc::Internal, QStringLiteral("backend client is gone"));
    co_return co_await client->executeQuery(std::move(query));
}

namespace {
Error singleRowError(qsizetype count)
{
    // Shared by single() and maybeSingle(), so callers can test for one code in both; the detail
    // text carries the actual count.
    return Error::of(errc::SingleRow, QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                     QStringLiteral("The result contains %1 rows").arg(count));
}
} // namespace

QCoro::Task<Result<RowMap>> QueryBuilder::single() const
{
    auto rows = co_await execute();
    if (!rows.ok())
        co_return rows.error();
    // Both none and several are errors here. No limit is added to the query, so the count is that
    // of the rows it returned.
    if (rows->size() != 1)
        co_return singleRowError(rows->size());
    co_return rows->first();
}

QCoro::Task<Result<std::optional<RowMap>>> QueryBuilder::maybeSingle() const
{
    auto rows = co_await execute();
    if (!rows.ok())
        co_return rows.error();
    // Only a surplus is an error: no rows give an empty optional, one row gives that row, and two
    // give the single-row error. An empty optional is therefore a successful answer, and callers
    // have to check the result and the optional separately.
    if (rows->size() > 1)
        co_return singleRowError(rows->size());
    if (rows->isEmpty())
        co_return std::optional<RowMap>{};
    co_return std::optional<RowMap>{rows->first()};
}

} // namespace velto
