#pragma once

// Qt Network behind a module of its own, opened at its first use. The start of the application
// talks to no network (the embedded store is a file), and with Kerberos and the proxy resolver
// behind it, Qt Network is the heaviest load of a start that does not use it. Between the
// application and the module cross only Qt's types, the result types of core/Result.h and
// coroutine tasks of them.

#include "core/Result.h"
#include "platform/NetworkState.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>

class QObject;

namespace velto::net {

// An HTTP answer: its status and body.
struct HttpAnswer
{
    int status = 0;
    QByteArray body;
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
