#pragma once

#include "app/signin/BiometricLockOverlay.h"
#include "app/signin/BiometricLockState.h"
#include "platform/Biometrics.h"

#include <QWidget>

#include <memory>

class QVariantAnimation;

namespace velto {
struct AppContext;
class Biometrics;
} // namespace velto

namespace velto::app {

class WaitingPage;

// Wraps the application: a waiting page until the lock has been set up, then the application,
// covered by BiometricLockOverlay while locked.
class BiometricLockGate : public QWidget
{
    Q_OBJECT
public:
    BiometricLockGate(AppContext& context, QWidget* child, qint64 relockIntervalMs,
                      QWidget* parent = nullptr);

    BiometricLockState* state() const { return m_state; }
    BiometricLockOverlay* overlay() const { return m_overlay; }
    QWidget* child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void render();

    std::unique_ptr<Biometrics> m_fallback;
    BiometricLockState* m_state;
    QWidget* m_child;
    WaitingPage* m_waiting;
    BiometricLockOverlay* m_overlay;
};

} // namespace velto::app
