#pragma once

#include "core/Result.h"
#include "platform/AppLifecycle.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace velto {
class Biometrics;
class Clock;
class PreferenceStore;
} // namespace velto

namespace velto::app {

// The lock around the whole application: when the merchant has switched it on and the device can
// check biometrics, the application is covered at start and again after it comes back from having
// been away for the relock interval, until the device's check passes.
class BiometricLockState : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 defaultRelockIntervalMs = 60'000;
    static constexpr int firstPromptDelayMs = 350;

    static QString faceStartReason() { return QStringLiteral("يرجى التحقق ببصمة الوجه لفتح التطبيق"); }
    static QString fingerprintStartReason()
    {
        return QStringLiteral("يرجى التحقق ببصمة الإصبع لفتح التطبيق");
    }
    static QString resumeReason() { return QStringLiteral("أعد التحقق بالبصمة للمتابعة"); }
    static QString retryReason() { return QStringLiteral("التحقق بالبصمة"); }

    BiometricLockState(PreferenceStore& prefs, Biometrics& biometrics, const Clock& clock,
                       AppLifecycle* lifecycle = nullptr, qint64 relockIntervalMs = defaultRelockIntervalMs,
                       QObject* parent = nullptr);

    bool ready() const { return m_ready; }
    bool active() const { return m_active; }
    bool locked() const { return m_locked; }
    bool busy() const { return m_busy; }
    bool face() const { return m_face; }
    qint64 relockIntervalMs() const { return m_relockIntervalMs; }

    // Registers for lifecycle changes and runs the first set-up.
    void start();

    QCoro::Task<void> initLockGate();
    QCoro::Task<void> lockOnResume(velto::LifecycleState state);
    QCoro::Task<void> promptUnlock(QString reason);
    // The overlay's round button.
    void retry();

    // Tests may shorten the wait before the first prompt.
    void setFirstPromptDelay(int ms) { m_firstPromptDelayMs = ms; }

Q_SIGNALS:
    void changed();
    // A check raised an error; the overlay stays.
    void checkFailed(const velto::Error& error);

private:
    void setLocked(bool locked);
    QCoro::Task<bool> computeActive();
    void promptLater(int delayMs, const QString& reason);

    PreferenceStore& m_prefs;
    Biometrics& m_biometrics;
    const Clock& m_clock;
    AppLifecycle* m_lifecycle;
    qint64 m_relockIntervalMs;
    int m_firstPromptDelayMs = firstPromptDelayMs;
    bool m_ready = false;
    bool m_active = false;
    bool m_locked = false;
    bool m_busy = false;
    bool m_face = false;
};

} // namespace velto::app
