#include "core/SignalWait.h"

#include "support/Await.h"

#include <QCoro/QCoroTimer>
#include <QTest>

#include <chrono>
#include <memory>

using namespace velto;
using namespace std::chrono_literals;

namespace {

class Sender : public QObject
{
    Q_OBJECT
public:
    int listeners() const { return receivers(SIGNAL(found(QString))); }
Q_SIGNALS:
    void found(const QString& what);
};

} // namespace

class SignalWaitTest : public QObject
{
    Q_OBJECT
private slots:
    void theSignalEndsTheWaitBeforeItsTime()
    {
        Sender sender;
        QTimer::singleShot(10, &sender, [&sender] { Q_EMIT sender.found(QStringLiteral("P-1")); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(test::run(signalWithin(&sender, &Sender::found, 5000ms)));
        QVERIFY(clock.elapsed() < 4000);
    }

    void noSignalRunsOutOfTime()
    {
        Sender sender;
        QVERIFY(!test::run(signalWithin(&sender, &Sender::found, 30ms)));
        std::unique_ptr<Sender> gone;
        QVERIFY(!test::run(signalWithin(gone.get(), &Sender::found, 30ms)));
    }

    // A signal that arrives in the same turn of the event loop as the deadline, and signals after
    // the wait has ended, touch nothing of the finished wait. (QCoro's own timed wait delivered
    // such a signal into a destroyed awaiter.)
    void signalsAtAndAfterTheDeadlineAreHarmless()
    {
        auto sender = std::make_unique<Sender>();
        for (int round = 0; round < 200; ++round) {
            Sender* s = sender.get();
            QTimer::singleShot(0, s, [s] { Q_EMIT s->found(QString()); });
            test::run(signalWithin(s, &Sender::found, 0ms));
            Q_EMIT s->found(QString());
        }
        QTest::qWait(20);
        // The wait keeps no connection to the sender once it has ended.
        QCOMPARE(sender->listeners(), 0);
    }
};

QTEST_GUILESS_MAIN(SignalWaitTest)
#include "SignalWaitTest.moc"
