#pragma once

#include "backend/RealtimeChannel.h"
#include "platform/NetworkModule.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace velto::remote {

// The changes of velto-server over one WebSocket (API.md, Realtime): a subscription per topic with
// its bindings, the renewed token sent on, a ping every 25 s. A socket that drops (or answers
// nothing between two pings) is opened again by itself, with a growing pause; once every topic
// is subscribed again, `missed` runs so that the subscribers load again what changed meanwhile.
class RemoteRealtime : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The caller's access token, renewed first when it has run out; empty for nobody, who
        // hears nothing.
        std::function<QCoro::Task<QString>()> token;
        // The signed-in account's id.
        std::function<QString()> account;
        std::function<void(const QString& topic, const ChangePayload& change)> deliver;
        std::function<void()> missed;
        // The server refused the token the socket was opened with (it ends the socket then).
        std::function<void(const QString& token)> refused;
    };

    RemoteRealtime(QUrl address, net::Network& network, Hooks hooks, QObject* parent = nullptr);
    ~RemoteRealtime() override;

    // A topic and its bindings ({"event","schema","table","filter"}), subscribed at once when the
    // socket is open, else when it opens.
    void subscribe(const QString& topic, const QJsonArray& bindings);
    void unsubscribe(const QString& topic);

    void start();
    void stop();
    // Another account (or nobody) is signed in now: a socket of its own.
    void callerChanged();
    // The same account renewed its session: later changes are read with `token`.
    void tokenRenewed(const QString& token);
    // Drops the socket as a failing network would (tests of the way back).
    void drop();

    // The socket is open and every topic subscribed.
    bool isListening() const { return m_listening; }

Q_SIGNALS:
    // Listening (again) on every topic.
    void listening();

private:
    QCoro::Task<> open();
    void onConnected();
    void onText(const QString& text);
    void onClosed(const QString& why);
    void lost(const QString& why);
    void closeLink();
    void retryLater();
    void ping();
    void send(const QJsonObject& message);
    void sendSubscribe(const QString& topic);
    void checkListening();

    QUrl m_address;
    net::Network& m_network;
    Hooks m_hooks;
    std::unique_ptr<net::WebSocketLink> m_link;
    QHash<QString, QJsonArray> m_topics;
    QSet<QString> m_subscribed; // the topics the server confirmed on this socket
    QTimer m_retry;
    QTimer m_ping;
    QString m_account;    // whom the socket reads as
    QString m_token;      // the token it was opened with
    int m_generation = 0; // moves on when a socket being opened is no longer wanted
    int m_attempts = 0;
    bool m_running = false;
    bool m_opening = false;
    bool m_open = false;
    bool m_heard = false;
    bool m_listening = false;
    bool m_missedSome = false;
};

// The change a "change" message carries (its "new" and "old" rows read with wire::decodeRows from
// the message's own text, written in place or as a JSON text); nothing for a message that is not
// one.
std::optional<ChangePayload> changeFromMessage(const QByteArray& text);

} // namespace velto::remote
