#pragma once

#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Page.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace velto::test {

// Types `text` into `target` one character at a time, as a keyboard does, after giving it the focus.
// Arabic included: QTest::keyClicks takes Latin-1 only.
inline void typeText(QWidget* target, const QString& text)
{
    target->setFocus();
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Counts the paint events of every widget of the application while it lives: a screen at rest
// paints nothing.
struct PaintCounter : QObject
{
    int paints = 0;
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Whether no animation under `top` runs.
inline bool nothingMoves(const QWidget* top)
{
    const auto animations = top->findChildren<QAbstractAnimation*>();
    return std::none_of(animations.cbegin(), animations.cend(), [](const QAbstractAnimation* a) {
        return a->state() == QAbstractAnimation::Running;
    });
}

struct TestWindowOptions
{
    QSize size{1600, 1000};
    // The application's frame runs right to left; nothing: the window follows the application's
    // direction (the toolkit's own tests set that).
    std::optional<Qt::LayoutDirection> direction = Qt::RightToLeft;
    // A first page under everything the test pushes, for screens that open from a page.
    bool homePage = false;
};

// The toolkit's own tests: a smaller window in the application's direction, with a first page.
inline TestWindowOptions toolkitWindowOptions()
{
    return {.size = {800, 600}, .direction = std::nullopt, .homePage = true};
}

// The main window's arrangement: the navigator (empty, or with a first page) and the overlay
// host over it, shown.
struct TestWindow
{
    QWidget top;
    ui::Navigator* navigator;
    ui::OverlayHost* host;
    ui::Page* home = nullptr;

    explicit TestWindow(TestWindowOptions options = {})
    {
        if (options.direction)
            top.setLayoutDirection(*options.direction);
        auto* layout = new QVBoxLayout(&top);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new ui::Navigator(&top);
        layout->addWidget(navigator);
        if (options.homePage) {
            home = new ui::Page;
            home->setObjectName(QStringLiteral("home"));
            navigator->push(home);
        }
        host = new ui::OverlayHost(&top);
        top.resize(options.size);
        top.show();
        QVERIFY2(QTest::qWaitForWindowExposed(&top), "window not shown");
    }
    explicit TestWindow(QSize size) : TestWindow(TestWindowOptions{.size = size}) {}
};

// The widest window that still gets the narrow layout (the shell's bottom bar).
inline constexpr int narrowShotWidth = 900;

// Saves pictures of `widget` when a developer asks for them (VELTO_SHOTS=folder): as it stands
// (`name`.png) and, when its window is wider, with the window at 900 pixels (`name`-900.png).
// The window then takes its size back, so the test goes on where it was.
inline void shoot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELTO_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QString stem = dir + QLatin1Char('/') + name;
    widget->grab().save(stem + QStringLiteral(".png"));
    QWidget* window = widget->window();
    const QSize size = window->size();
    if (size.width() <= narrowShotWidth)
        return;
    window->resize(narrowShotWidth, size.height());
    QTest::qWait(150); // layouts, overlays and a shell changing its frame follow the new size
    widget->grab().save(stem + QLatin1Char('-') + QString::number(narrowShotWidth) + QStringLiteral(".png"));
    window->resize(size);
    QTest::qWait(150);
}

} // namespace velto::test
