#pragma once

// The cold-start harness's children: each reports on standard output the moment its first screen
// gets its first paint, then ends at once (the measure is the way there, not the way out).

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
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            m_isFirstScreen(static_cast<const QWidget*>(watched))) {
            std::fputs(PaintedLine, stdout);
            std::fflush(stdout);
            ::_exit(0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(const QWidget*)> m_isFirstScreen;
};

} // namespace velto::bench
