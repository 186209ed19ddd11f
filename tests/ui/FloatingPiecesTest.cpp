// The kit's pieces that stand over a view: the picture that grows a laid-out view into place, the
// pull that reloads a scrolling view, and the floating button over a list's end.
#include "ui/FloatingButton.h"
#include "ui/GrowInPicture.h"
#include "ui/PullToRefresh.h"
#include "ui/VirtualColumn.h"

#include <QCoro/QCoroTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <chrono>

using namespace velto::ui;
using namespace std::chrono_literals;

namespace {

QWidget* filled(const QColor& colour, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colour);
    w->setPalette(palette);
    return w;
}

void turnWheel(QWidget* viewport, int delta)
{
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}

// A list row 60 pixels high.
class Row : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {100, 60}; }
};

enum class Pull
{
    WheelTwoNotches,
    WheelOneNotch,
    DragDown,
    ShortDrag,
    F5,
};

struct PullCase
{
    bool scrolled; // the view scrolled down before the pull
    Pull pull;
    int reloads;
};

// A tall view in a window, its reload held for 300 ms.
struct PulledView
{
    QWidget window;
    QScrollArea* area = new QScrollArea(&window);
    PullToRefresh* pull;
    int reloads = 0;

    PulledView()
    {
        window.resize(300, 300);
        area->setGeometry(window.rect());
        area->setWidgetResizable(true);
        auto* inner = new QWidget;
        inner->setMinimumHeight(1200);
        area->setWidget(inner);
        pull = new PullToRefresh(area, [this]() -> QCoro::Task<> {
            ++reloads;
            co_await QCoro::sleepFor(300ms);
        });
        window.show();
        window.activateWindow();
    }

    void run(Pull kind)
    {
        QWidget* viewport = area->viewport();
        switch (kind) {
        case Pull::WheelTwoNotches:
            turnWheel(viewport, 120);
            turnWheel(viewport, 120);
            break;
        case Pull::WheelOneNotch:
            turnWheel(viewport, 120);
            break;
        case Pull::DragDown:
        case Pull::ShortDrag: {
            const int to = kind == Pull::DragDown ? 140 : 60;
            QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(150, 20));
            QTest::mouseMove(viewport, QPoint(150, to));
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(150, to));
            break;
        }
        case Pull::F5:
            QTest::keyClick(&window, Qt::Key_F5);
            break;
        }
    }
};

} // namespace

Q_DECLARE_METATYPE(PullCase)

class FloatingPiecesTest : public QObject
{
    Q_OBJECT
private slots:
    // The view's picture grows over what lies behind the view: at first only that backdrop shows,
    // the fade waits its share of the run, the picture is drawn smaller about the centre, presses
    // reach the view all along, and at the end the view itself shows.
    void growInPictureGrowsOverTheBackdrop()
    {
        QWidget window;
        window.resize(200, 100);
        QWidget* holder = filled(Qt::green, &window);
        holder->setGeometry(window.rect());
        auto* area = new QWidget(holder);
        area->setGeometry(20, 10, 160, 80);
        QWidget* face = filled(Qt::red, area);
        face->setGeometry(area->rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        GrowInLook look;
        look.durationMs = 1000;
        look.fromScale = 0.5;
        look.scaleCurve = QEasingCurve(QEasingCurve::Linear);
        look.fadeCurve = QEasingCurve(QEasingCurve::Linear);
        look.fadeFrom = 0.3;
        growInPicture(area, look);
        QVariantAnimation* clock = growInPictureClock(area);
        QVERIFY(clock);
        clock->pause();
        const QPoint centre(100, 50);
        const QPoint edge(24, 50); // inside the view, outside the picture while it is small
        clock->setCurrentTime(0);
        QCOMPARE(window.grab().toImage().pixelColor(centre), QColor(Qt::green));
        clock->setCurrentTime(250);
        QCOMPARE(window.grab().toImage().pixelColor(centre), QColor(Qt::green));
        clock->setCurrentTime(650); // halfway through the fade, at 0.825 of the size
        const QImage half = window.grab().toImage();
        QVERIFY2(half.pixelColor(centre).red() > 60 && half.pixelColor(centre).green() > 60,
                 qPrintable(half.pixelColor(centre).name()));
        QCOMPARE(half.pixelColor(edge), QColor(Qt::green));
        QCOMPARE(window.childAt(centre), face);
        clock->resume();
        QTRY_VERIFY(!growInPictureClock(area));
        QCOMPARE(window.grab().toImage().pixelColor(centre), QColor(Qt::red));
        QCOMPARE(window.grab().toImage().pixelColor(edge), QColor(Qt::red));

        // A view resized under the picture shows at once; one off screen grows when it is shown.
        growInPicture(area, look);
        QVERIFY(growInPictureClock(area));
        area->resize(150, 80);
        QVERIFY(!growInPictureClock(area));
        area->hide();
        growInPicture(area, look);
        QVERIFY(!growInPictureClock(area));
        area->show();
        QVERIFY(growInPictureClock(area));
        QCOMPARE(window.grab().toImage().pixelColor(centre), QColor(Qt::green));
    }

    void pullReloadsOnceFromTheTop_data()
    {
        QTest::addColumn<PullCase>("c");
        QTest::newRow("two wheel notches at the top") << PullCase{false, Pull::WheelTwoNotches, 1};
        QTest::newRow("one wheel notch at the top") << PullCase{false, Pull::WheelOneNotch, 0};
        QTest::newRow("two wheel notches further down") << PullCase{true, Pull::WheelTwoNotches, 0};
        QTest::newRow("a drag down at the top") << PullCase{false, Pull::DragDown, 1};
        QTest::newRow("a short drag at the top") << PullCase{false, Pull::ShortDrag, 0};
        QTest::newRow("a drag down further down") << PullCase{true, Pull::DragDown, 0};
        QTest::newRow("F5 further down") << PullCase{true, Pull::F5, 1};
    }

    // A pull at the top runs the reload once with the ring turning, a second pull while it runs
    // starts nothing; further down the wheel scrolls the view instead.
    void pullReloadsOnceFromTheTop()
    {
        QFETCH(PullCase, c);
        PulledView v;
        QVERIFY(QTest::qWaitForWindowActive(&v.window));
        QScrollBar* bar = v.area->verticalScrollBar();
        if (c.scrolled)
            bar->setValue(400);
        const int before = bar->value();
        v.run(c.pull);
        QCOMPARE(v.reloads, c.reloads);
        QCOMPARE(v.pull->isRefreshing(), c.reloads > 0);
        QCOMPARE(v.pull->ring()->isVisible(), c.reloads > 0);
        if (c.scrolled && c.pull == Pull::WheelTwoNotches)
            QVERIFY(bar->value() < before);
        if (c.reloads == 0)
            return;
        v.run(c.pull);
        QCOMPARE(v.reloads, 1);
        QTRY_VERIFY(!v.pull->isRefreshing());
        QVERIFY(!v.pull->ring()->isVisible());
    }

    // The button floats over the list's bottom corner at the end of the reading direction and
    // follows it; scrolled to its end, the list's last row stands clear of it.
    void floatingButtonStaysClearOfTheLastRow()
    {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(400, 300);
        auto* list = new VirtualColumn(&window);
        list->setGeometry(window.rect());
        list->setMargins(16);
        list->setSpacing(8);
        list->setEndRoom(FloatingButton::clearance());
        list->setFactory([](QWidget* parent) { return new Row(parent); });
        list->setBinder([](QWidget*, int) {});
        list->setRowCount(20);
        auto* button = new FloatingButton(QStringLiteral("add"), Qt::darkCyan, list);
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(button->geometry(), QRect(16, 300 - 16 - 56, 56, 56));

        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QWidget* last = list->widgetFor(19);
        QVERIFY(last);
        const QRect lastRow(last->mapTo(&window, QPoint()), last->size());
        QVERIFY(!lastRow.intersects(button->geometry()));
        QCOMPARE(lastRow.bottom() + 1, 300 - 16 - FloatingButton::clearance());

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        window.resize(600, 400);
        list->setGeometry(window.rect());
        QCOMPARE(button->geometry(), QRect(16, 400 - 16 - 56, 56, 56));
        window.setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(button->geometry(), QRect(600 - 16 - 56, 400 - 16 - 56, 56, 56));
        list->hide();
        QVERIFY(!button->isVisible());
        list->show();
        QVERIFY(button->isVisible());
    }
};

QTEST_MAIN(FloatingPiecesTest)
#include "FloatingPiecesTest.moc"
