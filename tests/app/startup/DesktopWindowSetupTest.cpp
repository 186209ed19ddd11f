#include "app/startup/DesktopWindowSetup.h"

#include "support/FakeContext.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace velto;
using namespace velto::app;

Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {

// Two displays side by side; each work area leaves a 40-pixel task bar at the bottom.
const DesktopDisplay left{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};
const DesktopDisplay right{QRect(1920, 0, 2560, 1440), QRect(1920, 0, 2560, 1400)};

} // namespace

class DesktopWindowSetupTest : public QObject
{
    Q_OBJECT
private slots:
    void centresOnTheDisplayUnderThePointer_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<bool>("primaryIsRight");
        QTest::addColumn<QPoint>("expected");
        // A 1600 by 1000 window.
        QTest::newRow("pointer on the left display") << QPoint(100, 100) << true << QPoint(160, 20);
        QTest::newRow("pointer on the right display") << QPoint(2000, 50) << false << QPoint(2400, 200);
        QTest::newRow("pointer on no display: the primary")
            << QPoint(-500, -500) << true << QPoint(2400, 200);
    }

    void centresOnTheDisplayUnderThePointer()
    {
        QFETCH(QPoint, pointer);
        QFETCH(bool, primaryIsRight);
        QFETCH(QPoint, expected);
        const auto at =
            centredPosition({left, right}, primaryIsRight ? right : left, pointer, QSize(1600, 1000));
        QVERIFY(at.has_value());
        QCOMPARE(*at, expected);
    }

    void noDisplayGivesNoPosition()
    {
        QVERIFY(!centredPosition({}, std::nullopt, QPoint(), QSize(1600, 1000)).has_value());
    }

    // A window the platform remembered maximised (and minimised) is brought back to a normal
    // state before it is placed and shown, and the limits, colour and title come before showing.
    void leavesSpecialStatesThenPlacesAndShows()
    {
        test::FakeDesktopWindow window;
        window.maximized = true;
        window.minimized = true;
        window.screens = {left};
        window.primary = left;
        window.cursor = QPoint(10, 10);
        window.windowSize = QSize(800, 600); // grows to the minimum: centred at that size
        QCoro::waitFor(configureDesktopWindow(window));

        QCOMPARE(window.calls, (QStringList{"ready", "unmaximize", "restore", "position", "minimum",
                                            "maximum", "background", "title", "show", "focus"}));
        QCOMPARE(window.position, QPoint(160, 20));
        QCOMPARE(window.minimum, QSize(1600, 1000));
        // The display's work area holds no more than 1920 by 1040.
        QCOMPARE(window.maximum, QSize(1920, 1040));
        QCOMPARE(window.background, QColor(Qt::white));
        QCOMPARE(window.title, QStringLiteral("تطبيق فيلتو"));
    }

    // The fixed limits, but never more than the display the window opens on holds with the
    // window's frame around it: a 1366 by 768 laptop shows the whole window.
    void limitsFitTheDisplaysWorkArea_data()
    {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        QTest::newRow("full HD, no frame known")
            << QRect(0, 0, 1920, 1040) << QMargins() << QSize(1600, 1000) << QSize(1920, 1040);
        QTest::newRow("full HD with a title bar")
            << QRect(0, 0, 1920, 1040) << QMargins(1, 30, 1, 1) << QSize(1600, 1000) << QSize(1918, 1009);
        QTest::newRow("1366 by 768 laptop, task bar and title bar")
            << QRect(0, 0, 1366, 728) << QMargins(0, 30, 0, 0) << QSize(1366, 698) << QSize(1366, 698);
        QTest::newRow("large display")
            << QRect(0, 0, 2560, 1400) << QMargins() << QSize(1600, 1000) << QSize(1920, 1080);
    }

    void limitsFitTheDisplaysWorkArea()
    {
        QFETCH(QRect, workArea);
        QFETCH(QMargins, frame);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        QCOMPARE(fittedMinimumSize(workArea, frame), minimum);
        QCOMPARE(fittedMaximumSize(workArea, frame), maximum);

        test::FakeDesktopWindow window;
        const DesktopDisplay display{workArea.adjusted(0, 0, 0, 40), workArea};
        window.screens = {display};
        window.primary = display;
        window.frame = frame;
        window.windowSize = QSize(1700, 1050);
        QCoro::waitFor(configureDesktopWindow(window));
        QCOMPARE(window.minimum, minimum);
        QCOMPARE(window.maximum, maximum);
        // The frame stands inside the work area.
        const QSize shown = window.windowSize.expandedTo(minimum).boundedTo(maximum);
        const QRect framed(window.position, shown.grownBy(frame));
        QVERIFY2(workArea.contains(framed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(framed.x())
                                                           .arg(framed.y())
                                                           .arg(framed.width())
                                                           .arg(framed.height())));
    }

    void leavesFullScreen()
    {
        test::FakeDesktopWindow window;
        window.fullScreen = true;
        window.screens = {left};
        window.primary = left;
        QCoro::waitFor(configureDesktopWindow(window));
        QCOMPARE(window.calls.value(1), QStringLiteral("leaveFullScreen"));
        QVERIFY(!window.fullScreen);
    }
};

QTEST_GUILESS_MAIN(DesktopWindowSetupTest)
#include "DesktopWindowSetupTest.moc"
