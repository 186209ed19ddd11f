#pragma once

// The module's HTTP/1.1 client for exchanges: one request at a time on a connection of its own,
// answered on the interface thread itself (Qt's access manager hands every request to a thread
// of its own and back, some 0.6 ms of every request on the loopback).

#include "platform/NetworkModule.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

#include <optional>

class QTcpSocket;

namespace velto::net {

// Keeps connections open per scheme, host and port for the next exchange (up to IdlePerHost
// each, none idle longer than IdleSeconds, well before a server's own idle limit closes them).
// http is plain TCP (the caller allows it on the loopback only); https verifies the peer and its
// host name against the system's authorities or the ones set with setTls, and never ignores an
// error. Redirects are answers like any other. The link outlives its exchanges.
class HttpLink : public QObject
{
public:
    static constexpr int IdlePerHost = 4;
    static constexpr int IdleSeconds = 30;

    explicit HttpLink(QObject* parent = nullptr);
    ~HttpLink() override;

    // The TLS settings of the connections made from now on (none: the system's); the idle ones
    // are closed, since a connection keeps the settings it was made with.
    void setTls(std::optional<QSslConfiguration> tls);

    // Every status is an answer; past the request's timeout it fails with "timeout", without a
    // whole answer with "network" (the reason in the details).
    QCoro::Task<Result<HttpReply>> exchange(HttpExchange request);

    // The connections kept open now, all hosts together.
    int idleCount() const;

private:
    struct Idle
    {
        QPointer<QTcpSocket> socket;
        QDeadlineTimer until;
    };

    QTcpSocket* takeIdle(const QString& key);
    void keep(const QString& key, QTcpSocket* socket);
    QTcpSocket* open(const QString& host, quint16 port, bool tls);
    void closeIdle();

    QHash<QString, QList<Idle>> m_idle;
    std::optional<QSslConfiguration> m_tls;
};

} // namespace velto::net
