#include "app/shell/ConnectivityChecks.h"

#include "app/shell/ConnectivityGuardState.h"
#include "support/Await.h"
#include "support/FakePlatform.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

using namespace velto;
using namespace velto::app;

namespace {

const QString probeHost = QStringLiteral("probe.example");

// The offline dialog as the checks see it: opening it counts, and it stays open until the test
// closes it.
struct GuardDouble
{
    int opened = 0;
    bool open = false;
    bool shellShown = true;

    ConnectivityCheckContext context(Connectivity* connectivity)
    {
        ConnectivityCheckContext c;
        c.connectivity = connectivity;
        c.probeHost = probeHost;
        c.shown = [this] { return shellShown; };
        c.openGuard = [this] { return show(); };
        return c;
    }
    QCoro::Task<void> show()
    {
        ++opened;
        open = true;
        while (open) {
            QTimer tick;
            tick.start(2);
            co_await tick;
        }
    }
};

QCoro::Task<void> checkThenMark(ConnectivityFlags& flags, ConnectivityCheckContext shell, bool& done)
{
    co_await checkConnectionAndShow(flags, std::move(shell));
    done = true;
}

struct ProbeCase
{
    const char* name;
    NetworkState state;
    QStringList addresses;
    int answerAfterMs;
    bool online;
    bool asked;
};

} // namespace

Q_DECLARE_METATYPE(ProbeCase)

class ConnectivityChecksTest : public QObject
{
    Q_OBJECT
private slots:
    void theProbe_data()
    {
        QTest::addColumn<ProbeCase>("c");
        const ProbeCase cases[] = {
            {"resolves", NetworkState::Connected, {"1.1.1.1"}, 1, true, true},
            {"state unknown, resolves", NetworkState::Unknown, {"2606:4700::1111"}, 1, true, true},
            {"no network: nothing asked", NetworkState::NoNetwork, {"1.1.1.1"}, 1, false, false},
            {"network without internet", NetworkState::Connected, {}, 1, false, true},
            {"first address empty", NetworkState::Connected, {"", "1.1.1.1"}, 1, false, true},
            {"answers after 3 seconds", NetworkState::Connected, {"1.1.1.1"}, 3000, false, true},
        };
        for (const ProbeCase& c : cases)
            QTest::newRow(c.name) << c;
    }

    void theProbe()
    {
        QFETCH(ProbeCase, c);
        test::FakeConnectivity net;
        net.setState(c.state);
        net.addresses = c.addresses;
        net.answerAfterMs = c.answerAfterMs;
        QElapsedTimer took;
        took.start();
        QCOMPARE(test::run(hasInternet(&net, probeHost)), c.online);
        QCOMPARE(net.lookups, c.asked ? QStringList{probeHost} : QStringList());
        if (c.asked)
            QCOMPARE(net.limits, QList<int>{2000});
        QVERIFY(took.elapsed() < 2500);
    }

    // A machine without the service is never locked out.
    void noServiceCountsAsOnline() { QVERIFY(test::run(hasInternet(nullptr, probeHost))); }

    // Offline at start: the check opens the dialog and lasts until it closes; a second check while
    // it is open opens nothing more.
    void theStartupCheckWaitsForItsDialog()
    {
        test::FakeConnectivity net;
        net.goOffline();
        ConnectivityFlags flags;
        GuardDouble guard;
        bool done = false;
        auto first = checkThenMark(flags, guard.context(&net), done);
        QTRY_COMPARE(guard.opened, 1);
        QVERIFY(flags.startupOfflineDialogShowing);
        test::run(checkConnectionAndShow(flags, guard.context(&net)));
        QCOMPARE(guard.opened, 1);
        QVERIFY(flags.startupOfflineDialogShowing); // still the first check's dialog
        QVERIFY(!done);

        guard.open = false;
        QTRY_VERIFY(done);
        QVERIFY(!flags.startupOfflineDialogShowing);
    }

    void theStartupCheckOpensNothing_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("shown");
        QTest::newRow("online") << true << true;
        QTest::newRow("shell gone while probing") << false << false;
    }

    void theStartupCheckOpensNothing()
    {
        QFETCH(bool, online);
        QFETCH(bool, shown);
        test::FakeConnectivity net;
        if (!online)
            net.goOffline();
        ConnectivityFlags flags;
        GuardDouble guard;
        guard.shellShown = shown;
        test::run(checkConnectionAndShow(flags, guard.context(&net)));
        QCOMPARE(guard.opened, 0);
        QVERIFY(!flags.startupOfflineDialogShowing);
    }

    // Only a report of no network opens the watch's dialog, one at a time; a second watch is not
    // made, and stopping it ends the reports' effect and clears its flag.
    void theWatchOpensOneDialogAtATime()
    {
        test::FakeConnectivity net;
        ConnectivityFlags flags;
        GuardDouble guard;
        watchConnectivity(flags, guard.context(&net));
        watchConnectivity(flags, guard.context(&net));
        QVERIFY(flags.watching());

        net.addresses.clear(); // the internet is lost, the network is not
        net.setState(NetworkState::Connected);
        QCOMPARE(guard.opened, 0);

        net.goOffline();
        QCOMPARE(guard.opened, 1);
        QVERIFY(flags.offlineDialogShowing);
        net.goOffline();
        net.setState(NetworkState::NoNetwork);
        QCOMPARE(guard.opened, 1);

        guard.open = false;
        QTRY_VERIFY(!flags.offlineDialogShowing);
        net.goOffline();
        QCOMPARE(guard.opened, 2);

        flags.startupOfflineDialogShowing = true;
        stopConnectivityWatch(flags);
        QVERIFY(!flags.watching());
        QVERIFY(!flags.offlineDialogShowing);
        QVERIFY(flags.startupOfflineDialogShowing);
        guard.open = false;
        net.goOffline();
        QCOMPARE(guard.opened, 2);
        QTest::qWait(10);
    }

    // A retry while offline does nothing; the network coming back closes the dialog once the
    // host resolves, once, even when several probes answer.
    void theDialogClosesOnceOnlineAgain()
    {
        test::FakeConnectivity net;
        net.goOffline();
        bool topmost = true;
        ConnectivityGuardState state(&net, probeHost, [&topmost] { return topmost; });
        int closes = 0;
        connect(&state, &ConnectivityGuardState::closeNow, this, [&closes] { ++closes; });

        test::run(state.retry());
        QCOMPARE(closes, 0);
        net.setState(NetworkState::Connected); // a network, still no internet
        QTest::qWait(20);
        QCOMPARE(closes, 0);

        net.goOnline();
        state.retry();
        QTRY_COMPARE(closes, 1);
        QTest::qWait(20);
        QCOMPARE(closes, 1);
        QVERIFY(state.closeRequested());
    }

    // Under another dialog the guard stays where it is: it never closes what lies above it.
    void theDialogStaysUnderAnotherOverlay()
    {
        test::FakeConnectivity net;
        net.goOffline();
        bool topmost = false;
        ConnectivityGuardState state(&net, probeHost, [&topmost] { return topmost; });
        int closes = 0;
        connect(&state, &ConnectivityGuardState::closeNow, this, [&closes] { ++closes; });
        net.goOnline();
        QTest::qWait(20);
        QCOMPARE(closes, 0);
        topmost = true;
        test::run(state.retry());
        QCOMPARE(closes, 1);
    }
};

QTEST_GUILESS_MAIN(ConnectivityChecksTest)
#include "ConnectivityChecksTest.moc"
