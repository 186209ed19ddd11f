#pragma once

#include "backend/RealtimeChannel.h"
#include "server/http/HttpMessage.h"
#include "server/pg/PgConnection.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>

class QJsonObject;
class QWebSocket;

namespace velto::server {

class PgPool;

// The devices' change feeds. Each WebSocket speaks for the account its bearer token names (looked
// up in the database, never taken from the device); the hub listens, on a PostgreSQL connection of
// its own, on the channels of the accounts that have a socket open and on the broadcast channel.
// The database sends each change only to the accounts that may read its row; the hub hands it to
// that account's sockets whose bindings it matches. A listener connection that drops is opened
// again by itself, with a growing pause, and then every socket open through the gap is told, for
// each of its bindings, that its table may have changed. No channel name ever leaves the server.
class RealtimeHub : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        int socketsPerAccount = 5;
        int subscriptionsPerSocket = 50; // bindings, over all of a socket's topics
        int idleSeconds = 90;            // a socket that sends nothing, not even a ping
        int maxMessageBytes = 64 * 1024;
        // How often each socket's session is looked up again: one that ended (signed out, its
        // password changed, its account gone) loses its socket within this time.
        int sessionCheckSeconds = 30;
    };

    // Listens on a PostgreSQL connection of its own (`conninfo`); reads as a caller through `pool`.
    RealtimeHub(QString conninfo, PgPool& pool, Limits limits, QObject* parent = nullptr);
    ~RealtimeHub() override;

    void accept(QWebSocket* socket, const HttpRequest& upgrade); // takes ownership
    int socketCount() const { return int(m_sockets.size()); }

private:
    struct Topic
    {
        QString name;
        QList<RealtimeChannel::Binding> bindings;
        bool acknowledged = false; // "subscribed" was sent
    };
    struct Socket
    {
        quint64 id = 0;
        QWebSocket* socket = nullptr; // a child of the hub
        QString token;
        QString account; // empty until the token is resolved
        // A delegate's socket: the tables its session reads (a broadcast names a table only).
        std::optional<QSet<QString>> tables;
        bool live = false;   // the account's channels are listened on
        bool missed = false; // the listener dropped while this socket was open
        bool closing = false;
        int resolution = 0; // the latest token lookup; an older answer is dropped
        QList<Topic> topics;
        std::unique_ptr<QTimer> idle;
    };
    struct Account
    {
        QString channel;
        QList<quint64> sockets;
    };

    Socket* find(quint64 id);
    void onMessage(quint64 id, const QString& text);
    void subscribe(Socket& s, const QJsonObject& message);
    QCoro::Task<> resolve(quint64 id, QString token);
    void attach(Socket& s, const QString& account, const QStringList& channels);
    static bool reads(const Socket& s, const QString& table);
    void detach(Socket& s);
    // Sends an error and ends the socket.
    void end(quint64 id, const QString& code, const QString& message);
    void drop(quint64 id);
    void send(Socket& s, const QByteArray& message);

    // Brings the listener's channels to those wanted now, then lets waiting sockets go live.
    QCoro::Task<> sync();
    void onLost();
    void retryLater();
    void goLive();
    QStringList wantedChannels() const;

    void onNotified(const QString& channel, const QString& payload);
    QCoro::Task<> drain(QString channel);
    QCoro::Task<> handle(QString channel, QString payload);
    void deliver(const QList<quint64>& targets, const ChangePayload& change);
    void announceMissed(Socket& s);
    QList<quint64> socketsOf(const QString& channel) const;

    PgPool& m_pool;
    Limits m_limits;
    pg::PgConnection m_listener;
    std::map<quint64, Socket> m_sockets;
    quint64 m_nextId = 0;
    QHash<QString, Account> m_accounts;       // by account id
    QHash<QString, QString> m_channelAccount; // an account's channel → the account
    QString m_broadcast;                      // the broadcast channel, once an account told it
    QSet<QString> m_listened;                 // on the listener connection now
    QHash<QString, QStringList> m_queues;     // notifications waiting, by channel, in order
    QSet<QString> m_draining;
    QTimer m_retry;
    QTimer m_sessionCheck;
    int m_attempts = 0;
    int m_epoch = 0; // the listener connections lost so far
    bool m_syncing = false;
    bool m_syncAgain = false;
};

} // namespace velto::server
