#pragma once

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace velto {

// Waits for `sender` to emit `signal` or for `timeout` to pass, whichever comes first: true when
// the signal came, false when the time ran out (a sender that is gone never signals).
//
// Use this, not QCoro's timed signal wait. That one hands the signal over through a call queued
// on the sender; a signal emitted just before the time-out is then delivered after the wait has
// already resumed, into the awaiter of a frame that is gone (seen as a crash in the receipt
// printer's scan). Here the signal only moves the deadline timer of this frame to "now", and that
// timer, with every connection made to it, ends with the wait.
template <typename Sender, typename Signal>
QCoro::Task<bool> signalWithin(Sender* sender, Signal signal, std::chrono::milliseconds timeout)
{
    if (!sender)
        co_return false;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool came = false;
    const auto heard = [&came, &deadline] {
        if (came)
            return;
        came = true;
        deadline.start(0);
    };
    QObject::connect(sender, signal, &deadline, heard);
    deadline.start(std::max(timeout, std::chrono::milliseconds(0)));
    co_await deadline;
    co_return came;
}

} // namespace velto
