// Raw TCP to a network receipt printer: a fake printer on the loopback address, a closed port and a
// host that never answers the connection.
#include "platform/DesktopNetworkPrinterLink.h"

#include "support/Await.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velto;
using namespace std::chrono_literals;

namespace {

// A printer on 127.0.0.1 that keeps what each connection brought once it has closed.
class FakeNetworkPrinter : public QObject
{
public:
    FakeNetworkPrinter()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied until
            // it returns null.
            while (QTcpSocket* client = m_server.nextPendingConnection()) {
                // One buffer per connection, shared by both handlers below and freed by the
                // disconnect handler, which is the last to use it.
                auto* received = new QByteArray;
                connect(client, &QIODevice::readyRead, client,
                        [client, received] { received->append(client->readAll()); });
                connect(client, &QAbstractSocket::disconnected, this, [this, client, received] {
                    // Takes what arrived with the close before the job is stored. The client is
                    // released with deleteLater because this runs inside its own signal.
                    received->append(client->readAll());
                    jobs.append(*received);
                    delete received;
                    client->deleteLater();
                });
            }
        });
    }
    // No port is given, so the system picks a free one; port() is meaningful only after this
    // succeeds.
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    int port() const { return m_server.serverPort(); }

    QList<QByteArray> jobs;

private:
    QTcpServer m_server;
};

// A listening socket whose one-place queue is already taken, so the next connection is never
// answered: the kernel drops its handshake and the client waits.
class SilentHost
{
public:
    SilentHost()
    {
        // The zeroed port asks the kernel for a free one, and getsockname below writes the chosen
        // port back into this same struct for the filler to connect to.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        socklen_t length = sizeof(address);
        // The calls run in this order and stop at the first failure, leaving m_port at 0 as the
        // sign that the host is unusable. The destructor still closes whatever was opened.
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        // The port is stored in network byte order. 9100 is 0x238C, which a little-endian machine
        // would read as 0x8C23, or 35875, without ntohs.
        m_port = ntohs(address.sin_port);
        // The kernel completes this connection without any accept, so it keeps the only place
        // taken for as long as the object lives.
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            m_port = 0;
    }
    ~SilentHost()
    {
        // Zero is a valid descriptor, so -1 marks one that was never opened.
        if (m_filler >= 0)
            ::close(m_filler);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    int m_port = 0;
};

QByteArray patternBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Index 0 gives 0, index 1 gives 131 and index 256 gives 1, so blocks in the wrong order show.
    // At 4 MiB the product is about 549 million; sizes above roughly 16 million would overflow
    // int.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 256) & 0xff);
    return bytes;
}

} // namespace

class DesktopNetworkPrinterLinkTest : public QObject
{
    Q_OBJECT
private slots:
    void bytesArriveWhole_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("size");
        QTest::newRow("test page") << QStringLiteral("127.0.0.1") << 80;
        QTest::newRow("receipt") << QStringLiteral("127.0.0.1") << 30 * 1024;
        // 4 MiB cannot be handed over in one go, so the link has to keep writing as the printer
        // reads, and must not close before the rest is out.
        QTest::newRow("more than the socket buffers") << QStringLiteral("127.0.0.1") << 4 * 1024 * 1024;
        QTest::newRow("host name") << QStringLiteral("localhost") << 30 * 1024;
    }

    void bytesArriveWhole()
    {
        QFETCH(QString, host);
        QFETCH(int, size);
        FakeNetworkPrinter printer;
        QVERIFY(printer.listen());
        const QByteArray bytes = patternBytes(size);
        DesktopNetworkPrinterLink link;
        const Status sent = test::run(link.sendRaw(host, printer.port(), bytes, 8000ms));
        QVERIFY2(sent.ok(), sent.ok() ? "" : qPrintable(sent.error().message));
        // The send may finish before the fake printer has seen the close that stores the job, so
        // this keeps the event loop running until it has.
        QTRY_COMPARE(printer.jobs.size(), 1);
        QCOMPARE(printer.jobs.first().size(), bytes.size());
        QVERIFY(printer.jobs.first() == bytes);
    }

    void closedPortIsRefusedAtOnce()
    {
        int port = 0;
        {
            // Listening and closing again yields a port that was just free. The inner scope
            // matters: the server must be gone before the link connects.
            QTcpServer gone;
            QVERIFY(gone.listen(QHostAddress::LocalHost));
            port = gone.serverPort();
        }
        DesktopNetworkPrinterLink link;
        QElapsedTimer took;
        took.start();
        const Status sent = test::run(link.sendRaw(QStringLiteral("127.0.0.1"), port, "page", 8000ms));
        QVERIFY(!sent.ok());
        // Said in Arabic; Qt's own text stays in the details for the diagnostics.
        QCOMPARE(sent.error().message, QStringLiteral("رفضت الطابعة الاتصال"));
        QCOMPARE(sent.error().details, QStringLiteral("Connection refused"));
        // Far below the connect time-out: a refusal is not waited out.
        QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
    }

    void silentHostFailsAtTheTimeOut()
    {
        const SilentHost host;
        // Separates a host that could not be set up from a link that misbehaves.
        QVERIFY(host.port() > 0);
        DesktopNetworkPrinterLink link;
        QElapsedTimer took;
        took.start();
        const Status sent = test::run(link.sendRaw(QStringLiteral("127.0.0.1"), host.port(), "page", 300ms));
        const qint64 elapsed = took.elapsed();
        QVERIFY(!sent.ok());
        QCOMPARE(sent.error().message, QStringLiteral("انتهت مهلة الاتصال بالطابعة"));
        QCOMPARE(sent.error().details, QStringLiteral("Socket operation timed out"));
        // The lower bound shows that the time-out was really waited for, with 10 ms left for timer
        // rounding; a refusal would come back far sooner.
        QVERIFY2(elapsed >= 290 && elapsed < 3000, qPrintable(QString::number(elapsed)));
    }

    void portOutOfRangeIsRefused_data()
    {
        QTest::addColumn<int>("port");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -9100;
        // 74636, which cut to 16 bits becomes 9100.
        QTest::newRow("above 65535") << 65536 + 9100;
    }

    void portOutOfRangeIsRefused()
    {
        QFETCH(int, port);
        // A port past 65535 must not wrap round to another one, 9100 included.
        FakeNetworkPrinter printer;
        QVERIFY(printer.listen());
        DesktopNetworkPrinterLink link;
        const Status sent = test::run(link.sendRaw(QStringLiteral("127.0.0.1"), port, "page", 300ms));
        QVERIFY(!sent.ok());
        QCOMPARE(sent.error().message, QStringLiteral("رقم المنفذ غير صالح"));
        // The fake printer notices connections only while events are handled, so without this wait
        // the list would be empty whatever the link had done.
        QTest::qWait(20);
        QVERIFY(printer.jobs.isEmpty());
    }
};

QTEST_GUILESS_MAIN(DesktopNetworkPrinterLinkTest)
#include "DesktopNetworkPrinterLinkTest.moc"
