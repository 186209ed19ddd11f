#pragma once

#include <QObject>

namespace velto {

enum class LifecycleState
{
    Resumed,
    Inactive,
    Hidden,
    Paused,
    Detached
};

// The application's lifecycle states as they change.
class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void stateChanged(velto::LifecycleState state);
};

// Follows the GUI application's state: active → resumed, inactive → inactive, hidden → hidden,
// suspended → paused.
class QtAppLifecycle : public AppLifecycle
{
    Q_OBJECT
public:
    explicit QtAppLifecycle(QObject* parent = nullptr);
};

} // namespace velto
