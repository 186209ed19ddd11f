/*
 * Keeps a channel's change bindings and passes committed changes to the handlers that ask for
 * them. onPostgresChanges adds bindings, subscribe opens the channel and tells the client, and
 * dispatch then tests each binding with matches before calling its handler. The subscribed flag
 * gates delivery: before subscribe and after unsubscribe dispatch does nothing, while the bindings
 * stay in place.
 */
#include "backend/RealtimeChannel.h"

#include "backend/BackendClient.h"

namespace velto {

RealtimeChannel::RealtimeChannel(QString name, BackendClient* client, QObject* owner)
    : QObject(owner), m_name(std::move(name)), m_client(client)
{}

RealtimeChannel& RealtimeChannel::onPostgresChanges(ChangeEvent event, const QString& schema,
                                                    const QString& table, const QString& filter,
                                                    Handler handler)
{
    Binding b{event, schema, table, {}, {}, std::move(handler)};
    if (!filter.isEmpty()) {
        // "room=eq.42" has the mark at 4, giving the column "room" and, four characters further
        // on, the value "42". A mark at 0 would leave no column name.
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
        // Set before the client is told, so that a change dispatched from within that call is
        // already delivered.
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

ChangePayload RealtimeChannel::missedChange(const Binding& binding)
{
    ChangePayload change;
    change.type = binding.event == ChangeEvent::All ? ChangeEvent::Update : binding.event;
    change.schema = binding.schema;
    change.table = binding.table;
    if (!binding.filterColumn.isEmpty())
        change.newRow.insert(binding.filterColumn, binding.filterValue);
    // A Delete binding is matched on the old row, so both rows carry the filter's value and the
    // change passes matches whatever event the binding names.
    change.oldRow = change.newRow;
    return change;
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
    // A handler may delete the channel or unsubscribe it, so both are checked before each binding,
    // the pointer first because m_subscribed is a member.
    QPointer<const RealtimeChannel> self(this);
    for (const Binding& b : bindings) {
        if (!self || !m_subscribed)
            return;
        if (b.handler && matches(b, change))
            b.handler(change);
    }
}

} // namespace velto
