#pragma once

#include "platform/AppLifecycle.h"
#include "platform/Biometrics.h"
#include "platform/DesktopWindow.h"

#include <QStringList>

namespace velto::test {

// A biometric service whose answers the test sets; a check can be held open until released.
class FakeBiometrics : public Biometrics
{
public:
    enum class Answer
    {
        Pass,
        Fail,
        Error
    };

    QCoro::Task<bool> isDeviceSupported() override { co_return supported; }
    QCoro::Task<bool> canCheckBiometrics() override { co_return canCheck; }
    QCoro::Task<QList<BiometricKind>> availableBiometrics() override { co_return kinds; }
    QCoro::Task<Result<bool>> authenticate(const QString& reason, BiometricCheckOptions options) override;

    bool supported = true;
    bool canCheck = true;
    QList<BiometricKind> kinds{BiometricKind::Fingerprint};
    Answer answer = Answer::Pass;
    QStringList reasons;
    QList<BiometricCheckOptions> options;
    // While set, a check waits (the test clears it to let the check answer).
    bool hold = false;
};

class FakeLifecycle : public AppLifecycle
{
    Q_OBJECT
public:
    void emitState(LifecycleState state) { Q_EMIT stateChanged(state); }
};

// Records what the window set-up asks of the window service.
class FakeDesktopWindow : public DesktopWindow
{
public:
    QCoro::Task<Status> initialize() override { co_return Status{}; }
    QCoro::Task<void> waitUntilReadyToShow() override
    {
        calls << QStringLiteral("ready");
        co_return;
    }
    bool isFullScreen() const override { return fullScreen; }
    void leaveFullScreen() override { fullScreen = false, calls << QStringLiteral("leaveFullScreen"); }
    bool isMaximized() const override { return maximized; }
    void unmaximize() override { maximized = false, calls << QStringLiteral("unmaximize"); }
    bool isMinimized() const override { return minimized; }
    void restore() override { minimized = false, calls << QStringLiteral("restore"); }
    QList<DesktopDisplay> displays() const override { return screens; }
    std::optional<DesktopDisplay> primaryDisplay() const override { return primary; }
    QPoint cursorPosition() const override { return cursor; }
    QSize size() const override { return windowSize; }
    void setPosition(const QPoint& p) override { position = p, calls << QStringLiteral("position"); }
    void setMinimumSize(const QSize& s) override { minimum = s, calls << QStringLiteral("minimum"); }
    void setMaximumSize(const QSize& s) override { maximum = s, calls << QStringLiteral("maximum"); }
    void setBackgroundColor(const QColor& c) override
    {
        background = c, calls << QStringLiteral("background");
    }
    void setTitle(const QString& t) override { title = t, calls << QStringLiteral("title"); }
    void show() override { calls << QStringLiteral("show"); }
    void focus() override { calls << QStringLiteral("focus"); }

    bool fullScreen = false, maximized = false, minimized = false;
    QList<DesktopDisplay> screens;
    std::optional<DesktopDisplay> primary;
    QPoint cursor;
    QSize windowSize{1700, 1050};
    QPoint position{-1, -1};
    QSize minimum, maximum;
    QColor background;
    QString title;
    QStringList calls;
};

} // namespace velto::test

#include "FakeBackend.h"
#include "common/AppContext.h"
#include "support/FakePlatform.h"

namespace velto::test {

// A context of fakes around the small fake backend.
struct AppFixture
{
    FakePreferenceStore prefs;
    FakeClock clock;
    FakeBackend backend;
    FakeAppInfo appInfo;
    FakeExternalLinks links;
    FakeBiometrics biometrics;
    AppContext context;

    AppFixture()
    {
        context.backend = &backend;
        context.prefs = &prefs;
        context.clock = &clock;
        context.appInfo = &appInfo;
        context.links = &links;
        context.biometrics = &biometrics;
    }
};

} // namespace velto::test

#include <QEventLoop>

namespace velto::test {

// Waits on the event loop for a task whose value need not be default-constructible.
template <typename T> T run(QCoro::Task<T> task)
{
    std::optional<T> out;
    QEventLoop loop;
    bool done = false;
    auto waiter = [&]() -> QCoro::Task<void> {
        out.emplace(co_await std::move(task));
        done = true;
        loop.quit();
    }();
    if (!done)
        loop.exec();
    return std::move(*out);
}

} // namespace velto::test

#include "common/core/Diagnostics.h"

namespace velto::test {

// Keeps the diagnostic lines written while it lives.
struct DiagCapture
{
    QStringList lines;
    DiagCapture()
    {
        diag::setSink([this](const QString&, const QString& line) { lines.append(line); });
    }
    ~DiagCapture() { diag::setSink({}); }
    DiagCapture(const DiagCapture&) = delete;
    DiagCapture& operator=(const DiagCapture&) = delete;
    QString text() const { return lines.join(QLatin1Char('\n')); }
};

} // namespace velto::test
