#pragma once

// Qt Network behind a module of its own, opened at its first use. The start of the application
// talks to no network (the embedded store is a file), and with Kerberos and the proxy resolver
// behind it, Qt Network is the heaviest load of a start that does not use it; Qt WebSockets lives
// there too. Between the application and the module cross only Qt's types, the result types of
// core/Result.h, std::function, coroutine tasks of them and the interfaces declared here.

#include "core/Result.h"
#include "platform/NetworkState.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace velto::net {

// An HTTP answer: its status and body.
struct HttpAnswer
{
    int status = 0;
    QByteArray body;
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One HTTP request of any method.
struct HttpExchange
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    std::chrono::milliseconds timeout{30000};
};

// The answer to an HttpExchange: whatever status the server gave, its headers and its body.
struct HttpReply
{
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    // The first header of that name (compared without case), or empty.
    QByteArray header(QByteArrayView name) const
    {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

// A WebSocket opened by the module. Its callbacks run on the thread that opened it; one of them
// may destroy the link. Destroying it closes the socket and no callback runs after that.
class WebSocketLink
{
public:
    struct Callbacks
    {
        std::function<void()> connected;
        std::function<void(const QString& text)> received;
        // The socket closed or could not be opened (a TLS failure included); once, and last.
        std::function<void(const QString& reason)> closed;
    };

    virtual ~WebSocketLink() = default;
    // Sends one text message; nothing while the socket is not open.
    virtual void sendText(const QString& text) = 0;
    // Starts the closing handshake; `closed` follows.
    virtual void close() = 0;
};

class Network
{
public:
    virtual ~Network() = default;

    // Loads the system's network information where it offers a backend with reachability (false
    // without one) and calls `changed` on each change while `context` lives.
    virtual bool watchReachability(QObject* context, std::function<void(NetworkState)> changed) = 0;
    // Unknown until a backend is loaded, or without one.
    virtual NetworkState reachability() const = 0;

    // The addresses of `host` (any family) as text; empty when the lookup fails or has not
    // answered within `limitMs` (a late answer is dropped).
    virtual QCoro::Task<QStringList> lookupHost(QString host, int limitMs) = 0;

    // Raw TCP to `host`:`port`: connects within `connectTimeout`, writes `bytes` out and closes,
    // each in the same time again. Failures carry the code "network_printer".
    virtual QCoro::Task<Status> sendRaw(QString host, int port, QByteArray bytes,
                                        std::chrono::milliseconds connectTimeout) = 0;

    // A POST of a JSON `body` with "Authorization: Bearer <bearer>". The wait covers the whole
    // exchange; past `timeout` it fails with the code "timeout", without an answer with "network".
    virtual QCoro::Task<Result<HttpAnswer>> postJson(QUrl url, QByteArray bearer, QByteArray body,
                                                     std::chrono::milliseconds timeout) = 0;

    // Any HTTP request, answered on the calling thread over connections the module keeps open for
    // the next request (a request already written is never sent twice). Every status is an answer; past the
    // exchange's timeout it fails with "timeout", without an answer with "network" (a certificate that does
    // not verify included, with the reason in the details: TLS errors are never ignored). Redirects are not
    // followed.
    virtual QCoro::Task<Result<HttpReply>> exchange(HttpExchange request) = 0;

    // Adds the certificates of a PEM file to the authorities HTTPS and WebSocket connections of the
    // module trust besides the system's (a self-hosted server's own authority). Fails, changing
    // nothing, when the file cannot be read or holds no certificate.
    virtual Status trustAuthorities(QString pemFile) = 0;

    // Opens a WebSocket to `url` (ws: or wss:), sending "Authorization: Bearer <bearer>" with the
    // upgrade when `bearer` is not empty. The link reports through `callbacks` from then on.
    virtual std::unique_ptr<WebSocketLink> openWebSocket(QUrl url, QByteArray bearer,
                                                         WebSocketLink::Callbacks callbacks) = 0;

    // A GET of `url` (pictures shown from web addresses): `progress(received, total)` as the body
    // arrives, total -1 while unknown. Past `timeout` it fails with "timeout", a body larger than
    // `maxBytes` with "too_large", no answer with "network".
    virtual QCoro::Task<Result<HttpAnswer>> get(QUrl url, std::function<void(qint64, qint64)> progress,
                                                qint64 maxBytes, std::chrono::milliseconds timeout) = 0;
};

// The module's entry: a function of this name returning the service, exported unmangled.
inline constexpr char EntryName[] = "veltoNetworkModule";

// Opens the module once (openModuleEntry); nothing (with the reason in `why`) when it cannot be
// opened.
Network* loadNetwork(QString* why = nullptr);

// The failure of a call that needs the module when it is missing.
inline Error unavailable(QLatin1StringView code, const QString& why)
{
    return Error::of(code, QStringLiteral("تعذر تشغيل خدمة الشبكة"), why);
}

} // namespace velto::net
