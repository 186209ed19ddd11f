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
// millisecond, is the longest the event loop was kept from turning while it ran.
class LoopWatch
{
public:
    LoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    double longestStallMs() const { return std::max<qint64>(0, m_longest - 1000000) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace velto::bench
