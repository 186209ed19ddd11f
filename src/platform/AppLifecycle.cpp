/*
 * Translates Qt's application state changes into stateChanged. Nothing is sent for the state at
 * construction, and Detached is never sent from here.
 */
#include "platform/AppLifecycle.h"

#include <QGuiApplication>

namespace velto {

QtAppLifecycle::QtAppLifecycle(QObject* parent) : AppLifecycle(parent)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Create this object after the QGuiApplication; without one it connects to nothing and stays
    // silent for its whole life.
    if (!app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        switch (state) {
        case Qt::ApplicationActive:
            Q_EMIT stateChanged(LifecycleState::Resumed);
            break;
        case Qt::ApplicationInactive:
            Q_EMIT stateChanged(LifecycleState::Inactive);
            break;
        case Qt::ApplicationHidden:
            Q_EMIT stateChanged(LifecycleState::Hidden);
            break;
        case Qt::ApplicationSuspended:
            Q_EMIT stateChanged(LifecycleState::Paused);
            break;
        }
    });
}

} // namespace velto
