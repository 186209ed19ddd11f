// velto-server [--settings FILE] [--port N]: the shared backend's service. The settings file is
// FILE, else $VELTO_SERVER_SETTINGS, else ~/.config/velto/velto-server.ini (no file: the
// defaults); --port takes the place of the file's port (several processes, one file);
// $VELTO_SERVER_CONNINFO, when set, is the database's connection string. Once it listens it
// prints "velto-server listening on <address>:<port>"; SIGTERM or SIGINT stops it.

#include "server/api/Api.h"
#include "server/api/ServerSettings.h"
#include "server/http/HttpServer.h"
#include "server/pg/PgPool.h"
#include "server/realtime/RealtimeHub.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using namespace velto;
using namespace velto::server;

namespace {

// A signal only writes a byte here; the event loop reads it and quits.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // write may change errno, and the code the signal interrupted may be about to read its own.
    const int saved = errno;
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
    errno = saved;
}

bool catchStopSignals()
{
    // The pair must exist before the handlers are installed, since onSignal writes to its second
    // end; the event loop watches the first.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls a signal interrupts are resumed where the system allows it, instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    // A device that goes away mid-answer is the socket's error, not the end of the server.
    std::signal(SIGPIPE, SIG_IGN);
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

int fail(const QString& why)
{
    std::fprintf(stderr, "velto-server: %s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velto-server"));

    QString path;
    std::optional<int> port;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = true;
        // An option given last, with no value after it, fails this test and ends in the usage
        // message.
        if (args[i] == QLatin1String("--settings") && i + 1 < args.size()) {
            path = args[++i];
        } else if (args[i] == QLatin1String("--port") && i + 1 < args.size()) {
            port = args[++i].toInt(&ok);
            // toInt clears ok for text that is no number; 0 and 65536 are refused as well. A bad
            // command line exits with 2, a failed start with 1.
            ok = ok && *port > 0 && *port <= 65535;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "usage: velto-server [--settings FILE] [--port N]\n");
            return 2;
        }
    }
    if (path.isEmpty())
        path = qEnvironmentVariable("VELTO_SERVER_SETTINGS");
    // GenericConfigLocation holds no application name, so the velto folder is spelled out here. An
    // empty path from the command line or the environment also ends up here.
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/velto/velto-server.ini");
    Result<ServerSettings> loaded = ServerSettings::load(path);
    if (!loaded)
        return fail(loaded.error().message);
    // The overrides go into this copy before anything is built from it: the pool and the hub are
    // both given conninfo below, and must get the same one.
    ServerSettings settings = *loaded;
    if (port)
        settings.port = *port;
    if (qEnvironmentVariableIsSet("VELTO_SERVER_CONNINFO"))
        settings.conninfo = qEnvironmentVariable("VELTO_SERVER_CONNINFO");
    QHostAddress address;
    // setAddress parses an address and looks up no names, so "localhost" is refused here.
    if (!address.setAddress(settings.listen))
        return fail(
            QStringLiteral("the setting listen must be an IP address, not \"%1\"").arg(settings.listen));

    if (!catchStopSignals())
        return fail(QStringLiteral("cannot catch SIGTERM and SIGINT"));
    // A signal that comes during the rest of the start leaves its byte waiting in the socket, and
    // the notifier fires once the event loop runs.
    QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        (void)!::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });

    // The order of these locals matters: they are destroyed in reverse, so the server, whose
    // handlers hold references to api and hub, goes before them, and the pool goes last.
    PgPool::Options poolOptions;
    poolOptions.conninfo = settings.conninfo;
    poolOptions.size = settings.poolSize;
    poolOptions.statementTimeoutMs = settings.statementTimeoutMs;
    poolOptions.transactionTimeoutMs = settings.transactionTimeoutMs;
    PgPool pool(poolOptions);
    Api api(settings, pool);

    RealtimeHub::Limits realtimeLimits;
    realtimeLimits.socketsPerAccount = settings.socketsPerAccount;
    realtimeLimits.subscriptionsPerSocket = settings.subscriptionsPerSocket;
    realtimeLimits.idleSeconds = settings.socketIdleSeconds;
    realtimeLimits.maxMessageBytes = settings.maxMessageBytes;
    RealtimeHub hub(settings.conninfo, pool, realtimeLimits);

    HttpLimits limits;
    limits.maxBodyBytes = settings.maxBodyBytes;
    limits.maxHeaderBytes = settings.maxHeaderBytes;
    limits.idleSeconds = settings.idleSeconds;
    limits.requestSeconds = settings.requestSeconds;
    limits.streamSeconds = settings.streamSeconds;
    limits.streamBacklogBytes = settings.streamBacklogBytes;
    limits.maxConnectionsPerAddress = settings.connectionsPerAddress;
    limits.maxConnections = settings.maxConnections;
    // Without this setting the list stays empty, and a proxy's connections count against the limit
    // for one address like any other peer's.
    if (settings.trustForwardedFor)
        limits.proxies = settings.trustedProxies;
    // The lambda is no coroutine itself: it hands on the task of api.handle, so no suspended frame
    // depends on the lambda's own captures.
    HttpServer server(limits, [&api](HttpRequest request) { return api.handle(std::move(request)); });
    server.setWebSocketHandler(
        QStringLiteral("/realtime/v1/websocket"),
        [&hub](QWebSocket* socket, const HttpRequest& upgrade) { hub.accept(socket, upgrade); });

    // The WebSocket path is registered before listening starts, so the first request already finds
    // it.
    const Status listening =
        server.listen(address, quint16(settings.port), settings.certFile, settings.keyFile);
    if (!listening)
        return fail(listening.error().message);
    std::printf("velto-server listening on %s:%u\n", qPrintable(address.toString()), unsigned(server.port()));
    // Into a pipe or a file stdout is buffered in blocks, so without the flush a process waiting
    // for this line might not see it while the server runs.
    std::fflush(stdout);

    const int code = QCoreApplication::exec();
    // quit makes exec return 0. Connections are closed here, while api, hub and pool still exist.
    server.close();
    return code;
}
