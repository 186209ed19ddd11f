// The network module's entry: Qt Network's lookups, sockets and HTTP behind the interface the
// application knows (platform/NetworkModule.h).

#include "core/SignalWait.h"
#include "platform/NetworkModule.h"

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
#include <QTcpSocket>
#include <QTimer>

namespace velto::net {

namespace {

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
    HostLookup(const QString& host, int limitMs)
    {
        m_id = QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
            QStringList addresses;
            if (info.error() == QHostInfo::NoError)
                for (const QHostAddress& address : info.addresses())
                    addresses.append(address.toString());
            settle(addresses);
        });
        QTimer::singleShot(limitMs, this, [this] {
            QHostInfo::abortHostLookup(m_id);
            settle({});
        });
    }

Q_SIGNALS:
    void answered(const QStringList& addresses);

private:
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
    return Error::of(QLatin1String("network_printer"), QStringLiteral("انتهت مهلة الاتصال بالطابعة"),
                     QCoreApplication::translate("QAbstractSocket", "Socket operation timed out"));
}

class QtNetworkServices : public Network
{
public:
    bool watchReachability(QObject* context, std::function<void(NetworkState)> changed) override
    {
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            return false;
        QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, context,
                         [changed = std::move(changed)](QNetworkInformation::Reachability reachability) {
                             changed(fromReachability(reachability));
                         });
        return true;
    }

    NetworkState reachability() const override
    {
        const QNetworkInformation* info = QNetworkInformation::instance();
        return info ? fromReachability(info->reachability()) : NetworkState::Unknown;
    }

    QCoro::Task<QStringList> lookupHost(QString host, int limitMs) override
    {
        auto* lookup = new HostLookup(host, limitMs);
        const QStringList addresses = co_await qCoro(lookup, &HostLookup::answered);
        lookup->deleteLater();
        co_return addresses;
    }

    QCoro::Task<Status> sendRaw(QString host, int port, QByteArray bytes,
                                std::chrono::milliseconds connectTimeout) override
    {
        QTcpSocket socket;
        SocketWake wake(&socket);

        socket.connectToHost(host, quint16(port));
        const QDeadlineTimer connectDeadline(connectTimeout);
        while (socket.state() == QAbstractSocket::HostLookupState ||
               socket.state() == QAbstractSocket::ConnectingState) {
            if (!co_await wake.wait(connectDeadline)) {
                socket.abort();
                co_return timedOut();
            }
        }
        if (socket.state() != QAbstractSocket::ConnectedState)
            co_return socketFailure(socket);

        if (socket.write(bytes) != bytes.size())
            co_return socketFailure(socket);
        socket.flush();
        const QDeadlineTimer writeDeadline(connectTimeout);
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
        QNetworkRequest request{url};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("Authorization", "Bearer " + bearer);
        QNetworkReply* reply = m_access.post(request, body);
        // A late answer is dropped with the aborted reply.
        bool timedOut = false;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, reply, [reply, &timedOut] {
            timedOut = true;
            reply->abort();
        });
        timer.start(timeout);
        co_await reply;
        timer.stop();
        reply->deleteLater();
        if (timedOut)
            co_return Result<HttpAnswer>::failure(
                QStringLiteral("timeout"),
                QStringLiteral("TimeoutException after %1 ms: no answer").arg(timeout.count()));
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            co_return Result<HttpAnswer>::failure(QStringLiteral("network"), reply->errorString());
        co_return HttpAnswer{status.toInt(), reply->readAll()};
    }

    QCoro::Task<Result<HttpAnswer>> get(QUrl url, std::function<void(qint64, qint64)> progress,
                                        qint64 maxBytes, std::chrono::milliseconds timeout) override
    {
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
        reply->deleteLater();
        if (timedOut)
            co_return Result<HttpAnswer>::failure(
                QStringLiteral("timeout"),
                QStringLiteral("TimeoutException after %1 ms: no answer").arg(timeout.count()));
        if (tooLarge)
            co_return Result<HttpAnswer>::failure(QStringLiteral("too_large"),
                                                  QStringLiteral("more than %1 bytes").arg(maxBytes));
        if (reply->error() != QNetworkReply::NoError)
            co_return Result<HttpAnswer>::failure(QStringLiteral("network"), reply->errorString());
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        co_return HttpAnswer{status.isValid() ? status.toInt() : 200, reply->readAll()};
    }

private:
    QNetworkAccessManager m_access;
};

} // namespace

} // namespace velto::net

extern "C" Q_DECL_EXPORT velto::net::Network* veltoNetworkModule()
{
    // Made on first use by the interface thread, and kept: its access manager lives there.
    static auto* services = new velto::net::QtNetworkServices;
    return services;
}

#include "NetEntry.moc"
