// Raw receipt jobs through a private CUPS scheduler: the bytes that reach the queue's device, the
// queue list as the connector and the system's print support see it, and the refusals.
#include "platform/CupsReceiptPrinterConnector.h"

#include "platform/DesktopPrintService.h"
#include "support/Await.h"
#include "support/CupsSandbox.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cups/cups.h>
#include <memory>

using namespace velto;

namespace {

// The names carry no state of their own: initTestCase makes the first queue the default, leaves
// the second plain, and puts the last two into the states their names tell.
const QString receiptQueue = QStringLiteral("Receipt80");
const QString arabicQueue = QStringLiteral("طابعة_الإيصالات");
const QString rejectingQueue = QStringLiteral("Rejecting");
const QString stoppedQueue = QStringLiteral("Stopped");

// About a long receipt's raster: every byte value, the control codes of ESC/POS included, in an
// order that is not a plain count.
QByteArray receiptSizedBytes()
{
    // 30720 bytes, left unset because the loop below writes each one before anything reads them.
    QByteArray bytes(120 * 256, Qt::Uninitialized);
    // 167 is odd, so each run of 256 indexes gives every byte value once. The i / 256 term shifts
    // each run by one: index 0 gives 0, index 1 gives 167, index 256 gives 1. Blocks that were
    // swapped or repeated would therefore show in the comparison.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 167 + i / 256) & 0xff);
    return bytes;
}

// What a failed call says, for the test's own message (empty for a success).
template <typename T> QByteArray failureText(const Result<T>& result)
{
    // Callers pass this to QVERIFY2, which may build its message even when the check holds, so a
    // success must return before error() is read.
    if (result.ok())
        return {};
    return (result.error().toString() + QLatin1Char(' ') + result.error().details).toUtf8();
}

// Points libcups and the print support at another server for one test.
class ServerOverride
{
public:
    explicit ServerOverride(const QByteArray& server) : m_previous(qgetenv("CUPS_SERVER"))
    {
        // The variable has to change first: cupsSetServer(nullptr) makes libcups forget the server
        // it settled on and look up the default again, which is where CUPS_SERVER is read. In the
        // other order the old address could be picked up again.
        qputenv("CUPS_SERVER", server);
        cupsSetServer(nullptr);
    }
    ~ServerOverride()
    {
        // The same order as in the constructor. Running from the destructor, it also happens when
        // a failed QVERIFY returns early, so later tests get the sandbox's scheduler back.
        qputenv("CUPS_SERVER", m_previous);
        cupsSetServer(nullptr);
    }

private:
    QByteArray m_previous;
};

} // namespace

// One scheduler and its four queues serve the whole run, while each test builds its own connector,
// so no connection carries over between tests. Tests must leave the four shared queues in the
// state initTestCase gave them; one that has to change a queue adds its own.
class CupsReceiptPrinterConnectorTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QElapsedTimer started;
        started.start();
        m_cups = std::make_unique<test::CupsSandbox>();
        // A machine without CUPS skips the tests, but an installed CUPS that does not come up is a
        // failure, so a broken sandbox cannot pass for a missing one.
        if (!m_cups->ok()) {
            if (test::CupsSandbox::installed())
                QFAIL(qPrintable(m_cups->error()));
            QSKIP(qPrintable(m_cups->error()));
        }
        for (const QString& name : {receiptQueue, arabicQueue, rejectingQueue, stoppedQueue})
            QVERIFY2(!m_cups->addRawQueue(name).isEmpty(), qPrintable(m_cups->error()));
        // Two separate CUPS states: a rejecting queue takes no new jobs, while a stopped one can
        // accept them without printing. The refusal tests expect a different text for each.
        QVERIFY2(m_cups->rejectJobs(rejectingQueue), qPrintable(m_cups->error()));
        QVERIFY2(m_cups->stopQueue(stoppedQueue), qPrintable(m_cups->error()));
        QVERIFY2(m_cups->setDefault(receiptQueue), qPrintable(m_cups->error()));
        qInfo("scheduler up with four queues in %lld ms", started.elapsed());
    }

    void cleanupTestCase() { m_cups.reset(); }

    void rawBytesArriveUnchanged_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::newRow("latin name") << receiptQueue;
        QTest::newRow("arabic name") << arabicQueue;
    }

    void rawBytesArriveUnchanged()
    {
        QFETCH(QString, queue);
        const QByteArray bytes = receiptSizedBytes();
        CupsReceiptPrinterConnector connector;
        QElapsedTimer took;
        // The clock covers connecting and sending; sendMs is read before the wait for the device,
        // so the log tells the two apart.
        took.start();
        const Status connected = test::run(connector.connectPrinter(queue));
        QVERIFY2(connected.ok(), failureText(connected).constData());
        const Status sent = test::run(connector.send(bytes));
        QVERIFY2(sent.ok(), failureText(sent).constData());
        const qint64 sendMs = took.elapsed();
        const std::optional<QByteArray> printed = m_cups->waitForJob(queue);
        QVERIFY2(printed, qPrintable(m_cups->error()));
        qInfo("%lld bytes: connected and sent in %lld ms, on the device after %lld ms", qint64(bytes.size()),
              sendMs, took.elapsed());
        // Sizes come first because a lost or doubled byte then shows as two numbers, where the
        // content check below only says that the bytes differ.
        QCOMPARE(printed->size(), bytes.size());
        QVERIFY(*printed == bytes);

        // A second job on the same connection is a job of its own.
        const QByteArray second("\x1b\x61\x01second\n\x1d\x56\x30", 12);
        // No new connectPrinter call: the connector has to stay usable after a finished job. Had
        // the two jobs been joined, or the first one returned again, the comparison below would
        // fail.
        QVERIFY(test::run(connector.send(second)).ok());
        const std::optional<QByteArray> printedSecond = m_cups->waitForJob(queue);
        QVERIFY2(printedSecond, qPrintable(m_cups->error()));
        QCOMPARE(*printedSecond, second);
    }

    void connectorAndPrintServiceListTheQueues()
    {
        CupsReceiptPrinterConnector connector;
        const Result<QStringList> names = test::run(connector.printerNames());
        QVERIFY2(names.ok(), failureText(names).constData());
        // Looks for each name instead of comparing whole lists, so order does not matter, nor does
        // a further queue left by a test that stopped early. Rejecting and stopped queues must be
        // listed too.
        for (const QString& name : {receiptQueue, arabicQueue, rejectingQueue, stoppedQueue})
            QVERIFY2(names->contains(name), qPrintable(names->join(QLatin1Char(','))));

        DesktopPrintService service;
        const Result<QList<SystemPrinter>> printers = test::run(service.systemPrinters());
        QVERIFY(printers.ok());
        QHash<QString, SystemPrinter> byName;
        for (const SystemPrinter& printer : *printers)
            byName.insert(printer.name, printer);
        // Must come before the lookups below: operator[] on a QHash inserts a default entry for a
        // missing name, and the flags would then be read from a printer nobody reported.
        for (const QString& name : {receiptQueue, arabicQueue, rejectingQueue, stoppedQueue})
            QVERIFY2(byName.contains(name), qPrintable(QStringList(byName.keys()).join(QLatin1Char(','))));
        QVERIFY(byName[receiptQueue].isDefault);
        QVERIFY(!byName[arabicQueue].isDefault);
        QVERIFY(byName[receiptQueue].isAvailable);
        QVERIFY(!byName[stoppedQueue].isAvailable);
    }

    void refusedQueuesFailWithTheirText_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("message");
        const QString notFound = QStringLiteral("الطابعة غير موجودة");
        QTest::newRow("unknown queue") << QStringLiteral("NoSuchPrinter") << notFound;
        // Path segments in a name must end as an unknown printer, with the same text as a plain
        // wrong name.
        QTest::newRow("name reaching past the printers") << QStringLiteral("../admin") << notFound;
        QTest::newRow("blank name") << QStringLiteral(" ") << notFound;
        QTest::newRow("rejects jobs") << rejectingQueue << QStringLiteral("الطابعة لا تقبل مهام الطباعة");
        QTest::newRow("stopped") << stoppedQueue << QStringLiteral("الطابعة متوقفة");
    }

    void refusedQueuesFailWithTheirText()
    {
        QFETCH(QString, queue);
        QFETCH(QString, message);
        // Compared with the count afterwards instead of with zero, so the check does not depend on
        // what the queue has seen before.
        const int jobsBefore = m_cups->jobCount(queue);
        CupsReceiptPrinterConnector connector;
        const Status connected = test::run(connector.connectPrinter(queue));
        QVERIFY(!connected.ok());
        QCOMPARE(connected.error().message, message);
        // Nothing to send to after a refused connection.
        const Status sent = test::run(connector.send(QByteArray("receipt")));
        QVERIFY(!sent.ok());
        // The send reports the missing connection, not the reason connectPrinter gave, so a
        // refused connect must not leave the connector half connected.
        QCOMPARE(sent.error().message, QStringLiteral("لم يتم الاتصال بالطابعة"));
        QCOMPARE(m_cups->jobCount(queue), jobsBefore);
    }

    void queueChangedAfterConnectingFailsTheSend()
    {
        // A queue of this test's own, since it is made to reject jobs and then removed, which
        // would break the shared ones for other tests.
        const QString queue = QStringLiteral("Changing");
        QVERIFY2(!m_cups->addRawQueue(queue).isEmpty(), qPrintable(m_cups->error()));
        CupsReceiptPrinterConnector connector;
        QVERIFY(test::run(connector.connectPrinter(queue)).ok());

        // The change comes after a successful connect, so the send can only fail properly by
        // meeting the queue as it is now, not as it was when connecting.
        QVERIFY(m_cups->rejectJobs(queue));
        Status sent = test::run(connector.send(receiptSizedBytes()));
        QVERIFY(!sent.ok());
        QCOMPARE(sent.error().message, QStringLiteral("الطابعة لا تقبل مهام الطباعة"));
        // Zero is right here because the queue is new. It is asked before the removal, while there
        // is still a queue to count for.
        QCOMPARE(m_cups->jobCount(queue), 0);

        QVERIFY(m_cups->removeQueue(queue));
        // Still the same connector, not reconnected: the second failure has to name the removal
        // and not repeat the earlier rejection.
        sent = test::run(connector.send(receiptSizedBytes()));
        QVERIFY(!sent.ok());
        QCOMPARE(sent.error().message, QStringLiteral("الطابعة غير موجودة"));
    }

    void noSchedulerFailsAtOnce()
    {
        QTemporaryDir dir;
        // A path in a fresh folder where no socket exists. Declared after the folder, the override
        // is undone before the folder is deleted.
        const ServerOverride dead(QFile::encodeName(dir.filePath(QStringLiteral("no-cupsd.sock"))));
        const QString down = QStringLiteral("خدمة الطباعة لا تعمل");
        CupsReceiptPrinterConnector connector;
        QElapsedTimer took;
        took.start();

        const Result<QStringList> names = test::run(connector.printerNames());
        QVERIFY(!names.ok());
        QCOMPARE(names.error().message, down);
        const Status connected = test::run(connector.connectPrinter(receiptQueue));
        QVERIFY(!connected.ok());
        QCOMPARE(connected.error().message, down);

        DesktopPrintService service;
        const Result<QList<SystemPrinter>> printers = test::run(service.systemPrinters());
        // Unlike the connector, the print service gives a success with an empty list when the
        // scheduler is down, so its callers cannot tell that from a machine without printers.
        QVERIFY(printers.ok());
        QVERIFY(printers->isEmpty());
        // Seconds would mean a wait on a scheduler that is not there.
        QVERIFY2(took.elapsed() < 3000, qPrintable(QString::number(took.elapsed())));
    }

private:
    std::unique_ptr<test::CupsSandbox> m_cups;
};

QTEST_MAIN(CupsReceiptPrinterConnectorTest)
#include "CupsReceiptPrinterConnectorTest.moc"
