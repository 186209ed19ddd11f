/*
 * Checks ServerSettings::load by writing small ini texts into a temporary directory and looking at
 * what comes back. The result tests true and holds the settings, or tests false and holds an error
 * whose message names the key at fault. The written texts share one path, so each write replaces
 * the one before; the test of the defaults asks for another name that is never written.
 */
#include "server/api/ServerSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velto;
using namespace velto::server;

// The server's settings file: what it says is taken, what it leaves out is the default, and a
// value that would lift a limit by mistake (a typing error, zero, a negative) stops the start.
class ServerSettingsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The QFile closes as the function returns, so the whole text is on disk before load opens the
    // path.
    QString write(const QByteArray& text)
    {
        const QString path = m_dir.filePath(QStringLiteral("velto-server.ini"));
        QFile file(path);
        // qFatal ends the run: a short write would otherwise be tested as if it were the intended
        // text, and QVERIFY cannot be used in a function that returns a value.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void noFileIsTheDefaults()
    {
        const auto s = ServerSettings::load(m_dir.filePath(QStringLiteral("missing.ini")));
        QVERIFY(s);
        QCOMPARE(s->listen, QStringLiteral("127.0.0.1"));
        QCOMPARE(s->trustForwardedFor, false);
        // QList compares in order, so the IPv4 loopback address has to come first.
        QCOMPARE(s->trustedProxies, (QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost),
                                                         QHostAddress(QHostAddress::LocalHostIPv6)}));
        QCOMPARE(s->statementTimeoutMs, 5000);
        QCOMPARE(s->signInsPerAddress.burst, 10.0);
        // The rate is held per second: 1.0 / 6 is ten a minute.
        QCOMPARE(s->signInsPerAddress.perSecond, 1.0 / 6);
    }

    void theFileIsRead()
    {
        // The conninfo value contains equals signs, spaces and a quoted comma and must come back
        // as one string, while the comma in trustedProxies separates two addresses.
        const auto s =
            ServerSettings::load(write("[server]\nlisten=0.0.0.0\nport=9443\ntrustForwardedFor=true\n"
                                       "trustedProxies=10.0.0.5, fd00::1\n"
                                       "[postgres]\nconninfo=host=/run/pg dbname=velto "
                                       "options='-c a=1,b'\npoolSize=16\n"
                                       "[limits]\nmaxRows=250\nsignInsPerEmailBurst=3\n"
                                       "signInsPerEmailPerMinute=1\nsocketsPerAccount=2\n"));
        // error() is read only when the load failed, so the message can be built either way.
        QVERIFY2(s, qPrintable(s ? QString() : s.error().message));
        QCOMPARE(s->listen, QStringLiteral("0.0.0.0"));
        QCOMPARE(s->port, 9443);
        QCOMPARE(s->trustForwardedFor, true);
        QCOMPARE(s->trustedProxies, (QList<QHostAddress>{QHostAddress(QStringLiteral("10.0.0.5")),
                                                         QHostAddress(QStringLiteral("fd00::1"))}));
        QCOMPARE(s->conninfo, QStringLiteral("host=/run/pg dbname=velto options='-c a=1,b'"));
        QCOMPARE(s->poolSize, 16);
        QCOMPARE(s->maxRows, 250);
        QCOMPARE(s->signInsPerEmail.burst, 3.0);
        // The file gives a rate per minute and the field holds it per second, so 1 becomes 1/60.
        QCOMPARE(s->signInsPerEmail.perSecond, 1.0 / 60);
        QCOMPARE(s->socketsPerAccount, 2);
        QCOMPARE(s->requestsPerAddress.burst, 600.0); // left out: the default
    }

    // The key column is the name the error message must contain.
    void aValueThatWouldLiftALimitIsRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("not a number") << QByteArray("[limits]\nmaxRows=lots\n") << "maxRows";
        QTest::newRow("zero") << QByteArray("[limits]\nstatementTimeoutMs=0\n") << "statementTimeoutMs";
        QTest::newRow("negative") << QByteArray("[limits]\nmaxBodyBytes=-1\n") << "maxBodyBytes";
        QTest::newRow("a rate of nothing")
            << QByteArray("[limits]\nsignInsPerAddressPerMinute=0\n") << "signInsPerAddressPerMinute";
        QTest::newRow("a burst below one")
            << QByteArray("[limits]\notpPerAddressBurst=0.5\n") << "otpPerAddressBurst";
        QTest::newRow("no failed sign-ins")
            << QByteArray("[limits]\nfailedSignInsPerAddressBurst=0\n") << "failedSignInsPerAddressBurst";
        // 70000 does not fit the 16 bits of a port, whose largest value is 65535.
        QTest::newRow("a port out of range") << QByteArray("[server]\nport=70000\n") << "port";
        QTest::newRow("not a flag") << QByteArray("[server]\ntrustForwardedFor=maybe\n")
                                    << "trustForwardedFor";
        // One good entry does not save the list: the name beside it refuses the whole value.
        QTest::newRow("a proxy that is no address")
            << QByteArray("[server]\ntrustedProxies=127.0.0.1,nginx.local\n") << "trustedProxies";
        // The message must name the absent keyFile, not the certFile that was given.
        QTest::newRow("a certificate without its key")
            << QByteArray("[server]\ncertFile=/etc/velto/cert.pem\n") << "keyFile";
    }
    void aValueThatWouldLiftALimitIsRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        const auto s = ServerSettings::load(write(text));
        // A failed check returns here, so error() below is not read from a successful load.
        QVERIFY(!s);
        QVERIFY2(s.error().message.contains(key), qPrintable(s.error().message));
    }
};

QTEST_GUILESS_MAIN(ServerSettingsTest)
#include "ServerSettingsTest.moc"
