/*
 * Keeps track of the realtime channels and passes changes on to them. The list holds guarded
 * pointers and owns nothing: a channel belongs to its owner, or to the client when none is given,
 * and its destruction takes it off the list.
 */
#include "backend/BackendClient.h"

namespace velto {

RealtimeChannel& BackendClient::channel(const QString& name, QObject* owner)
{
    auto* ch = new RealtimeChannel(name, this, owner ? owner : this);
    m_channels.append(ch);
    // By the time destroyed() is emitted the guarded pointer is already null, hence the `!p` test.
    // `ch` then serves as an identity only and must not be dereferenced, in channelRemoved()
    // either.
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
    // Deletion waits for the event loop, so the list does not shrink under the loop in
    // removeAllChannels().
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
    // Iterates over a copy, since a channel's handler may open or delete channels; the null check
    // skips those deleted meanwhile.
    const auto channels = m_channels;
    for (const auto& ch : channels)
        if (ch)
            ch->dispatch(change);
}

} // namespace velto
