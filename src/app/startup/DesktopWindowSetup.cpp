#include "app/startup/DesktopWindowSetup.h"

namespace velto::app {

std::optional<QPoint> centredPosition(const QList<DesktopDisplay>& displays,
                                      const std::optional<DesktopDisplay>& primary, const QPoint& pointer,
                                      const QSize& size)
{
    std::optional<DesktopDisplay> target;
    for (const DesktopDisplay& d : displays) {
        if (d.geometry.contains(pointer)) {
            target = d;
            break;
        }
    }
    if (!target)
        target = primary;
    if (!target)
        return std::nullopt;
    const QRect area = target->workArea;
    return QPoint(area.x() + (area.width() - size.width()) / 2,
                  area.y() + (area.height() - size.height()) / 2);
}

QCoro::Task<void> configureDesktopWindow(DesktopWindow& window)
{
    co_await window.waitUntilReadyToShow();

    if (window.isFullScreen())
        window.leaveFullScreen();
    if (window.isMaximized())
        window.unmaximize();
    if (window.isMinimized())
        window.restore();

    // Centred at the size the limits below will give it, so that a window the platform opened
    // smaller or larger still ends up in the middle.
    const QSize finalSize = window.size()
                                .expandedTo(DesktopWindowParameters::minimumSize)
                                .boundedTo(DesktopWindowParameters::maximumSize);
    if (auto at =
            centredPosition(window.displays(), window.primaryDisplay(), window.cursorPosition(), finalSize))
        window.setPosition(*at);

    window.setMinimumSize(DesktopWindowParameters::minimumSize);
    window.setMaximumSize(DesktopWindowParameters::maximumSize);
    window.setBackgroundColor(DesktopWindowParameters::background());
    window.setTitle(DesktopWindowParameters::title());

    window.show();
    window.focus();
}

} // namespace velto::app
