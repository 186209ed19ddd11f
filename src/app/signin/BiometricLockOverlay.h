#pragma once

#include "app/signin/BiometricLockState.h"

#include <QWidget>

class QVariantAnimation;

namespace velto::app {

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
