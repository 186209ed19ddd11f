#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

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

// The answer to one request. The server adds Content-Length, Connection and Date itself.
struct HttpResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
};

} // namespace velto::server
