#pragma once

#include "core/Result.h"
#include "platform/NetworkModule.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>

namespace velto::remote {

// The requests of one device to velto-server (src/server/API.md): the server's address, the
// network module that carries them and the reading of an answer that is not a success.
class RemoteTransport
{
public:
    // The address a settings file names, checked: https://host[:port], or http:// to this machine
    // only (tests, the demo), since a token must never travel in the clear.
    static Result<QUrl> serverAddress(const QString& url);

    RemoteTransport(QUrl server, net::Network& network, std::chrono::milliseconds timeout);

    // One request to `path` under the server's address with the query `query` ("" for none), as
    // the caller of `token` (empty: as nobody), with a JSON `body` (none when empty). A 2xx answer
    // is the reply; any other is its error (wire::decodeError); no answer is errc::Network.
    // Nothing of the transport is read once the request is out: it may be gone before the answer.
    QCoro::Task<Result<net::HttpReply>> send(QByteArray method, QString path, QString token,
                                             QByteArray body = {}, QString query = {}) const;

    // The realtime WebSocket's address: ws: or wss: as the server's address is http: or https:.
    QUrl webSocketAddress() const;
    net::Network& network() const { return m_network; }

private:
    QUrl address(const QString& path, const QString& query) const;

    QUrl m_server;
    net::Network& m_network;
    std::chrono::milliseconds m_timeout;
};

// A name the server's paths take as one segment (a table, a procedure, a function): letters,
// digits and underscores, as the store's names are; anything else could reach another address.
bool isPathName(const QString& name);

// The failure of a request whose client was closed while it ran.
Error closedClient();

} // namespace velto::remote
