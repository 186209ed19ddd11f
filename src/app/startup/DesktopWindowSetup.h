#pragma once

#include "platform/DesktopWindow.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPoint>
#include <QSize>
#include <QString>

namespace velto::app {

// The window's fixed parameters; no other window option is set and no initial size is given.
struct DesktopWindowParameters
{
    static QString title() { return QStringLiteral("تطبيق فيلتو"); }
    static constexpr QSize minimumSize{1600, 1000};
    static constexpr QSize maximumSize{1920, 1080};
    static QColor background() { return Qt::white; }
};

// The top-left corner that centres a window of `size` in the work area of the display under the
// pointer, or of the primary display when none holds the pointer. nullopt when there is no display.
std::optional<QPoint> centredPosition(const QList<DesktopDisplay>& displays,
                                      const std::optional<DesktopDisplay>& primary, const QPoint& pointer,
                                      const QSize& size);

// Leaves full screen, maximised and minimised states, centres the window, applies the limits,
// background and title, then shows and focuses it. Started without waiting; whatever goes wrong
// here only affects placement or looks.
QCoro::Task<void> configureDesktopWindow(DesktopWindow& window);

} // namespace velto::app
