#pragma once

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

class BiometricLockOverlay;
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

// The cover: takes every tap, shows the lock's texts and the round button that retries.
class BiometricLockOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit BiometricLockOverlay(QWidget* parent = nullptr);

    void setFace(bool face);
    void setBusy(bool busy);
    QString titleText() const;
    QString hintText() const;
    QString statusText() const;
    // Where the round button lies, in overlay coordinates.
    QRect buttonRect() const;

Q_SIGNALS:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QVariantAnimation* m_pulseAnimation = nullptr;
    bool m_face = false;
    bool m_busy = false;
    qreal m_pulse = 1.0;
    qreal m_statusOpacity = 1.0;
    int m_spin = 0;
};

} // namespace velto::app
