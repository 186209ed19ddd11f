#include "backend/BackendClient.h"

#include <QJsonDocument>
#include <QtNumeric>

#include <limits>

namespace velto {

// --- QueryBuilder ---

QueryBuilder::QueryBuilder(BackendClient* client, QString table) : m_client(client)
{
    m_query.table = std::move(table);
}

QueryBuilder& QueryBuilder::select(const QString& columns)
{
    m_query.columns = columns;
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
    return filter(embed, FilterOp::Or, expression);
}

QueryBuilder& QueryBuilder::order(const QString& column, SortOrder direction, Nulls nulls)
{
    m_query.order.append(OrderBy{column, direction, nulls});
    return *this;
}

QueryBuilder& QueryBuilder::range(qint64 from, qint64 to)
{
    m_query.offset = from;
    // Rows from..to inclusive; a span beyond the largest count means "all the rest".
    qint64 span = 0;
    if (to < from)
        m_query.limit = 0;
    else if (qSubOverflow(to, from, &span) || qAddOverflow(span, qint64(1), &span))
        m_query.limit = std::numeric_limits<qint64>::max();
    else
        m_query.limit = span;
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
    m_query.headers.insert(name, value);
    return *this;
}

QCoro::Task<Result<RowList>> QueryBuilder::execute() const
{
    QPointer<BackendClient> client = m_client;
    Query query = m_query;
    if (!client)
        co_return Error::of(errc::Internal, QStringLiteral("backend client is gone"));
    co_return co_await client->executeQuery(std::move(query));
}

namespace {
Error singleRowError(qsizetype count)
{
    return Error::of(errc::SingleRow, QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                     QStringLiteral("The result contains %1 rows").arg(count));
}
} // namespace

QCoro::Task<Result<RowMap>> QueryBuilder::single() const
{
    auto rows = co_await execute();
    if (!rows.ok())
        co_return rows.error();
    if (rows->size() != 1)
        co_return singleRowError(rows->size());
    co_return rows->first();
}

QCoro::Task<Result<std::optional<RowMap>>> QueryBuilder::maybeSingle() const
{
    auto rows = co_await execute();
    if (!rows.ok())
        co_return rows.error();
    if (rows->size() > 1)
        co_return singleRowError(rows->size());
    if (rows->isEmpty())
        co_return std::optional<RowMap>{};
    co_return std::optional<RowMap>{rows->first()};
}

// --- FunctionResponse ---

QJsonObject FunctionResponse::json() const
{
    return QJsonDocument::fromJson(body).object();
}

// --- RealtimeChannel ---

RealtimeChannel::RealtimeChannel(QString name, BackendClient* client, QObject* owner)
    : QObject(owner), m_name(std::move(name)), m_client(client)
{}

RealtimeChannel& RealtimeChannel::onPostgresChanges(ChangeEvent event, const QString& schema,
                                                    const QString& table, const QString& filter,
                                                    Handler handler)
{
    Binding b{event, schema, table, {}, {}, std::move(handler)};
    if (!filter.isEmpty()) {
        const int eq = filter.indexOf(QLatin1String("=eq."));
        if (eq > 0) {
            b.filterColumn = filter.left(eq);
            b.filterValue = filter.mid(eq + 4);
        }
    }
    m_bindings.append(std::move(b));
    return *this;
}

RealtimeChannel& RealtimeChannel::subscribe()
{
    if (!m_subscribed && m_client) {
        m_subscribed = true;
        m_client->channelSubscribed(this);
        Q_EMIT subscribed();
    }
    return *this;
}

void RealtimeChannel::unsubscribe()
{
    if (!m_subscribed)
        return;
    m_subscribed = false;
    Q_EMIT unsubscribed();
}

bool RealtimeChannel::matches(const Binding& binding, const ChangePayload& change)
{
    if (binding.event != ChangeEvent::All && binding.event != change.type)
        return false;
    if (!binding.schema.isEmpty() && binding.schema != QLatin1String("*") && binding.schema != change.schema)
        return false;
    if (!binding.table.isEmpty() && binding.table != QLatin1String("*") && binding.table != change.table)
        return false;
    if (binding.filterColumn.isEmpty())
        return true;
    // A delete carries the old row only; inserts and updates are matched on the new row.
    const RowMap& row = change.type == ChangeEvent::Delete ? change.oldRow : change.newRow;
    const QVariant v = row.value(binding.filterColumn);
    if (!v.isValid() || v.isNull())
        return false;
    if (v.metaType().id() == QMetaType::Bool)
        return (v.toBool() ? QStringLiteral("true") : QStringLiteral("false")) == binding.filterValue;
    return v.toString() == binding.filterValue;
}

void RealtimeChannel::dispatch(const ChangePayload& change) const
{
    if (!m_subscribed)
        return;
    // Handlers may remove this channel; work on a copy of the bindings.
    const QList<Binding> bindings = m_bindings;
    QPointer<const RealtimeChannel> self(this);
    for (const Binding& b : bindings) {
        if (!self || !m_subscribed)
            return;
        if (b.handler && matches(b, change))
            b.handler(change);
    }
}

// --- BackendClient ---

RealtimeChannel& BackendClient::channel(const QString& name, QObject* owner)
{
    auto* ch = new RealtimeChannel(name, this, owner ? owner : this);
    m_channels.append(ch);
    connect(ch, &QObject::destroyed, this, [this, ch] {
        m_channels.removeIf([ch](const QPointer<RealtimeChannel>& p) { return !p || p.data() == ch; });
        channelRemoved(ch);
    });
    return *ch;
}

void BackendClient::removeChannel(RealtimeChannel* channel)
{
    if (!channel)
        return;
    channel->unsubscribe();
    channel->deleteLater();
}

void BackendClient::removeAllChannels()
{
    for (const auto& ch : std::as_const(m_channels))
        removeChannel(ch.data());
}

QList<RealtimeChannel*> BackendClient::channels() const
{
    QList<RealtimeChannel*> out;
    for (const auto& ch : m_channels)
        if (ch)
            out.append(ch.data());
    return out;
}

void BackendClient::deliverChange(const ChangePayload& change) const
{
    const auto channels = m_channels;
    for (const auto& ch : channels)
        if (ch)
            ch->dispatch(change);
}

} // namespace velto
