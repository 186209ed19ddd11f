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
// A view guards with `ui::PageGuard`, the same guard that also reports its screen gone once the
// screen has left the stack or its dialog or sheet has closed, before its deletion.
//
// What the coroutine still needs once its object may be gone (the application context, which
// outlives every screen) it copies into a local before the first wait.
class ResumeGuard
{
public:
    explicit ResumeGuard(const QObject* object) : m_object(object) {}
    virtual ~ResumeGuard() = default;
    ResumeGuard(const ResumeGuard&) = delete;
    ResumeGuard& operator=(const ResumeGuard&) = delete;

    virtual bool gone() const { return m_object.isNull(); }

protected:
    const QObject* object() const { return m_object.data(); }

private:
    QPointer<const QObject> m_object;
};

} // namespace velto
