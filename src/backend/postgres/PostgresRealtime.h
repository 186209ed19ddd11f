#pragma once

#include "backend/RealtimeChannel.h"
#include "backend/postgres/PgConnection.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <functional>

namespace velto::pg {

// The changes of the shared backend: LISTEN, on a connection of its own, on the caller's
// channel (a name the server derives from the account with a secret, since anyone may LISTEN on
// any name), and on the broadcast channel of public news, whose messages only prompt a reload.
// The server's triggers send only what this account may read. A connection that drops
// is opened again by itself, with a growing pause; once it is back, `missed` runs so the
// subscribers load again what changed meanwhile.
class PostgresRealtime : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<QString()> token; // the caller's access token
        std::function<void(const ChangePayload&)> deliver;
        std::function<void()> missed;
    };

    PostgresRealtime(QString conninfo, Hooks hooks, QObject* parent = nullptr);

    void start();
    void stop();
    // The caller changed: listen on its channel instead.
    void callerChanged();
    // Listening on the caller's channel now.
    bool isListening() const { return m_listening; }

Q_SIGNALS:
    // Listening (again) on the caller's channel.
    void listening();

private:
    QCoro::Task<> listen();
    QCoro::Task<> handle(QString payload, bool broadcast);
    void onLost();
    void retryLater();

    PgConnection m_conn;
    Hooks m_hooks;
    QTimer m_retry;
    QStringList m_channels; // the caller's own and the broadcast one
    bool m_running = false;
    bool m_listening = false;
    bool m_listenPending = false;
    bool m_missedSome = false;
    int m_attempts = 0;
};

} // namespace velto::pg
