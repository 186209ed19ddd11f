#pragma once

#include "core/Result.h"
#include "server/http/RateLimiter.h"

#include <QHostAddress>
#include <QList>
#include <QString>

namespace velto::server {

// velto-server's settings file (INI). A missing file, or a key it leaves out, means the default
// below; a value that is not a number where one belongs, or a limit of zero or less, is refused,
// so a typing error never lifts a limit.
//
//   [server]   listen, port, certFile, keyFile, trustForwardedFor, trustedProxies, logRequests
//   [postgres] conninfo, poolSize
//   [limits]   statementTimeoutMs, transactionTimeoutMs, maxRows, maxBodyBytes, maxHeaderBytes, idleSeconds,
//              requestSeconds, streamSeconds, streamBacklogBytes, connectionsPerAddress, maxConnections,
//              <rule>Burst and <rule>PerMinute for each rate rule (requestsPerAddress,
//              writesPerAccount, signInsPerAddress, signInsPerEmail, failedSignInsPerAddress,
//              otpPerAddress),
//              socketsPerAccount, subscriptionsPerSocket, socketIdleSeconds, maxMessageBytes
struct ServerSettings
{
    // [server]
    QString listen = QStringLiteral("127.0.0.1");
    int port = 8080;
    QString certFile; // TLS when set, with keyFile; plain HTTP behind a TLS proxy otherwise
    QString keyFile;
    // Behind the repository's nginx: the device's address is the last one of X-Forwarded-For,
    // taken only from a connection of one of `trustedProxies` (comma-separated addresses); anyone
    // else could write the header himself.
    bool trustForwardedFor = false;
    QList<QHostAddress> trustedProxies{QHostAddress(QHostAddress::LocalHost),
                                       QHostAddress(QHostAddress::LocalHostIPv6)};
    // One line per request (method, path, status, milliseconds) on the server's log.
    bool logRequests = false;

    // [postgres]
    QString conninfo;
    int poolSize = 8;

    // [limits]
    int statementTimeoutMs = 5000;
    int transactionTimeoutMs = 60000; // a long answer's whole reading, batch by batch
    int maxRows = 1000;               // rows per answer of a select
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    int maxHeaderBytes = 16 * 1024;
    int idleSeconds = 60;                        // a connection that sends nothing
    int requestSeconds = 30;                     // a request that takes longer to arrive
    int streamSeconds = 120;                     // a long answer that takes longer to go out is cut off
    qint64 streamBacklogBytes = 4 * 1024 * 1024; // of a long answer, not yet taken by the device
    int connectionsPerAddress = 64;
    int maxConnections = 4096;
    RateLimiter::Rule requestsPerAddress{600, 100};   // every request
    RateLimiter::Rule writesPerAccount{200, 20};      // table writes and procedures, per token
    RateLimiter::Rule signInsPerAddress{10, 1.0 / 6}; // sign-ins and sign-ups
    RateLimiter::Rule signInsPerEmail{5, 1.0 / 30};
    // Sign-ins refused for their password (whichever accounts they name), per address.
    RateLimiter::Rule failedSignInsPerAddress{20, 1.0 / 180};
    RateLimiter::Rule otpPerAddress{5, 1.0 / 20}; // one-time codes (functions/v1/otp)
    int socketsPerAccount = 5;
    int subscriptionsPerSocket = 50;
    int socketIdleSeconds = 90;
    int maxMessageBytes = 64 * 1024;

    // The settings of `path`; the defaults when there is no such file. An error names the key
    // it could not take.
    static Result<ServerSettings> load(const QString& path);
};

} // namespace velto::server
