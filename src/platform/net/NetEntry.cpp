// The network module's entry: Qt Network's lookups, sockets and HTTP (exchanges over HttpLink) behind the
// interface the application knows (platform/NetworkModule.h).

#include "core/SignalWait.h"
#include "platform/NetworkModule.h"
#include "platform/net/HttpLink.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <optional>

namespace velto::net {

namespace {

// Disconnected is the one value that gives NoNetwork. Local and Site count as Connected although
// neither promises a way to the internet, so Connected says that there is a network, not that a
// server will answer. Unknown leaves the switch and reaches the last return.
NetworkState fromReachability(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
        return NetworkState::NoNetwork;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return NetworkState::Connected;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return NetworkState::Unknown;
}

} // namespace

// One lookup against its time limit: whichever comes first answers, once. A lookup still running
// at the limit is aborted, so a resolver that answers late changes nothing.
class HostLookup : public QObject
{
    Q_OBJECT
public:
    // Both callbacks have this object as their context, so deleting it drops whichever has not run
    // yet. The timer fires from the event loop, by which time m_id holds the lookup's number.
    HostLookup(const QString& host, int limitMs)
    {
        m_id = QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
            QStringList addresses;
            // A failed lookup leaves the list empty, and the limit below answers with an empty
            // list too, so a caller cannot tell the two apart.
            if (info.error() == QHostInfo::NoError)
                for (const QHostAddress& address : info.addresses())
                    addresses.append(address.toString());
            settle(addresses);
        });
        QTimer::singleShot(limitMs, this, [this] {
            // The timer is not stopped when the lookup answers first. If it still fires, m_settled
            // makes settle() drop this empty list.
            QHostInfo::abortHostLookup(m_id);
            settle({});
        });
    }

Q_SIGNALS:
    void answered(const QStringList& addresses);

private:
    // Sets the flag before the answer is queued, so the first caller's list is the one emitted. If
    // addresses come after 20 ms and the limit is 1000 ms, the call made at the limit returns at
    // once.
    void settle(const QStringList& addresses)
    {
        if (m_settled)
            return;
        m_settled = true;
        // Answered from the event loop, after the waiting coroutine has subscribed.
        QMetaObject::invokeMethod(
            this, [this, addresses] { Q_EMIT answered(addresses); }, Qt::QueuedConnection);
    }

    int m_id = -1;
    bool m_settled = false;
};

// Wakes a waiting send on the first of the socket's signals it follows, or at the deadline.
class SocketWake : public QObject
{
    Q_OBJECT
public:
    // Three signals are merged into one because the waiter needs no reason for the wake: state
    // changes cover connecting and closing, errors cover failures, and bytesWritten covers
    // progress of a write. Whoever waits must read the socket's state again afterwards.
    explicit SocketWake(QTcpSocket* socket)
    {
        connect(socket, &QAbstractSocket::stateChanged, this, &SocketWake::woken);
        connect(socket, &QAbstractSocket::errorOccurred, this, &SocketWake::woken);
        connect(socket, &QIODevice::bytesWritten, this, &SocketWake::woken);
    }

    // False when the deadline passed first.
    QCoro::Task<bool> wait(QDeadlineTimer deadline)
    {
        // The signal's timer may fire a little early; the deadline is what counts.
        while (!deadline.hasExpired()) {
            // Rounded up so that a remainder below one millisecond does not become a wait of zero:
            // 0.4 ms left waits 1 ms, where rounding down would turn the loop again and again
            // until the deadline passed.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
            const bool woke = co_await signalWithin(this, &SocketWake::woken, left);
            if (woke)
                co_return true;
        }
        co_return false;
    }

Q_SIGNALS:
    void woken();
};

namespace {

// A printer's connection that failed, in the merchant's words; Qt's own text goes in the details.
Error socketFailure(const QTcpSocket& socket)
{
    // The socket's last error picks the text. Whatever is not listed, such as an unreachable
    // network, gets the general sentence, and errorString() still tells the cases apart in the
    // details.
    QString text;
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        text = QStringLiteral("رفضت الطابعة الاتصال");
        break;
    case QAbstractSocket::HostNotFoundError:
        text = QStringLiteral("لم يتم العثور على عنوان الطابعة");
        break;
    case QAbstractSocket::RemoteHostClosedError:
        text = QStringLiteral("أغلقت الطابعة الاتصال");
        break;
    case QAbstractSocket::SocketTimeoutError:
        text = QStringLiteral("انتهت مهلة الاتصال بالطابعة");
        break;
    default:
        text = QStringLiteral("تعذر الاتصال بالطابعة");
        break;
    }
    return Error::of(QLatin1String("network_printer"), text, socket.errorString());
}

// A printer that did not answer in time; the details hold the text Qt's own blocking calls give.
Error timedOut()
{
    // Used when a deadline of sendRaw() passes. The socket itself need not have reported an error
    // then, so the text is looked up in Qt's own translation context instead of being read from
    // the socket.
    return Error::of(QLatin1String("network_printer"), QStringLiteral("انتهت مهلة الاتصال بالطابعة"),
                     QCoreApplication::translate("QAbstractSocket", "Socket operation timed out"));
}

// A WebSocket of QWebSocket's. Every callback is called through a copy, so that it may destroy the
// link; the end is reported once, from the event loop, after Qt has said why.
class QtWebSocketLink final : public QObject, public WebSocketLink
{
public:
    // The order matters: the TLS settings must be in place before the handshake, and open() comes
    // last so that no signal of the attempt is missed. The socket has no parent; the destructor
    // disposes of it.
    QtWebSocketLink(const QUrl& url, const QByteArray& bearer, Callbacks callbacks,
                    const std::optional<QSslConfiguration>& tls)
        : m_callbacks(std::move(callbacks)), m_socket(new QWebSocket)
    {
        if (tls)
            m_socket->setSslConfiguration(*tls);
        connect(m_socket, &QWebSocket::connected, this, [this] {
            const auto connected = m_callbacks.connected;
            if (connected)
                connected();
        });
        connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
            const auto received = m_callbacks.received;
            if (received)
                received(text);
        });
        // The errors are only collected for finish() to report. Nothing here tells the socket to
        // ignore them, so a certificate that fails verification still ends the connection.
        connect(m_socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
            for (const QSslError& error : errors)
                m_tlsErrors.append(error.errorString());
        });
        // The state change also covers an attempt that fails before it was ever connected. An end
        // that raises both this and disconnected queues finish() twice, and m_finished lets only
        // the first through.
        connect(m_socket, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
            if (state == QAbstractSocket::UnconnectedState)
                QTimer::singleShot(0, this, [this] { finish(); });
        });
        connect(m_socket, &QWebSocket::disconnected, this,
                [this] { QTimer::singleShot(0, this, [this] { finish(); }); });
        QNetworkRequest request{url};
        if (!bearer.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + bearer);
        m_socket->open(request);
    }

    ~QtWebSocketLink() override
    {
        // Disconnected first, so that the state change caused by abort() does not call back into a
        // link being destroyed. A link destroyed before its end therefore never calls closed. The
        // socket goes through deleteLater() because a callback that destroys the link runs inside
        // one of the socket's own signals.
        m_socket->disconnect(this);
        if (!m_finished)
            m_socket->abort();
        m_socket->deleteLater();
    }

    void sendText(const QString& text) override
    {
        // Text handed over before the connection is up, or once it is closing, is dropped, and the
        // caller is not told.
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->sendTextMessage(text);
    }

    void close() override { m_socket->close(); }

private:
    // Gathers the reason in a fixed order: the peer's close reason, the socket's error, then the
    // TLS errors, joined with "; ". When all are missing the close code stands in, e.g. "closed
    // (1000)" after a normal close.
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        QStringList why;
        if (!m_socket->closeReason().isEmpty())
            why.append(m_socket->closeReason());
        // UnknownSocketError is what a socket reports while no error has happened, so its text
        // would say nothing about the end.
        if (m_socket->error() != QAbstractSocket::UnknownSocketError)
            why.append(m_socket->errorString());
        why.append(m_tlsErrors);
        if (why.isEmpty())
            why.append(QStringLiteral("closed (%1)").arg(int(m_socket->closeCode())));
        const auto closed = m_callbacks.closed;
        // The link may be gone once this returns.
        if (closed)
            closed(why.join(QStringLiteral("; ")));
    }

    Callbacks m_callbacks;
    QWebSocket* m_socket;
    QStringList m_tlsErrors;
    bool m_finished = false;
};

// One object serves the whole application. Its coroutines take their arguments by value, because
// they go on using them after they have suspended and the caller's own objects may be gone.
class QtNetworkServices : public Network
{
public:
    bool watchReachability(QObject* context, std::function<void(NetworkState)> changed) override
    {
        // The backend must be loaded before instance() is used, which is null until then. False
        // means that changed will never be called. On success only later changes are reported, so
        // the present state has to be read with reachability().
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            return false;
        // The connection lives as long as context does, so the callback may use what context owns.
        QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, context,
                         [changed = std::move(changed)](QNetworkInformation::Reachability reachability) {
                             changed(fromReachability(reachability));
                         });
        return true;
    }

    NetworkState reachability() const override
    {
        // Null as long as no backend has been loaded, which is why the answer is Unknown before
        // watchReachability() has succeeded.
        const QNetworkInformation* info = QNetworkInformation::instance();
        return info ? fromReachability(info->reachability()) : NetworkState::Unknown;
    }

    QCoro::Task<QStringList> lookupHost(QString host, int limitMs) override
    {
        auto* lookup = new HostLookup(host, limitMs);
        const QStringList addresses = co_await qCoro(lookup, &HostLookup::answered);
        // The coroutine may be resumed from inside the lookup's own signal, so the object must not
        // be deleted on the spot.
        lookup->deleteLater();
        co_return addresses;
    }

    // Runs in three phases (connect, write, close), each with a fresh deadline of connectTimeout:
    // with 5 s the whole send can take about 15 s. Only the first two phases can make it fail.
    QCoro::Task<Status> sendRaw(QString host, int port, QByteArray bytes,
                                std::chrono::milliseconds connectTimeout) override
    {
        QTcpSocket socket;
        // Declared after the socket and so destroyed before it, which drops its connections before
        // the socket's destructor closes anything.
        SocketWake wake(&socket);

        socket.connectToHost(host, quint16(port));
        const QDeadlineTimer connectDeadline(connectTimeout);
        // A wake does not mean connected: the step from host lookup to connecting wakes it too, so
        // the state is tested again each time. A refused or failed attempt leaves both states and
        // falls to the check below.
        while (socket.state() == QAbstractSocket::HostLookupState ||
               socket.state() == QAbstractSocket::ConnectingState) {
            if (!co_await wake.wait(connectDeadline)) {
                socket.abort();
                co_return timedOut();
            }
        }
        if (socket.state() != QAbstractSocket::ConnectedState)
            co_return socketFailure(socket);

        // The write only fills the socket's buffer, so a count other than the full size, -1
        // included, is a failure and not a reason to send the rest later.
        if (socket.write(bytes) != bytes.size())
            co_return socketFailure(socket);
        socket.flush();
        const QDeadlineTimer writeDeadline(connectTimeout);
        // flush() may already have emptied the buffer, in which case there is no wait at all. A
        // dropped connection also ends the loop, and bytes still waiting then make the send a
        // failure.
        while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState) {
            if (!co_await wake.wait(writeDeadline)) {
                socket.abort();
                co_return timedOut();
            }
        }
        if (socket.bytesToWrite() > 0)
            co_return socketFailure(socket);

        // Every byte is with the system now; closing only says so to the printer.
        socket.disconnectFromHost();
        const QDeadlineTimer closeDeadline(connectTimeout);
        while (socket.state() != QAbstractSocket::UnconnectedState) {
            // A printer slow to close is cut off, but the send still succeeds, as the bytes were
            // handed over before this phase began.
            if (!co_await wake.wait(closeDeadline)) {
                socket.abort();
                break;
            }
        }
        co_return Status();
    }

    QCoro::Task<Result<HttpAnswer>> postJson(QUrl url, QByteArray bearer, QByteArray body,
                                             std::chrono::milliseconds timeout) override
    {
        HttpExchange request;
        request.method = "POST";
        request.url = std::move(url);
        request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
        request.headers.append({QByteArray("Authorization"), "Bearer " + bearer});
        request.body = std::move(body);
        request.timeout = timeout;
        // An HTTP status such as 500 comes back as an answer for the caller to judge. Only an
        // exchange without a whole answer, or past its timeout, returns an error.
        const Result<HttpReply> reply = co_await exchange(std::move(request));
        if (!reply)
            co_return reply.error();
        co_return HttpAnswer{reply->status, reply->body};
    }

    QCoro::Task<Result<HttpReply>> exchange(HttpExchange call) override
    {
        return m_link.exchange(std::move(call));
    }

    Status trustAuthorities(QString pemFile) override
    {
        // Read and checked before anything changes, so an unreadable file, or one without a
        // certificate, leaves the earlier settings in force.
        const QList<QSslCertificate> authorities = QSslCertificate::fromPath(pemFile, QSsl::Pem);
        if (authorities.isEmpty())
            return Error{QStringLiteral("certificate"), QStringLiteral("تعذر قراءة شهادة جهة التوثيق"),
                         pemFile + QStringLiteral(": no PEM certificate")};
        // The system's authorities stay trusted beside the new ones.
        QSslConfiguration tls = m_tls ? *m_tls : QSslConfiguration::defaultConfiguration();
        // The first call starts from the system's list and later calls from the list built so far,
        // so authorities add up: file A and then file B give system + A + B.
        QList<QSslCertificate> trusted =
            m_tls ? tls.caCertificates() : QSslConfiguration::systemCaCertificates();
        trusted.append(authorities);
        tls.setCaCertificates(trusted);
        // Kept as the base of the next call and for WebSockets opened from now on; those already
        // open are not touched.
        m_tls = tls;
        // A connection kept open keeps the settings it was made with.
        m_access.clearConnectionCache();
        m_link.setTls(m_tls);
        return {};
    }

    std::unique_ptr<WebSocketLink> openWebSocket(QUrl url, QByteArray bearer,
                                                 WebSocketLink::Callbacks callbacks) override
    {
        return std::make_unique<QtWebSocketLink>(url, bearer, std::move(callbacks), m_tls);
    }

    QCoro::Task<Result<HttpAnswer>> get(QUrl url, std::function<void(qint64, qint64)> progress,
                                        qint64 maxBytes, std::chrono::milliseconds timeout) override
    {
        // The timer and the size check both end the download with abort(), which resumes the
        // co_await below. The two flags live in the coroutine's frame and tell afterwards which of
        // them it was.
        QNetworkRequest request{url};
        QNetworkReply* reply = m_access.get(request);
        bool timedOut = false;
        bool tooLarge = false;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, reply, [reply, &timedOut] {
            timedOut = true;
            reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, &tooLarge, maxBytes, progress](qint64 received, qint64 total) {
                             // Both numbers are needed. With a limit of 1000, an announced total
                             // of 5000 stops the download at the first report, while a total of -1
                             // (length unknown) is caught once more than 1000 bytes have arrived.
                             // Exactly 1000 bytes pass.
                             if (received > maxBytes || total > maxBytes) {
                                 tooLarge = true;
                                 reply->abort();
                                 return;
                             }
                             if (progress)
                                 progress(received, total);
                         });
        timer.start(timeout);
        co_await reply;
        timer.stop();
        // Deletion waits for the event loop, and nothing below suspends again, so the reply can
        // still be read.
        reply->deleteLater();
        // The flags are looked at before error(), since abort() sets an error of its own that
        // would otherwise turn both cases into a plain "network" failure.
        if (timedOut)
            co_return Result<HttpAnswer>::failure(
                QStringLiteral("timeout"),
                QStringLiteral("TimeoutException after %1 ms: no answer").arg(timeout.count()));
        if (tooLarge)
            co_return Result<HttpAnswer>::failure(QStringLiteral("too_large"),
                                                  QStringLiteral("more than %1 bytes").arg(maxBytes));
        // Qt's manager also sets an error for HTTP statuses such as 404, so these end here as
        // failures without their status, unlike in exchange().
        if (reply->error() != QNetworkReply::NoError)
            co_return Result<HttpAnswer>::failure(QStringLiteral("network"), reply->errorString());
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A reply without an HTTP status, such as one for a file URL, counts as 200.
        co_return HttpAnswer{status.isValid() ? status.toInt() : 200, reply->readAll()};
    }

private:
    // Exchanges (the shared server's API) go over a link of our own; pictures over Qt's manager.
    HttpLink m_link;
    QNetworkAccessManager m_access;
    // The TLS settings with the authorities trusted besides the system's; none while there are none.
    std::optional<QSslConfiguration> m_tls;
};

} // namespace

} // namespace velto::net

// The C linkage keeps the exported name unmangled, so it can be looked up by that name in the
// loaded library. Every call returns the same object, which stays the module's own: the caller
// must not delete it.
extern "C" Q_DECL_EXPORT velto::net::Network* veltoNetworkModule()
{
    // Made on first use by the interface thread, and kept: its access manager lives there.
    static auto* services = new velto::net::QtNetworkServices;
    return services;
}

#include "NetEntry.moc"
