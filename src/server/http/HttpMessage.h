#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace velto::server {

// One request as the server read it. Header names are lower case; the path is decoded
// (percent escapes undone) and holds no query; the query's items are decoded too.
struct HttpRequest
{
    QByteArray method;
    QByteArray version; // "HTTP/1.1" or "HTTP/1.0"
    QString path;
    QList<QPair<QString, QString>> query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress peer;

    // The first header of that (lower-case) name, or empty.
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers)
            if (key == name)
                return value;
        return {};
    }
    QString queryItem(const QString& name) const
    {
        for (const auto& [key, value] : query)
            if (key == name)
                return value;
        return {};
    }
    // The token of "Authorization: Bearer <token>", or empty.
    QByteArray bearer() const
    {
        const QByteArray value = header("authorization");
        static const QByteArray scheme("bearer ");
        if (value.size() > scheme.size() && value.left(scheme.size()).toLower() == scheme)
            return value.mid(scheme.size()).trimmed();
        return {};
    }
};

// Where a streamed answer's producer writes its body, a piece at a time.
class ResponseStream
{
public:
    virtual ~ResponseStream() = default;

    // Sends `chunk` (an empty one sends nothing). It waits, without blocking the event loop, while
    // the peer has too much of the answer still to take. False once the connection is gone or
    // was cut off (a peer that took nothing for its idle time, an answer over its time limit,
    // abort()): nothing more reaches the peer, and the producer should end.
    virtual QCoro::Task<bool> write(QByteArray chunk) = 0;
    // Whether a write can still reach the peer.
    virtual bool open() const = 0;
    // Ends the answer unfinished: the connection closes without the body's end, so that the peer
    // takes it for the failure it is, never for the whole answer.
    virtual void abort() = 0;
};

// The answer to one request. The server adds Content-Length (or Transfer-Encoding), Connection
// and Date itself.
struct HttpResponse
{
    using Producer = std::function<QCoro::Task<void>(ResponseStream&)>;

    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    // When set, the body is what this writes (`body` is not sent): chunked for HTTP/1.1, until the
    // connection closes for HTTP/1.0. The server runs it once the head is sent, keeps it (and what
    // it captures) alive until its task ends, and answers the connection's next request after
    // that; the stream it is given is valid until then. It runs for every answer that has one:
    // for a HEAD request, or a connection gone before it started, on a stream closed from the
    // start, so that it can always let go of what it holds.
    Producer stream;
};

} // namespace velto::server
