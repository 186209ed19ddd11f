#pragma once

// The window a tab's screen stands in for the screen benchmarks: as wide and as high as a desktop
// window, right to left, with the overlay host the screens' sheets and dialogs need, shown
// offscreen. And a watch of the event loop that tells the longest time it was held.

#include "ui/Overlays.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <time.h>

namespace velto::bench {

struct Window
{
    QWidget top;
    QVBoxLayout* layout = new QVBoxLayout(&top);

    Window()
    {
        top.setLayoutDirection(Qt::RightToLeft);
        layout->setContentsMargins(0, 0, 0, 0);
        new ui::OverlayHost(&top);
        top.resize(1600, 1000);
        top.show();
        QCoreApplication::processEvents();
    }
    void show(QWidget* screen)
    {
        layout->addWidget(screen);
        screen->show();
    }
    // Turns the event loop until `done()` holds.
    template <typename Done> static void until(Done done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void close(QWidget* screen)
    {
        delete screen;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// A timer meant to fire every millisecond: the longest gap between two of its ticks, less that
// millisecond, is the longest the event loop was kept from turning while it ran. On a machine
// shared with other work a gap also holds the time the thread waited for a processor, so the
// processor time the thread used within its longest gap is kept beside it.
class LoopWatch
{
public:
    LoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadNs();
            m_longest = std::max(m_longest, now - m_last);
            m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
            m_last = now;
            m_lastCpu = cpu;
        });
        m_clock.start();
        m_lastCpu = threadNs();
        m_timer.start();
    }
    double longestStallMs() const { return double(std::max<qint64>(0, m_longest - 1000000)) / 1e6; }
    double longestStallCpuMs() const { return double(m_longestCpu) / 1e6; }

private:
    static qint64 threadNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestCpu = 0;
};

} // namespace velto::bench
