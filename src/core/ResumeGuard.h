#pragma once

#include <QObject>
#include <QPointer>

namespace velto {

// A coroutine of a screen or a state object can resume after that object was destroyed: the
// screen was closed while a backend call ran. Once that happened the coroutine must not touch
// the object, not even one of its members (a reference member like the context included).
// Take one guard before the first co_await and ask it after each:
//
//     const ResumeGuard guard(this);
//     auto row = co_await backend.from(...)...;
//     if (guard.gone())
//         co_return;
//
// What the coroutine still needs once its object may be gone (the application context, which
// outlives every screen) it copies into a local before the first wait.
class ResumeGuard
{
public:
    explicit ResumeGuard(const QObject* object) : m_object(object) {}

    bool gone() const { return m_object.isNull(); }

private:
    QPointer<const QObject> m_object;
};

} // namespace velto
