#pragma once

#include "core/Result.h"
#include "server/http/HttpMessage.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTcpSocket>

#include <functional>

class QTcpServer;
class QWebSocket;
class QWebSocketServer;

namespace velto::server {

struct HttpLimits
{
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    int maxHeaderBytes = 16 * 1024;
    int idleSeconds = 60;    // a connection waiting for its next request
    int requestSeconds = 30; // from a request's first byte to its last
    int maxConnectionsPerAddress = 64;
    int maxConnections = 4096;
    // Peers that carry many devices' connections (the proxy in front): counted in the total only;
    // the proxy holds each device to its share.
    QList<QHostAddress> proxies;
    // A streamed answer: what may wait in the server for a slow reader before the producer's
    // write waits too, and how long the whole answer may take. A peer that takes nothing of it
    // for idleSeconds is cut off as well.
    qint64 streamBacklogBytes = 4 * 1024 * 1024;
    int streamSeconds = 120;
};

class HttpConnection;

// HTTP/1.1 for the devices, with the limits a public service needs: a body over its limit is
// refused from its Content-Length before it is read, idle and slow connections are closed, and
// no address holds more than its share of connections. Requests on one connection are answered in
// order, one at a time; a GET with "Upgrade: websocket" at a registered path is handed, unread,
// to Qt's WebSocket handshake and then to that path's handler. An answer with a producer
// (HttpResponse::stream) is streamed as it is written, with back-pressure, and the next request
// waits for its end.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;
    // An upgraded WebSocket at `path` with the upgrade request's headers and peer; the receiver
    // owns the socket.
    using WebSocketHandler = std::function<void(QWebSocket* socket, const HttpRequest& upgrade)>;

    HttpServer(HttpLimits limits, Handler handler, QObject* parent = nullptr);
    ~HttpServer() override;

    void setWebSocketHandler(const QString& path, WebSocketHandler handler);
    // Plain HTTP when certFile is empty (behind a TLS proxy, or on loopback); TLS (QSslServer)
    // otherwise, 1.2 or later, with the certificate chain and key of those PEM files.
    Status listen(const QHostAddress& address, quint16 port, const QString& certFile = {},
                  const QString& keyFile = {});
    quint16 port() const;
    void close(); // stops listening and closes every connection

    // The connections open now (upgraded WebSockets included until they close).
    int connectionCount() const { return m_total; }

private:
    friend class HttpConnection;
    struct Upgrade
    {
        QWebSocketServer* server = nullptr;
        WebSocketHandler handler;
    };
    struct Handshake
    {
        QPointer<QTcpSocket> socket;
        HttpRequest request;
    };

    void onNewConnections();
    void admit(QTcpSocket* socket);
    void refuse(QTcpSocket* socket);
    // Whether `request` is a WebSocket upgrade at a registered path.
    bool isUpgrade(const HttpRequest& request) const;
    // The connection's socket, its head still unread, to the path's WebSocket handshake.
    void handOff(QTcpSocket* socket, const HttpRequest& upgrade);
    void onUpgraded(QWebSocketServer* server);

    HttpLimits m_limits;
    Handler m_handler;
    QTcpServer* m_listener = nullptr;
    QHash<QString, Upgrade> m_upgrades; // by path
    QHash<QHostAddress, int> m_perAddress;
    int m_total = 0;
    QSet<HttpConnection*> m_connections;
    // Sockets in Qt's handshake, by peer "address port", with the request they upgrade.
    QHash<QString, Handshake> m_handshakes;
};

} // namespace velto::server
