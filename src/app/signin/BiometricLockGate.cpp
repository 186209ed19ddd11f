/*
 * Stacks the application, a waiting page and a lock cover in the same rectangle and picks what is
 * visible from the lock state. Each change of that state runs render, which derives the visibility
 * afresh; retry requests from the cover go back to the state.
 */
#include "app/signin/BiometricLockGate.h"

#include "app/signin/BiometricLockOverlay.h"
#include "app/startup/WaitingPage.h"
#include "common/AppContext.h"
#include "platform/Biometrics.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace velto::app {

BiometricLockGate::BiometricLockGate(AppContext& context, QWidget* child, qint64 relockIntervalMs,
                                     QWidget* parent)
    : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("biometricLockGate"));
    // A context without a biometric service gets the one that reports "not supported".
    if (!context.biometrics)
        m_fallback = std::make_unique<DesktopBiometrics>();
    // Needs the fallback to exist already, since it is dereferenced here when the context has no
    // service.
    m_state = new BiometricLockState(context.prefs, context.biometrics ? *context.biometrics : *m_fallback,
                                     context.clock, context.lifecycle, relockIntervalMs, this);
    m_child->setParent(this);
    m_waiting = new WaitingPage(this);
    m_overlay = new BiometricLockOverlay(this);
    connect(m_overlay, &BiometricLockOverlay::retryRequested, m_state, &BiometricLockState::retry);
    // Connected before start, so a change reported while starting already reaches render. The
    // render call before it gives the widgets a defined visibility first.
    connect(m_state, &BiometricLockState::changed, this, &BiometricLockGate::render);
    render();
    m_state->start();
}

// There is no layout here, so each layer has to be stretched over the gate by hand.
void BiometricLockGate::resizeEvent(QResizeEvent*)
{
    for (QWidget* w : {m_child, static_cast<QWidget*>(m_waiting), static_cast<QWidget*>(m_overlay)})
        w->setGeometry(rect());
}

void BiometricLockGate::render()
{
    const bool ready = m_state->ready();
    m_waiting->setVisible(!ready);
    m_child->setVisible(ready);
    // Before the state is ready the waiting page stands alone, even if the state is locked. Once
    // ready, the application stays visible underneath and the cover is laid over it.
    const bool cover = ready && m_state->active() && m_state->locked();
    m_overlay->setFace(m_state->face());
    m_overlay->setBusy(m_state->busy());
    m_overlay->setVisible(cover);
    if (cover)
        m_overlay->raise();
}

// --- overlay ---

// The pulse only runs while the cover shows: a hidden cover costs nothing.

} // namespace velto::app
