#pragma once

#include "core/RowMap.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace velto {

class BackendClient;

enum class ChangeEvent
{
    All,
    Insert,
    Update,
    Delete
};

struct ChangePayload
{
    ChangeEvent type = ChangeEvent::All;
    QString schema;
    QString table;
    RowMap newRow;
    RowMap oldRow;
    QString commitTimestamp;
};

// A named channel of database-change bindings. Created by BackendClient::channel with an owner;
// it is removed from the client when its owner goes.
class RealtimeChannel : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const ChangePayload&)>;

    RealtimeChannel(QString name, BackendClient* client, QObject* owner);

    // `filter` is empty or "column=eq.value".
    RealtimeChannel& onPostgresChanges(ChangeEvent event, const QString& schema, const QString& table,
                                       const QString& filter, Handler handler);
    RealtimeChannel& subscribe();
    void unsubscribe();

    const QString& name() const { return m_name; }
    bool isSubscribed() const { return m_subscribed; }

    struct Binding
    {
        ChangeEvent event;
        QString schema;
        QString table;
        QString filterColumn; // empty: no filter
        QString filterValue;
        Handler handler;
    };
    const QList<Binding>& bindings() const { return m_bindings; }

    // Hands a committed change to every binding it matches.
    void dispatch(const ChangePayload& change) const;
    static bool matches(const Binding& binding, const ChangePayload& change);
    // What a binding hears when changes may have been missed (a feed that was away): a change of
    // its table naming only its filter's value, so that its screen loads again.
    static ChangePayload missedChange(const Binding& binding);

Q_SIGNALS:
    void subscribed();
    void unsubscribed();

private:
    QString m_name;
    QPointer<BackendClient> m_client;
    QList<Binding> m_bindings;
    bool m_subscribed = false;
};

} // namespace velto
