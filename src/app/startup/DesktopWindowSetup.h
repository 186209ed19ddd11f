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

// The display under the pointer, or the primary display when none holds the pointer.
std::optional<DesktopDisplay> displayUnder(const QList<DesktopDisplay>& displays,
                                           const std::optional<DesktopDisplay>& primary,
                                           const QPoint& pointer);

// The window's limits on a display whose work area is `workArea`, the desktop's frame around the
// window being `frame`: the fixed limits, but never more than the work area holds, so that a
// small laptop screen shows the whole window (its titles, the account button, the side panel).
QSize fittedMinimumSize(const QRect& workArea, const QMargins& frame);
QSize fittedMaximumSize(const QRect& workArea, const QMargins& frame);

// The top-left corner that centres a window of `size` in the work area of the display under the
// pointer, or of the primary display when none holds the pointer. nullopt when there is no display.
std::optional<QPoint> centredPosition(const QList<DesktopDisplay>& displays,
                                      const std::optional<DesktopDisplay>& primary, const QPoint& pointer,
                                      const QSize& size);

// Leaves full screen, maximised and minimised states, centres the window, applies the limits
// (fitted to the display's work area),
// background and title, then shows and focuses it. Started without waiting; whatever goes wrong
// here only affects placement or looks.
QCoro::Task<void> configureDesktopWindow(DesktopWindow& window);

} // namespace velto::app
