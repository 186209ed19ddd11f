#pragma once

#include "core/Result.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QWindow;

namespace velto {

// One display as the window service sees it: its whole area and the part left free by task
// bars and docks.
struct DesktopDisplay
{
    QRect geometry;
    QRect workArea;
    bool operator==(const DesktopDisplay&) const = default;
};

// The application's one top-level window as the desktop shows it.
class DesktopWindow
{
public:
    virtual ~DesktopWindow() = default;

    // Prepares the service; awaited once before anything else is asked.
    virtual QCoro::Task<Status> initialize() = 0;
    // Completes once the window can be shown.
    virtual QCoro::Task<void> waitUntilReadyToShow() = 0;

    virtual bool isFullScreen() const = 0;
    virtual void leaveFullScreen() = 0;
    virtual bool isMaximized() const = 0;
    virtual void unmaximize() = 0;
    virtual bool isMinimized() const = 0;
    virtual void restore() = 0;

    virtual QList<DesktopDisplay> displays() const = 0;
    virtual std::optional<DesktopDisplay> primaryDisplay() const = 0;
    virtual QPoint cursorPosition() const = 0;

    virtual QSize size() const = 0;
    // The frame the desktop draws around the window (title bar, borders); none when unknown.
    virtual QMargins frameMargins() const { return {}; }
    virtual void setPosition(const QPoint& topLeft) = 0;
    virtual void setMinimumSize(const QSize& size) = 0;
    virtual void setMaximumSize(const QSize& size) = 0;
    virtual void setBackgroundColor(const QColor& color) = 0;
    virtual void setTitle(const QString& title) = 0;
    // Shows the window active (restoring it first when minimised).
    virtual void show() = 0;
    virtual void focus() = 0;
};

// The window service over a QWindow. The window's contents are drawn by the layer above, so
// the background colour is handed to it through `applyBackground`.
class QtDesktopWindow : public DesktopWindow
{
public:
    explicit QtDesktopWindow(QWindow* window, std::function<void(const QColor&)> applyBackground = {});

    QCoro::Task<Status> initialize() override;
    QCoro::Task<void> waitUntilReadyToShow() override;

    bool isFullScreen() const override;
    void leaveFullScreen() override;
    bool isMaximized() const override;
    void unmaximize() override;
    bool isMinimized() const override;
    void restore() override;

    QList<DesktopDisplay> displays() const override;
    std::optional<DesktopDisplay> primaryDisplay() const override;
    QPoint cursorPosition() const override;

    QSize size() const override;
    QMargins frameMargins() const override;
    void setPosition(const QPoint& topLeft) override;
    void setMinimumSize(const QSize& size) override;
    void setMaximumSize(const QSize& size) override;
    void setBackgroundColor(const QColor& color) override;
    void setTitle(const QString& title) override;
    void show() override;
    void focus() override;

private:
    QPointer<QWindow> m_window;
    std::function<void(const QColor&)> m_applyBackground;
};

} // namespace velto
