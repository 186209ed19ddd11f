#include "ui/Animations.h"
#include "ui/BusyButton.h"
#include "ui/BusyIndicator.h"
#include "ui/ChoiceChipGroup.h"
#include "ui/CrossFade.h"
#include "ui/Navigator.h"
#include "ui/Page.h"
#include "ui/PlaceholderBlock.h"
#include "ui/PressScale.h"
#include "ui/RowEntrance.h"
#include "ui/ShimmerEffect.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <chrono>

using namespace velto::ui;
using namespace std::chrono_literals;

class PiecesTest : public QObject
{
    Q_OBJECT
private slots:
    void busyButtonRunsOneActionAtATime()
    {
        QWidget window;
        auto* button = new BusyButton(QStringLiteral("حفظ"), &window);
        window.show();
        int started = 0;
        bool release = false;
        button->setAction([&]() -> QCoro::Task<> {
            ++started;
            while (!release)
                co_await QCoro::sleepFor(5ms);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isBusy());
        QVERIFY(!button->isEnabled());
        QVERIFY(button->text().isEmpty()); // the spinner stands in for the label
        auto* spinner = button->findChild<BusyIndicator*>();
        QVERIFY(spinner && spinner->isVisible() && spinner->isSpinning());
        // Neither a second press nor a direct trigger starts it again.
        QTest::mouseClick(button, Qt::LeftButton);
        button->trigger();
        QCOMPARE(started, 1);

        release = true;
        QTRY_VERIFY(!button->isBusy());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("حفظ"));
        QVERIFY(!spinner->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(started, 2);
        release = true;
        QTRY_VERIFY(!button->isBusy());
    }

    void busyButtonDeletedByItsActionIsLeftAlone()
    {
        auto* window = new QWidget;
        QPointer<BusyButton> button = new BusyButton(QStringLiteral("حذف"), window);
        button->setAction([window]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(5ms);
            delete window; // the screen closes while the action runs
        });
        button->trigger();
        QTRY_VERIFY(button.isNull());
    }

    void choiceChipsSelectOneAndWrapFromTheRight()
    {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(240, 200);
        auto* group = new ChoiceChipGroup(&window);
        group->setGeometry(0, 0, 240, 200);
        QSignalSpy picked(group, &ChoiceChipGroup::selected);
        auto* daily = group->addChip(QStringLiteral("يومي"), QStringLiteral("daily"));
        auto* weekly = group->addChip(QStringLiteral("أسبوعي"), QStringLiteral("weekly"));
        auto* monthly = group->addChip(QStringLiteral("شهري"), QStringLiteral("monthly"));
        auto* last = group->addChip(QStringLiteral("جميع الأنواع الأخرى"), QStringLiteral("all"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(group->selectedValue().isNull());

        QTest::mouseClick(weekly, Qt::LeftButton);
        QCOMPARE(group->selectedValue().toString(), QStringLiteral("weekly"));
        QCOMPARE(picked.count(), 1);
        QTest::mouseClick(monthly, Qt::LeftButton);
        QVERIFY(!weekly->isChecked() && monthly->isChecked());
        group->setSelectedValue(QStringLiteral("daily"));
        QVERIFY(daily->isChecked());
        QCOMPARE(picked.count(), 2); // setting by code emits nothing
        group->setSelectedValue(QVariant());
        QVERIFY(group->selectedValue().isNull());

        // Right to left: the first chip at the right edge, the next to its left; a chip that does
        // not fit wraps to a second row.
        QCOMPARE(daily->geometry().right(), group->width() - 1);
        QVERIFY(weekly->geometry().right() < daily->geometry().left());
        QCOMPARE(weekly->y(), daily->y());
        QVERIFY(last->y() > daily->y());
        QCOMPARE(last->geometry().right(), group->width() - 1);
        QVERIFY(group->heightForWidth(240) > daily->height());
    }

    void staggeredSlideInRunsWithTheRouteOpening()
    {
        Navigator navigator;
        navigator.resize(400, 600);
        auto* page = new Page;
        auto* column = new QVBoxLayout(page);
        navigator.push(page);
        navigator.show();
        QList<QWidget*> cards;
        for (int i = 0; i < 3; ++i) {
            auto* card = new QWidget;
            card->setFixedHeight(80);
            column->addWidget(card);
            cards.append(card);
            staggeredSlideIn(card, i);
        }
        QCoreApplication::processEvents();
        const QRect place = cards[2]->geometry();
        auto* effect = qobject_cast<TransformEffect*>(cards[2]->graphicsEffect());
        QVERIFY(effect);
        QVERIFY(effect->offset().y() > 0);
        QVERIFY(effect->opacity() < 1);
        // Drawn moved, never moved: the layout keeps its place.
        QCOMPARE(cards[2]->geometry(), place);
        QTRY_VERIFY(!cards[0]->graphicsEffect() && !cards[2]->graphicsEffect());

        // Built after the opening animation ended: shown at once.
        auto* late = new QWidget;
        column->addWidget(late);
        staggeredSlideIn(late, 0);
        QVERIFY(!late->graphicsEffect());
    }

    // The fade belongs to the row: a widget the list hands to another row mid-way takes that
    // row's opacity, a widget moved below the fading rows is drawn plainly, and every effect is
    // gone once the rows are in.
    void rowEntranceFollowsTheRowNotTheWidget()
    {
        QWidget window;
        QList<QWidget*> rows{new QWidget(&window), new QWidget(&window), new QWidget(&window)};
        QHash<int, QWidget*> bound;
        RowEntrance entrance([&bound](int row) { return bound.value(row); }, &window, 2, 300, 60);
        const auto opacity = [](QWidget* w) {
            auto* effect = qobject_cast<TransformEffect*>(w->graphicsEffect());
            return effect ? effect->opacity() : 1.0;
        };
        const auto bind = [&](QWidget* w, int row) {
            bound.insert(row, w);
            entrance.bind(w, row);
        };
        entrance.start();
        entrance.clock()->pause();
        entrance.clock()->setCurrentTime(120);
        bind(rows[0], 0);
        bind(rows[1], 1);
        QVERIFY(opacity(rows[0]) > 0 && opacity(rows[0]) < 1);
        QVERIFY(opacity(rows[1]) < opacity(rows[0]));

        // The first layout hands row 1's widget to row 0 and the other way round.
        bind(rows[1], 0);
        bind(rows[0], 1);
        QCOMPARE(opacity(rows[1]), entrance.opacityAt(0));
        QCOMPARE(opacity(rows[0]), entrance.opacityAt(1));
        // Below the fading rows a widget shows plainly.
        bind(rows[0], 2);
        QVERIFY(!rows[0]->graphicsEffect());

        entrance.clock()->resume();
        QTRY_VERIFY(!entrance.running());
        QVERIFY(!rows[1]->graphicsEffect());
        // Once in, a widget bound again shows at once.
        bind(rows[2], 0);
        QVERIFY(!rows[2]->graphicsEffect());
    }

    // With no step every row comes in at once, rising from the given part of its own height:
    // rows of different heights start from their own distances and move along one curve.
    void rowEntranceCanRiseEveryRowTogether()
    {
        QWidget window;
        auto* low = new QWidget(&window);
        auto* tall = new QWidget(&window);
        low->resize(300, 40);
        tall->resize(300, 120);
        QHash<int, QWidget*> bound{{0, low}, {1, tall}};
        RowEntrance entrance([&bound](int row) { return bound.value(row); }, &window, 10, 800, 0);
        entrance.setSlide(0.5, QEasingCurve::OutCubic);
        const auto effectOf = [](QWidget* w) { return qobject_cast<TransformEffect*>(w->graphicsEffect()); };
        entrance.start();
        entrance.clock()->pause();
        entrance.bind(low, 0);
        entrance.bind(tall, 1);
        QCOMPARE(effectOf(low)->offset().y(), 20.0);
        QCOMPARE(effectOf(tall)->offset().y(), 60.0);
        QCOMPARE(effectOf(low)->opacity(), 0.0);
        entrance.clock()->setCurrentTime(400);
        const qreal left = 1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.5);
        QCOMPARE(effectOf(low)->offset().y(), 20 * left);
        QCOMPARE(effectOf(tall)->offset().y(), 60 * left);
        QCOMPARE(effectOf(low)->opacity(), effectOf(tall)->opacity());
        entrance.clock()->resume();
        QTRY_VERIFY(!entrance.running());
        QVERIFY(!low->graphicsEffect() && !tall->graphicsEffect());
    }

    // With a delay the first row waits it out, and each next row comes a step later: at any moment
    // an earlier row is at least as far in as a later one.
    void rowEntranceWaitsItsDelayThenStaggers()
    {
        QWidget window;
        RowEntrance entrance([](int) { return nullptr; }, &window, 3, 300, 100, 300);
        entrance.start();
        entrance.clock()->pause();
        entrance.clock()->setCurrentTime(250);
        QCOMPARE(entrance.opacityAt(0), 0.0);
        entrance.clock()->setCurrentTime(450);
        QVERIFY(entrance.opacityAt(0) > entrance.opacityAt(1));
        QVERIFY(entrance.opacityAt(1) > 0);
        QCOMPARE(entrance.opacityAt(2), 0.0);
        entrance.clock()->setCurrentTime(850);
        QCOMPARE(entrance.opacityAt(2), 1.0);
        QCOMPARE(entrance.clock()->duration(), 300 + 2 * 100 + 300);
    }

    // The old face lies over the new one and fades away without taking a press; it is gone at the
    // end, and an area off screen changes at once.
    void crossFadeDissolvesTheOldFace()
    {
        QWidget window;
        window.resize(200, 100);
        auto* area = new QWidget(&window);
        area->setGeometry(window.rect());
        area->setAutoFillBackground(true);
        QPalette red = area->palette();
        red.setColor(QPalette::Window, Qt::red);
        area->setPalette(red);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        crossFade(area, 400);
        QVariantAnimation* clock = crossFadeClock(area);
        QVERIFY(clock);
        clock->pause();
        QPalette blue = area->palette();
        blue.setColor(QPalette::Window, Qt::blue);
        area->setPalette(blue);
        clock->setCurrentTime(0);
        QCOMPARE(area->grab().toImage().pixelColor(100, 50), QColor(Qt::red));
        clock->setCurrentTime(200);
        const QColor half = area->grab().toImage().pixelColor(100, 50);
        QVERIFY2(half.red() > 60 && half.blue() > 60, qPrintable(half.name()));
        QCOMPARE(area->childAt(100, 50), nullptr); // presses reach the area
        clock->resume();
        QTRY_VERIFY(!crossFadeClock(area));
        QCOMPARE(area->grab().toImage().pixelColor(100, 50), QColor(Qt::blue));

        area->hide();
        crossFade(area, 400);
        QVERIFY(!crossFadeClock(area));
    }

    // Pressed, the card shrinks to 98 %; a release over it is a tap, elsewhere a cancel; either
    // way it comes back to its size and is drawn plainly.
    void pressScaleShrinksAndTaps()
    {
        QWidget window;
        window.resize(300, 200);
        auto* card = new QWidget(&window);
        card->setGeometry(50, 50, 200, 100);
        auto* press = new PressScale(card, 0.98, 200);
        QSignalSpy taps(press, &PressScale::tapped);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(100, 50));
        QVERIFY(press->isPressed());
        press->animation()->setCurrentTime(200);
        QCOMPARE(press->scale(), 0.98);
        QCOMPARE(card->geometry(), QRect(50, 50, 200, 100));
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(100, 50));
        QCOMPARE(taps.count(), 1);
        QVERIFY(!press->isPressed());
        QTRY_VERIFY(!card->graphicsEffect());

        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(100, 50));
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(260, 150));
        QCOMPARE(taps.count(), 1);
        QTRY_VERIFY(!card->graphicsEffect());
    }

    void shakeTurnsAndComesToRest()
    {
        QWidget window;
        auto* card = new QWidget(&window);
        card->setGeometry(50, 50, 200, 100);
        window.show();
        shake(card, 300);
        auto* effect = qobject_cast<TransformEffect*>(card->graphicsEffect());
        QVERIFY(effect);
        qreal widest = 0;
        QElapsedTimer clock;
        clock.start();
        while (card->graphicsEffect() && clock.elapsed() < 2000) {
            widest = std::max(widest, std::abs(effect->rotation()));
            QTest::qWait(10);
        }
        QVERIFY(!card->graphicsEffect());
        QVERIFY(widest > 0.02);
        QVERIFY(widest <= std::numbers::pi / 36 + 1e-9);
        QCOMPARE(card->geometry(), QRect(50, 50, 200, 100));
    }

    void shimmerSweepsAndPaints()
    {
        QWidget window;
        window.resize(300, 60);
        QPalette white = window.palette();
        white.setColor(QPalette::Window, Qt::white);
        window.setPalette(white);
        auto* placeholder = new QWidget(&window);
        placeholder->setGeometry(window.rect());
        auto* bar = new PlaceholderBlock(QSize(200, 20), 6, placeholder);
        bar->move(50, 20);
        auto* effect = applyShimmer(placeholder, QColor(0x80, 0x80, 0x80), QColor(0xF5, 0xF5, 0xF5));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const qreal first = effect->phase();
        QTRY_VERIFY(effect->phase() != first);
        // The bar takes the gradient's greys; around it the window stays white.
        const QImage picture = window.grab().toImage();
        const QColor onBar = picture.pixelColor(150, 30);
        QVERIFY2(onBar.red() >= 0x7E && onBar.red() <= 0xF7, qPrintable(onBar.name()));
        QVERIFY(onBar != QColor(0xE0, 0xE0, 0xE0)); // not the block's own colour
        QCOMPARE(picture.pixelColor(10, 5), QColor(Qt::white));

        // A placeholder put away (its loading view left) stops sweeping, and starts again when shown.
        placeholder->hide();
        QVERIFY(!effect->isSweeping());
        placeholder->show();
        QVERIFY(effect->isSweeping());
    }
};

QTEST_MAIN(PiecesTest)
#include "PiecesTest.moc"
