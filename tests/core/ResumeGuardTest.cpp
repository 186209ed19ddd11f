#include "core/ResumeGuard.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

using namespace velto;

namespace {

// A state object with one call that waits, the way a screen's state waits on the backend.
class Waiter : public QObject
{
public:
    int resumed = 0;

    QCoro::Task<void> waitAndCount(int& finished)
    {
        const ResumeGuard guard(this);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        co_await timer;
        ++finished; // a local: fine to reach whatever happened to the object
        if (guard.gone())
            co_return;
        ++resumed;
    }
};

} // namespace

class ResumeGuardTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tellsWhetherTheObjectOutlivedTheWait_data()
    {
        QTest::addColumn<bool>("destroyDuringWait");
        QTest::newRow("object kept") << false;
        QTest::newRow("object destroyed while waiting") << true;
    }
    void tellsWhetherTheObjectOutlivedTheWait()
    {
        QFETCH(bool, destroyDuringWait);
        auto* waiter = new Waiter;
        int finished = 0;
        auto task = waiter->waitAndCount(finished);
        if (destroyDuringWait) {
            delete waiter;
            waiter = nullptr;
        }
        QCoro::waitFor(std::move(task));
        QCOMPARE(finished, 1);
        if (waiter) {
            QCOMPARE(waiter->resumed, 1);
            delete waiter;
        }
    }
};

QTEST_GUILESS_MAIN(ResumeGuardTest)
#include "ResumeGuardTest.moc"
