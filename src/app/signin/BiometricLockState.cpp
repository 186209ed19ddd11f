/*
 * Keeps the lock's flags and runs the device's biometric check in coroutines, telling listeners
 * through changed. start listens to the lifecycle and runs initLockGate, which locks and schedules
 * a first prompt when the saved setting and the device allow it. Going inactive or paused stores
 * the time; resuming works out again whether the lock applies and locks once the absence reaches
 * the interval. Both paths and retry end in promptUnlock, the one place that clears m_locked.
 */
#include "app/signin/BiometricLockState.h"

#include "common/PreferenceKeys.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/Biometrics.h"
#include "platform/PreferenceStore.h"

#include <QTimer>

namespace velto::app {

namespace {

const QString& enabledKey = prefkey::biometricEnabled;
const QString& lastBackgroundKey = prefkey::biometricLastBackgroundMs;

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

BiometricLockState::BiometricLockState(PreferenceStore& prefs, Biometrics& biometrics, const Clock& clock,
                                       AppLifecycle* lifecycle, qint64 relockIntervalMs, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_biometrics(biometrics), m_clock(clock), m_lifecycle(lifecycle),
      m_relockIntervalMs(relockIntervalMs)
{}

void BiometricLockState::start()
{
    // The lifecycle may be null; then the start alone is gated, unless a caller runs lockOnResume
    // itself.
    if (m_lifecycle)
        connect(m_lifecycle, &AppLifecycle::stateChanged, this,
                [this](LifecycleState state) { lockOnResume(state); });
    // Not awaited: start can return while the device is still being asked. ready() turning true
    // marks the end of the set-up.
    initLockGate();
}

void BiometricLockState::setLocked(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    Q_EMIT changed();
}

QCoro::Task<bool> BiometricLockState::computeActive()
{
    // The saved setting is tested first, so a lock that is switched off costs no question to the
    // device.
    const bool enabled = m_prefs.flag(enabledKey);
    if (!enabled)
        co_return false;
    const bool supported = co_await m_biometrics.isDeviceSupported();
    if (!supported)
        co_return false;
    co_return co_await m_biometrics.canCheckBiometrics();
}

QCoro::Task<void> BiometricLockState::initLockGate()
{
    // The object may go away during a wait, so the guard is tested after each one before members
    // are touched again.
    const ResumeGuard guard(this);
    // Unlike computeActive this asks the device even when the setting is off, because the log
    // lines below report all the answers.
    const bool enabled = m_prefs.flag(enabledKey);
    const bool supported = co_await m_biometrics.isDeviceSupported();
    if (guard.gone())
        co_return;
    const bool canCheck = co_await m_biometrics.canCheckBiometrics();
    if (guard.gone())
        co_return;
    const QList<BiometricKind> kinds = co_await m_biometrics.availableBiometrics();
    if (guard.gone())
        co_return;

    // Face wins whenever it is among the kinds, even beside others; an empty list gives false.
    m_face = kinds.contains(BiometricKind::Face);
    m_active = enabled && supported && canCheck;

    QStringList kindNames;
    for (BiometricKind kind : kinds)
        kindNames.append(biometricKindName(kind));
    diag::log(QStringLiteral("🔥 enabled (saved)? = ") + yesNo(enabled));
    diag::log(QStringLiteral("🔥 deviceSupported = ") + yesNo(supported));
    diag::log(QStringLiteral("🔥 canCheckBiometrics = ") + yesNo(canCheck));
    diag::log(QStringLiteral("🔥 available biometrics = [") + kindNames.join(QStringLiteral(", ")) +
              QStringLiteral("]"));
    diag::log(QStringLiteral("🔥 FaceID? ") + yesNo(m_face));

    if (m_active) {
        // Set directly rather than through setLocked, so that the one changed below announces
        // active, locked and ready together.
        m_locked = true;
        promptLater(m_firstPromptDelayMs, m_face ? faceStartReason() : fingerprintStartReason());
    }
    m_ready = true;
    Q_EMIT changed();
}

void BiometricLockState::promptLater(int delayMs, const QString& reason)
{
    // The timer is bound to this object, so a waiting prompt is dropped with it. Even a delay of 0
    // goes through the event loop, after the caller's current step.
    QTimer::singleShot(delayMs, this, [this, reason] { promptUnlock(reason); });
}

QCoro::Task<void> BiometricLockState::lockOnResume(LifecycleState state)
{
    switch (state) {
    case LifecycleState::Inactive:
    case LifecycleState::Paused:
        // Each of the two stores again: the value is the time of the last one.
        if (Status saved = m_prefs.setInt(lastBackgroundKey, m_clock.nowMs()); !saved)
            diag::log(QStringLiteral("⚠️ biometric_last_bg_ms: ") + saved.error().toString());
        co_return;
    // These two leave the stored time as it was.
    case LifecycleState::Hidden:
    case LifecycleState::Detached:
        co_return;
    case LifecycleState::Resumed:
        break;
    }

    const ResumeGuard guard(this);
    // Worked out anew on each resume, since the setting or the device's biometrics may have
    // changed meanwhile.
    const bool active = co_await computeActive();
    if (guard.gone())
        co_return;
    if (m_active != active) {
        m_active = active;
        Q_EMIT changed();
    }
    if (!m_active)
        co_return;
    // Absent (or unreadable) counts as 0: the lock then always comes back.
    const qint64 away = m_clock.nowMs() - m_prefs.integer(lastBackgroundKey, 0);
    // The limit is inclusive: with the default 60 000 ms, an absence of 59 999 does not lock and
    // one of 60 000 does.
    if (away >= m_relockIntervalMs) {
        setLocked(true);
        promptLater(0, resumeReason());
    }
}

QCoro::Task<void> BiometricLockState::promptUnlock(QString reason)
{
    // A prompt that arrives while another runs is dropped, not queued, so the start, resume and
    // button prompts cannot overlap.
    if (!m_active || m_busy)
        co_return;
    m_busy = true;
    Q_EMIT changed();

    const ResumeGuard guard(this);
    const Result<bool> passed = co_await m_biometrics.authenticate(reason, BiometricCheckOptions{});
    if (guard.gone())
        co_return;
    m_busy = false;
    // An error and a plain false both leave m_locked as it is, but only the error raises
    // checkFailed. m_busy is already down in both cases, so a retry can get through.
    if (!passed) {
        diag::log(QStringLiteral("❌ biometric check: ") + passed.error().toString());
        // Sent before checkFailed, so its listeners have already been told that the check is over.
        Q_EMIT changed();
        Q_EMIT checkFailed(passed.error());
        co_return;
    }
    if (*passed)
        m_locked = false;
    Q_EMIT changed();
}

void BiometricLockState::retry()
{
    // The task is left to run by itself; promptUnlock takes the reason by value, so the text lives
    // as long as the coroutine.
    promptUnlock(retryReason());
}

} // namespace velto::app
