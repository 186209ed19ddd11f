// What a screen costs the machine once it shows: the processor time of the whole process (the
// interface thread and every pool thread) over the first seconds after the screen is shown, and
// then per second while it stands idle. Each screen is shown in a desktop-sized window as the
// program shows it, over a merchant's store with a day of work, and shown a second time (a tap on
// its tab) after it was hidden.
//
// Usage: bench_screen_idle [first-seconds (20)] [idle-seconds (10)] [screen name]
#include "BenchWindow.h"
#include "debtbooks/DebtBooksHomeShell.h"
#include "home/HomeDashboard.h"
#include "portal/CustomerPortalHomeScreen.h"
#include "support/MerchantStore.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <time.h>

using namespace velto;

namespace {

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Turns the event loop for `seconds` and answers the processor time the process spent meanwhile.
double spend(double seconds)
{
    const double before = processSeconds();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return processSeconds() - before;
}

struct Case
{
    const char* name;
    std::function<QWidget*(AppContext&)> make;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ui::Theme::apply(app);
    const double first = argc > 1 ? QByteArray(argv[1]).toDouble() : 20;
    const double idle = argc > 2 ? QByteArray(argv[2]).toDouble() : 10;

    const QList<Case> cases{
        {"home", [](AppContext& c) -> QWidget* { return new home::HomeDashboard(c); }},
        {"debt books", [](AppContext& c) -> QWidget* { return new debtbooks::DebtBooksHomeShell(c); }},
        {"portal home", [](AppContext& c) -> QWidget* { return new portal::CustomerPortalHomeScreen(c); }},
    };
    std::printf("%-12s %14s %14s %14s\n", "screen", "first (cpu s)", "again (cpu s)", "idle (% core)");
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    for (const Case& c : cases) {
        if (!only.isEmpty() && only != QLatin1String(c.name))
            continue;
        test::MerchantStore store;
        bench::Window window;
        spend(0.5); // the window's own first paint
        QWidget* screen = c.make(store.fx.context);
        window.show(screen);
        const double shown = spend(first);
        screen->hide();
        spend(0.5);
        screen->show();
        const double again = spend(first);
        const double resting = spend(idle) / idle * 100;
        std::printf("%-12s %14.2f %14.2f %14.2f\n", c.name, shown, again, resting);
        std::fflush(stdout);
        window.close(screen);
    }
    return 0;
}
