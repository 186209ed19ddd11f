#pragma once

#include "server/http/HttpMessage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velto::server {

// Reads one HTTP/1.1 (or 1.0) request at a time from a connection's bytes, as they come: the
// request line, the header block and a body of exactly Content-Length bytes. It never takes a
// byte past the end of the request it reads, so what follows (the next pipelined request, or the
// frames of an upgraded WebSocket) is left where it was. Whatever two parsers could read
// differently (folded headers, two lengths, a chunked body, a bare line feed) is refused.
class HttpParser
{
public:
    struct Limits
    {
        qint64 maxBodyBytes = 8 * 1024 * 1024;
        int maxHeaderBytes = 16 * 1024;
    };
    // Why a request was refused: the status to answer and the error code of its body. The
    // connection ends after it, since what follows cannot be told apart from the request.
    struct Failure
    {
        int status = 400;
        QLatin1StringView code;
        QString message;
    };
    enum class State
    {
        Head,   // reading the request line and the headers
        Body,   // the head is read (head() holds it); reading the body
        Done,   // a whole request is read: take() it
        Failed, // refused: failure() says why
    };

    explicit HttpParser(Limits limits) : m_limits(limits) {}

    // Takes the next bytes of the connection and answers how many of them belong to the request
    // being read (all of them, unless the request ended or was refused on the way).
    qsizetype feed(QByteArrayView bytes);

    State state() const { return m_state; }
    // The request line and headers once they are read (the body is not in it yet).
    const HttpRequest& head() const { return m_request; }
    // The whole request once state() is Done; the parser then reads the next one.
    HttpRequest take();
    const Failure& failure() const { return m_failure; }

private:
    qsizetype feedHead(QByteArrayView bytes);
    void parseHead();
    void fail(int status, QLatin1StringView code, const QString& message);

    Limits m_limits;
    State m_state = State::Head;
    QByteArray m_head;       // the head's bytes so far
    qint64 m_bodyLength = 0; // of the request whose body is being read
    HttpRequest m_request;
    Failure m_failure;
};

} // namespace velto::server
