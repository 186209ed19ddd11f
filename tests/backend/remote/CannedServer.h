/*
 * Lets a test play the server from a lambda. Bytes gather in a buffer kept for each socket; serve
 * cuts complete requests off its front, records them in requests in the order they were completed,
 * and writes the handler's answer back at once. It all runs from Qt signals on the owner's thread,
 * so the test must spin its event loop to get answers, and the handler can use the test's
 * variables without locks.
 */
#pragma once

// A small HTTP/1.1 server of the remote client's tests on the loopback: it reads each request
// (keep-alive connections included) and answers what the test's handler says.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace velto::test {

struct SeenRequest
{
    QByteArray method;
    QString path;
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const
    {
        // Header names ignore case in HTTP. The first match wins, and a missing header reads the
        // same as an empty one.
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    QByteArray bearer() const
    {
        const QByteArray value = header("Authorization");
        return value.startsWith("Bearer ") ? value.mid(7) : QByteArray();
    }
};

struct CannedAnswer
{
    int status = 200;
    QByteArray body = "{}";
    QList<QPair<QByteArray, QByteArray>> headers;
};

class CannedServer : public QObject
{
public:
    using Handler = std::function<CannedAnswer(const SeenRequest&)>;

    explicit CannedServer(Handler handler) : m_handler(std::move(handler))
    {
        // Port 0 lets the system pick a free one, so tests can run side by side; url() reports
        // which it was.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_buffers.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QList<SeenRequest> requests;

private:
    void serve(QTcpSocket* socket)
    {
        // This reference holds only while nothing is added to m_buffers, so the handler must not
        // spin the event loop: a new connection's first bytes could move the entries.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // One read may bring several requests or part of one. The loop goes on until what is left
        // is incomplete.
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            SeenRequest request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            const QByteArray target = first.value(1);
            const qsizetype mark = target.indexOf('?');
            request.path = QString::fromUtf8(mark < 0 ? target : target.left(mark));
            request.query = mark < 0 ? QString() : QString::fromUtf8(target.mid(mark + 1));
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon < 0)
                    continue;
                const QByteArray name = lines[i].left(colon).trimmed();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                request.headers.append({name, value});
                if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
            }
            // With the blank line found at 100 and a body of 20, 124 bytes are needed. Short of
            // that nothing is removed, and the next read parses the headers afresh.
            if (buffer.size() < end + 4 + length)
                return;
            request.body = buffer.mid(end + 4, length);
            // Taking off exactly this request leaves the next one at the front of the buffer.
            buffer.remove(0, end + 4 + length);
            requests.append(request);
            const CannedAnswer answer = m_handler(request);
            QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Canned\r\n";
            // The length tells the client where the answer ends, as the connection stays open.
            out += "Content-Type: application/json\r\nContent-Length: " +
                   QByteArray::number(answer.body.size()) + "\r\nConnection: keep-alive\r\n";
            for (const auto& [name, value] : answer.headers)
                out += name + ": " + value + "\r\n";
            out += "\r\n" + answer.body;
            socket->write(out);
        }
    }

    QTcpServer m_server;
    Handler m_handler;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace velto::test
