#pragma once

// The cold-start harness's children: each reports on standard output the moment its first screen
// has been painted the first time, then ends at once (the measure is the way there, not the way
// out).

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace velto::bench {

inline constexpr char PaintedLine[] = "painted\n";

// Watches every paint of the application for the first one that `isFirstScreen` accepts.
class FirstPaintWatch : public QObject
{
public:
    explicit FirstPaintWatch(std::function<bool(const QWidget*)> isFirstScreen)
        : QObject(QCoreApplication::instance()), m_isFirstScreen(std::move(isFirstScreen))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            m_isFirstScreen(static_cast<const QWidget*>(watched))) {
            // The frame is painted once this paint (the screen and what lies on it) has run and
            // gone to the window: the call posted now runs right after.
            m_seen = true;
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::fputs(PaintedLine, stdout);
                    std::fflush(stdout);
                    ::_exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(const QWidget*)> m_isFirstScreen;
    bool m_seen = false;
};

} // namespace velto::bench
