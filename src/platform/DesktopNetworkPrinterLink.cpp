#include "platform/DesktopNetworkPrinterLink.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QObject>
#include <QTcpSocket>

namespace velto {

namespace {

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
            const auto woke = co_await qCoro(this, &SocketWake::woken, left);
            if (woke)
                co_return true;
        }
        co_return false;
    }

signals:
    void woken();
};

Error socketFailure(const QTcpSocket& socket)
{
    return Error::of(QLatin1String("network_printer"), socket.errorString());
}

// The text Qt's own blocking calls give for a time-out.
Error timedOut()
{
    return Error::of(QLatin1String("network_printer"),
                     QCoreApplication::translate("QAbstractSocket", "Socket operation timed out"));
}

} // namespace

QCoro::Task<Status> DesktopNetworkPrinterLink::sendRaw(QString host, int port, QByteArray bytes,
                                                       std::chrono::milliseconds connectTimeout)
{
    if (port < 1 || port > 65535)
        co_return Error::of(QLatin1String("network_printer"), QStringLiteral("رقم المنفذ غير صالح"));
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

} // namespace velto

#include "DesktopNetworkPrinterLink.moc"
