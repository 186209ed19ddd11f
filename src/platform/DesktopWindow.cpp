/*
 * Carries out window requests on a QWindow that it does not own. The pointer is a QPointer, which
 * turns null when the window is destroyed; from then on queries give false or empty values and
 * changes do nothing. initialize creates the native window, and waitUntilReadyToShow waits for its
 * handle. Screens and the cursor come from the application, not from the window.
 */
#include "platform/DesktopWindow.h"

#include <QCoro/QCoroTimer>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace velto {

namespace {

DesktopDisplay desktopDisplayOf(const QScreen* screen)
{
    return DesktopDisplay{screen->geometry(), screen->availableGeometry()};
}

} // namespace

QtDesktopWindow::QtDesktopWindow(QWindow* window, std::function<void(const QColor&)> applyBackground)
    : m_window(window), m_applyBackground(std::move(applyBackground))
{}

QCoro::Task<Status> QtDesktopWindow::initialize()
{
    if (!m_window)
        co_return Status::failure(QStringLiteral("window"), QStringLiteral("no window to manage"));
    // The native window must exist before states, sizes and screens can be read.
    m_window->create();
    co_return Status{};
}

QCoro::Task<void> QtDesktopWindow::waitUntilReadyToShow()
{
    // A created native window is ready; until then give the event loop a turn.
    while (m_window && !m_window->handle()) {
        // The timer has to be running when it is awaited, because QCoro does not suspend on an
        // inactive one and the loop would spin. The loop also ends if the window is destroyed
        // during the wait.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
    }
}

bool QtDesktopWindow::isFullScreen() const
{
    return m_window && (m_window->windowStates() & Qt::WindowFullScreen);
}

void QtDesktopWindow::leaveFullScreen()
{
    // Clears this one flag and keeps the others, so a window that was also maximised stays
    // maximised.
    if (m_window)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowFullScreen);
}

bool QtDesktopWindow::isMaximized() const
{
    return m_window && (m_window->windowStates() & Qt::WindowMaximized);
}

void QtDesktopWindow::unmaximize()
{
    if (m_window)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMaximized);
}

bool QtDesktopWindow::isMinimized() const
{
    return m_window && (m_window->windowStates() & Qt::WindowMinimized);
}

void QtDesktopWindow::restore()
{
    if (m_window)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
}

QList<DesktopDisplay> QtDesktopWindow::displays() const
{
    QList<DesktopDisplay> out;
    for (const QScreen* screen : QGuiApplication::screens())
        out.append(desktopDisplayOf(screen));
    return out;
}

std::optional<DesktopDisplay> QtDesktopWindow::primaryDisplay() const
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return desktopDisplayOf(screen);
    return std::nullopt;
}

QPoint QtDesktopWindow::cursorPosition() const
{
    return QCursor::pos();
}

QSize QtDesktopWindow::size() const
{
    // QSize() is -1 by -1, hence invalid, which tells a window that is gone from a real size.
    return m_window ? m_window->size() : QSize();
}

QMargins QtDesktopWindow::frameMargins() const
{
    return m_window ? m_window->frameMargins() : QMargins();
}

void QtDesktopWindow::setPosition(const QPoint& topLeft)
{
    if (m_window)
        m_window->setPosition(topLeft);
}

void QtDesktopWindow::setMinimumSize(const QSize& size)
{
    if (!m_window)
        return;
    // expandedTo takes the larger value per side: a window of 800x900 under a minimum of 1000x700
    // becomes 1000x900.
    m_window->setMinimumSize(size);
    // The limit alone does not grow a window that is already smaller.
    if (m_window->width() < size.width() || m_window->height() < size.height())
        m_window->resize(m_window->size().expandedTo(size));
}

void QtDesktopWindow::setMaximumSize(const QSize& size)
{
    if (!m_window)
        return;
    m_window->setMaximumSize(size);
    // The same in reverse, with the smaller value per side: 1600x700 under a maximum of 1200x800
    // becomes 1200x700.
    if (m_window->width() > size.width() || m_window->height() > size.height())
        m_window->resize(m_window->size().boundedTo(size));
}

void QtDesktopWindow::setBackgroundColor(const QColor& color)
{
    // The callback is optional, and calling an empty std::function would throw.
    if (m_applyBackground)
        m_applyBackground(color);
}

void QtDesktopWindow::setTitle(const QString& title)
{
    if (m_window)
        m_window->setTitle(title);
}

void QtDesktopWindow::show()
{
    if (!m_window)
        return;
    if (isMinimized())
        restore();
    // Shown first, since a hidden window can be neither raised nor activated.
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void QtDesktopWindow::focus()
{
    if (m_window)
        m_window->requestActivate();
}

} // namespace velto
