/*
 * Drives the biometric lock through its life: the first prompt, the answer that lifts or keeps the
 * cover, and the relock after time away. A Gate holds the fakes and the BiometricLockState built
 * on them; tests set the fakes, call start() and then send lifecycle events. Prompts are counted
 * through the reasons the fake biometrics collect, one for each check begun. Setting hold keeps a
 * check unanswered, which makes the locked and busy states visible. Time away comes from the fake
 * clock, while the short real waits only let the event loop run.
 */
#include "app/signin/BiometricLockState.h"

#include "support/FakeContext.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::app;
using Answer = test::FakeBiometrics::Answer;

// The answer is a data column in theCheckDecidesTheCover, and QTest carries it as a Qt metatype.
// The alias above names the same type.
Q_DECLARE_METATYPE(velto::test::FakeBiometrics::Answer)

namespace {

// The state refers to the fakes, so it is declared last: members are destroyed in reverse order
// and the state goes before the objects it uses.
struct Gate
{
    test::FakePreferenceStore prefs;
    test::FakeClock clock;
    test::FakeBiometrics biometrics;
    test::FakeLifecycle lifecycle;
    std::unique_ptr<BiometricLockState> state;

    explicit Gate(bool enabled = true)
    {
        // When not enabled the key is left absent rather than stored as false, so the tests with
        // the switch off rely on the default.
        if (enabled)
            (void)prefs.setBool("biometric_enabled", true);
    }
    // Lets a check the test held open answer before the fakes go.
    ~Gate()
    {
        biometrics.hold = false;
        QTest::qWait(20);
    }
    BiometricLockState& start()
    {
        state = std::make_unique<BiometricLockState>(prefs, biometrics, clock, &lifecycle);
        // The delay is set before start(), so that the first prompt comes without the usual wait.
        state->setFirstPromptDelay(0);
        state->start();
        waitReady();
        return *state;
    }
    // On failure QTRY_VERIFY leaves the function with a plain return, which needs a void function.
    // start() returns a reference and so calls this one instead of using the macro itself.
    void waitReady() { QTRY_VERIFY(state->ready()); }
    // Unlocks through the first prompt, then leaves the application for `awayMs`.
    void unlockThenLeave(qint64 awayMs)
    {
        start();
        // The first check must have passed before leaving; otherwise the cover would still be up
        // from the start and a relock could not be told apart.
        QTRY_VERIFY(!state->locked());
        lifecycle.emitState(LifecycleState::Inactive);
        lifecycle.emitState(LifecycleState::Paused);
        // The clock moves only after Paused, so the time away counted from the last background
        // moment is exactly awayMs.
        clock.advanceMs(awayMs);
    }
};

} // namespace

class BiometricLockStateTest : public QObject
{
    Q_OBJECT
private slots:
    void locksOnlyWhenSwitchedOnAndAvailable_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("canCheck");
        QTest::addColumn<bool>("active");
        QTest::newRow("on and available") << true << true << true << true;
        QTest::newRow("switched off") << false << true << true << false;
        QTest::newRow("device without local authentication") << true << false << true << false;
        QTest::newRow("device without biometrics") << true << true << false << false;
    }

    void locksOnlyWhenSwitchedOnAndAvailable()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, supported);
        QFETCH(bool, canCheck);
        QFETCH(bool, active);
        Gate gate(enabled);
        gate.biometrics.supported = supported;
        gate.biometrics.canCheck = canCheck;
        gate.biometrics.hold = true; // keep the first check open to see the lock
        auto& state = gate.start();
        QCOMPARE(state.active(), active);
        QCOMPARE(state.locked(), active);
        if (active)
            QTRY_COMPARE(gate.biometrics.reasons.size(), 1);
        else {
            // Nothing should happen here, so there is no condition to wait for; the pause gives an
            // unwanted prompt the chance to show up.
            QTest::qWait(20);
            QCOMPARE(gate.biometrics.reasons.size(), 0);
        }
        gate.biometrics.hold = false;
    }

    void theLinuxDesktopLetsTheMerchantIn()
    {
        test::FakePreferenceStore prefs;
        (void)prefs.setBool("biometric_enabled", true);
        test::FakeClock clock;
        // This is the real desktop class, not the fake. Although the preference is on, the gate
        // must become ready without locking, or nobody could get in on a desktop. No lifecycle is
        // passed, so the state has to work without one.
        DesktopBiometrics biometrics;
        BiometricLockState state(prefs, biometrics, clock);
        state.start();
        QTRY_VERIFY(state.ready());
        QVERIFY(!state.active());
        QVERIFY(!state.locked());
    }

    void thePromptSpeaksOfTheEnrolledKind_data()
    {
        QTest::addColumn<bool>("face");
        QTest::addColumn<QString>("reason");
        QTest::newRow("fingerprint") << false << "يرجى التحقق ببصمة الإصبع لفتح التطبيق";
        QTest::newRow("face") << true << "يرجى التحقق ببصمة الوجه لفتح التطبيق";
    }

    void thePromptSpeaksOfTheEnrolledKind()
    {
        QFETCH(bool, face);
        QFETCH(QString, reason);
        Gate gate;
        // With both kinds enrolled the face decides the wording, even though the fingerprint
        // stands first in the list.
        gate.biometrics.kinds =
            face ? QList{BiometricKind::Fingerprint, BiometricKind::Face} : QList{BiometricKind::Fingerprint};
        auto& state = gate.start();
        QCOMPARE(state.face(), face);
        QTRY_COMPARE(gate.biometrics.reasons, QStringList{reason});
        QVERIFY(gate.biometrics.options.first().biometricOnly);
        QVERIFY(gate.biometrics.options.first().stickyAuth);
    }

    // A passed check opens the application; a failed or cancelled one and an error keep the
    // cover, and the round button can try again.
    void theCheckDecidesTheCover_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("locked");
        QTest::newRow("passes") << Answer::Pass << false;
        QTest::newRow("fails") << Answer::Fail << true;
        QTest::newRow("raises an error") << Answer::Error << true;
    }

    void theCheckDecidesTheCover()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, locked);
        Gate gate;
        gate.biometrics.answer = answer;
        auto& state = gate.start();
        QSignalSpy errors(&state, &BiometricLockState::checkFailed);
        // busy() is also false before the check begins. Waiting for the recorded reason first
        // makes the next wait mean that the check has ended.
        QTRY_COMPARE(gate.biometrics.reasons.size(), 1);
        QTRY_VERIFY(!state.busy());
        QCOMPARE(state.locked(), locked);
        // A plain failure keeps the cover without a signal; checkFailed is for errors only.
        QCOMPARE(errors.size(), answer == Answer::Error ? 1 : 0);

        gate.biometrics.answer = Answer::Pass;
        state.retry();
        QTRY_VERIFY(!state.locked());
        // The second reason shows that retry() started a new check, and the last one that it uses
        // its own wording instead of that of the first prompt.
        QCOMPARE(gate.biometrics.reasons.size(), 2);
        QCOMPARE(gate.biometrics.reasons.last(), QStringLiteral("التحقق بالبصمة"));
    }

    void aTapWhileCheckingIsIgnored()
    {
        Gate gate;
        gate.biometrics.hold = true;
        auto& state = gate.start();
        QTRY_VERIFY(state.busy());
        state.retry();
        state.retry();
        QCOMPARE(gate.biometrics.reasons.size(), 1);
        gate.biometrics.hold = false;
        QTRY_VERIFY(!state.locked());
        // Still one check after the held one passed: the two taps were dropped, not queued for
        // later.
        QCOMPARE(gate.biometrics.reasons.size(), 1);
    }

    // The relock interval is measured from the last inactive/paused moment on the clock.
    void relocksAfterTheInterval_data()
    {
        QTest::addColumn<qint64>("awayMs");
        QTest::addColumn<bool>("relocked");
        // The limit itself counts as long enough: 59 999 ms keeps the application open, 60 000 ms
        // locks it.
        QTest::newRow("59 999 ms") << qint64(59'999) << false;
        QTest::newRow("60 000 ms") << qint64(60'000) << true;
        QTest::newRow("ten minutes") << qint64(600'000) << true;
    }

    void relocksAfterTheInterval()
    {
        QFETCH(qint64, awayMs);
        QFETCH(bool, relocked);
        Gate gate;
        gate.unlockThenLeave(awayMs);
        gate.lifecycle.emitState(LifecycleState::Resumed);
        if (relocked) {
            // The second check may pass at once and lift the cover again, so the relock is
            // recognised by its prompt and not by locked().
            QTRY_COMPARE(gate.biometrics.reasons.size(), 2);
            QCOMPARE(gate.biometrics.reasons.last(), QStringLiteral("أعد التحقق بالبصمة للمتابعة"));
        } else {
            QTest::qWait(30);
            QCOMPARE(gate.biometrics.reasons.size(), 1);
            QVERIFY(!gate.state->locked());
        }
    }

    void theLastBackgroundMomentCounts()
    {
        Gate gate;
        gate.start();
        QTRY_VERIFY(!gate.state->locked());
        gate.lifecycle.emitState(LifecycleState::Inactive);
        gate.clock.advanceMs(30'000);
        gate.lifecycle.emitState(LifecycleState::Paused); // stored again: the later time
        gate.clock.advanceMs(45'000);                     // 75 s after inactive, 45 s after paused
        // If the gate did lock again, the held check would keep the cover up and the test would
        // see it.
        gate.biometrics.hold = true;
        gate.lifecycle.emitState(LifecycleState::Resumed);
        QTest::qWait(30);
        QVERIFY(!gate.state->locked());
        // The stored time is that of Paused, 45 000 ms ago. Had the one from Inactive been kept,
        // 30 000 + 45 000 = 75 000 ms would have passed and the gate would have locked.
        QCOMPARE(gate.prefs.integer("biometric_last_bg_ms"), gate.clock.nowMs() - 45'000);
    }

    void aMissingBackgroundTimeRelocks()
    {
        Gate gate;
        gate.start();
        QTRY_VERIFY(!gate.state->locked());
        // Only Inactive and Paused store a time and neither was sent, so the resume below finds
        // none and must choose to lock.
        QVERIFY(!gate.prefs.contains("biometric_last_bg_ms"));
        gate.biometrics.hold = true;
        gate.lifecycle.emitState(LifecycleState::Resumed);
        QTRY_VERIFY(gate.state->locked());
        gate.biometrics.hold = false;
    }

    void hiddenAndDetachedChangeNothing()
    {
        Gate gate;
        gate.start();
        QTRY_VERIFY(!gate.state->locked());
        gate.lifecycle.emitState(LifecycleState::Hidden);
        gate.lifecycle.emitState(LifecycleState::Detached);
        QVERIFY(!gate.prefs.contains("biometric_last_bg_ms"));
    }

    // Switching the lock off takes effect at the next resume.
    void resumeRecomputesActive()
    {
        Gate gate;
        // Two minutes away would be enough for a relock, so it is the preference, not the
        // interval, that keeps the gate open below.
        gate.unlockThenLeave(120'000);
        (void)gate.prefs.setBool("biometric_enabled", false);
        gate.lifecycle.emitState(LifecycleState::Resumed);
        QTRY_VERIFY(!gate.state->active());
        QVERIFY(!gate.state->locked());
        // The one reason is from the first unlock; the resume asked for nothing.
        QCOMPARE(gate.biometrics.reasons.size(), 1);
    }

    void aCheckEndingAfterTheGateWentChangesNothing()
    {
        Gate gate;
        gate.biometrics.hold = true;
        gate.start();
        QTRY_VERIFY(gate.state->busy());
        // The state is destroyed while its check is still open. Releasing the hold afterwards
        // makes the answer arrive late, and the test passes if that answer touches nothing of the
        // destroyed state.
        gate.state.reset();
        gate.biometrics.hold = false;
        QTest::qWait(30); // the check answers into a gate that no longer exists
    }
};

QTEST_GUILESS_MAIN(BiometricLockStateTest)
#include "BiometricLockStateTest.moc"
