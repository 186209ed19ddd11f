// The store's file opening ahead on a thread of its own must leave the thread that runs the
// application Qt's main thread, whichever of the two makes a Qt object first. Here the opening
// is let go first: its file is on disk before the application object is made. Were the opening's
// thread taken for the main one, the application's event filters (the input direction, the
// navigator's back button) would see no event at all, and the window's first paint would go
// unnoticed. A test of its own process, with no application object before the opening.

#include "app/startup/LocalBackendFactory.h"
#include "core/BuildSettings.h"
#include "support/FakePlatform.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

QString g_threadWarning;

void keepThreadWarning(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("main() thread")))
        g_threadWarning = message;
}

// Counts the paint events the application's filters see.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

int fail(const char* what)
{
    std::fprintf(stderr, "FAIL: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    char folder[] = "/tmp/velto-open-ahead-XXXXXX";
    if (!::mkdtemp(folder))
        return fail("no temporary folder");
    const std::string file = std::string(folder) + "/velto.db";

    velto::BuildSettings settings;
    settings.dataFile = QString::fromStdString(file);
    velto::app::LocalBackendFactory::openAhead(settings);

    // The opening has made its file object once its file is on disk.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!std::filesystem::exists(file))
        return fail("the store's file was never opened");

    qInstallMessageHandler(keepThreadWarning);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);

    PaintCounter counter;
    app.installEventFilter(&counter);
    QWidget window;
    window.resize(200, 100);
    window.show();
    const bool painted = QTest::qWaitFor([&counter] { return counter.paints > 0; }, 10'000);

    // The opened store is taken, as the start takes it, before the process ends.
    bool opened = false;
    {
        velto::test::FakePreferenceStore prefs;
        velto::test::FakeClock clock;
        velto::app::LocalBackendFactory factory(prefs, clock, nullptr);
        opened = bool(factory.configBackend(settings));
    }

    std::filesystem::remove_all(folder);
    if (!opened)
        return fail("the store opened ahead could not be taken");
    if (!g_threadWarning.isEmpty())
        return fail(qPrintable(g_threadWarning));
    if (!painted)
        return fail("the application's event filter saw no paint of a shown window");
    std::puts("PASS: the application runs on Qt's main thread with the store opened ahead");
    return 0;
}
