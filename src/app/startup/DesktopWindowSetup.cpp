/*
 * Sizes and places the application's window for the display it opens on, then shows it. The
 * display under the pointer, or else the primary one, supplies a work area; the window frame is
 * taken off it, and the fixed size limits are cut down to what remains. The coroutine at the end
 * waits for the window, works out the size those limits will produce, and centres that size plus
 * the frame before applying anything else.
 */
#include "app/startup/DesktopWindowSetup.h"

namespace velto::app {

std::optional<DesktopDisplay> displayUnder(const QList<DesktopDisplay>& displays,
                                           const std::optional<DesktopDisplay>& primary,
                                           const QPoint& pointer)
{
    // The full geometry is tested, not the work area, so a pointer resting on a taskbar still
    // selects its display. Where displays overlap, the first in the list wins.
    for (const DesktopDisplay& d : displays) {
        if (d.geometry.contains(pointer))
            return d;
    }
    return primary;
}

namespace {

QSize roomIn(const QRect& workArea, const QMargins& frame)
{
    // A frame larger than the work area would give a negative size; the floor of 1x1 keeps the
    // limits positive.
    return (workArea.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom()))
        .expandedTo(QSize(1, 1));
}

} // namespace

QSize fittedMinimumSize(const QRect& workArea, const QMargins& frame)
{
    return DesktopWindowParameters::minimumSize.boundedTo(roomIn(workArea, frame));
}

QSize fittedMaximumSize(const QRect& workArea, const QMargins& frame)
{
    // Both limits are cut by the same room, so the minimum can't exceed the maximum.
    return DesktopWindowParameters::maximumSize.boundedTo(roomIn(workArea, frame));
}

std::optional<QPoint> centredPosition(const QList<DesktopDisplay>& displays,
                                      const std::optional<DesktopDisplay>& primary, const QPoint& pointer,
                                      const QSize& size)
{
    const std::optional<DesktopDisplay> target = displayUnder(displays, primary, pointer);
    if (!target)
        return std::nullopt;
    const QRect area = target->workArea;
    // With a 1920x1040 area at (0, 0) and a size of 1616x1039, this gives (152, 0).
    return QPoint(area.x() + (area.width() - size.width()) / 2,
                  area.y() + (area.height() - size.height()) / 2);
}

QCoro::Task<void> configureDesktopWindow(DesktopWindow& window)
{
    // The coroutine may suspend here, so the window must outlive it.
    co_await window.waitUntilReadyToShow();

    if (window.isFullScreen())
        window.leaveFullScreen();
    if (window.isMaximized())
        window.unmaximize();
    if (window.isMinimized())
        window.restore();

    // The limits fit the display the window opens on; with no display known they stand as fixed.
    const std::optional<DesktopDisplay> display =
        displayUnder(window.displays(), window.primaryDisplay(), window.cursorPosition());
    const QMargins frame = window.frameMargins();
    const QSize minimum =
        display ? fittedMinimumSize(display->workArea, frame) : DesktopWindowParameters::minimumSize;
    const QSize maximum =
        display ? fittedMaximumSize(display->workArea, frame) : DesktopWindowParameters::maximumSize;

    // Centred at the size the limits below will give it, so that a window the platform opened
    // smaller or larger still ends up in the middle; the frame is centred with it.
    const QSize finalSize = window.size().expandedTo(minimum).boundedTo(maximum);
    const QSize framed = finalSize + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    if (auto at =
            centredPosition(window.displays(), window.primaryDisplay(), window.cursorPosition(), framed))
        window.setPosition(*at);

    window.setMinimumSize(minimum);
    window.setMaximumSize(maximum);
    window.setBackgroundColor(DesktopWindowParameters::background());
    window.setTitle(DesktopWindowParameters::title());

    window.show();
    window.focus();
}

} // namespace velto::app
