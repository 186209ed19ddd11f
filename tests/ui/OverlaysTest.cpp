/*
 * Opens dialogs, bottom sheets and snack bars on the host of a test window, works them by clicks,
 * keys and drags, and checks what closes, with which result, and where things lie. Showing a
 * dialog or sheet gives a task that ends when the overlay starts to close; a null value means it
 * was dismissed without an answer. The layer itself lives on until its closing transition is over,
 * so tests first wait for the result and then for modalCount() to drop. Likewise they wait for
 * visible content or for progress 1.0 before they act on an overlay. The expected sizes are
 * fractions of a window 600 pixels high.
 */
#include "ui/Overlays.h"

#include "TaskWatch.h"
#include "support/TestWindow.h"
#include "ui/Navigator.h"
#include "ui/OverlayLayer.h"
#include "ui/Page.h"
#include "ui/SheetLayer.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace velto::ui;
using velto::ui::test::completes;
using velto::ui::test::watch;

namespace {

// The shared window with a button on its first page: what lies under an overlay.
struct TestWindow : velto::test::TestWindow
{
    QPushButton* pageButton;
    TestWindow() : velto::test::TestWindow(velto::test::toolkitWindowOptions())
    {
        // The button sits near the top left corner, where a centred dialog does not cover it but
        // its barrier does. Clicks aimed at it show whether the barrier lets anything through.
        pageButton = new QPushButton(QStringLiteral("زر الصفحة"), home);
        pageButton->setGeometry(10, 10, 200, 40);
        pageButton->show();
    }
};

// Dialog content with one button that closes the dialog with "yes".
QWidget* confirmContent(QPushButton** buttonOut = nullptr)
{
    // The content is made without a parent; the overlay that shows it takes it over and deletes it
    // after closing.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(QStringLiteral("هل أنت متأكد؟")));
    auto* yes = new QPushButton(QStringLiteral("نعم"));
    layout->addWidget(yes);
    // The button is also the context object, so the connection ends with it. closeOverlay() needs
    // no pointer to the dialog: it finds the overlay from the widget it is given.
    QObject::connect(yes, &QPushButton::clicked, yes, [yes] { closeOverlay(yes, QStringLiteral("yes")); });
    if (buttonOut)
        *buttonOut = yes;
    return content;
}

// A click delivered as the window system would: to whatever widget lies at that point.
void clickOnWindow(QWidget* window, QPoint pos)
{
    // The event goes to the native window, and Qt then picks the widget under the point, so a
    // barrier on top can catch it. Sent to a widget, it would arrive there whatever lay above. The
    // window must have been shown, because windowHandle() is null until it has a native window.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, pos);
}

// A click at the centre of `widget`, delivered through the window.
void clickThroughWindow(QWidget* widget)
{
    clickOnWindow(widget->window(), widget->mapTo(widget->window(), widget->rect().center()));
}

// Content that asks for nothing but a minimum height, so the expected height of a sheet can be
// read off the number passed in.
QWidget* block(int height)
{
    auto* w = new QWidget;
    w->setMinimumHeight(height);
    return w;
}

// The ways the merchant closes a dialog or sheet.
enum class Dismissal
{
    Barrier,
    Escape,
    MouseBack,
    DragHandle,
    DragDown,
    PageBackBar,
};

} // namespace

// Lets the enum be a column type in the test tables. The macro specialises a Qt template, so it
// has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Dismissal)

class OverlaysTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set for the whole application before the first window is built; the check that the snack
        // bar's icon lies to the right of its text depends on it.
        QApplication::setLayoutDirection(Qt::RightToLeft);
        Theme::installFonts();
    }

    void dialogClosesWithTheResultItsContentGives()
    {
        TestWindow w;
        QPushButton* yes = nullptr;
        QPointer<QWidget> content = confirmContent(&yes);
        auto result = watch(w.host->showDialog(content));
        QCOMPARE(w.host->modalCount(), 1);
        QVERIFY(w.host->isVisible());
        // Shown centred once the entrance transition has ended.
        QTRY_VERIFY(yes->isVisible());
        // This can be compared only now, because the live content stays hidden while the entrance
        // transition runs.
        QCOMPARE(content->geometry().center(), w.host->rect().center());

        QTest::mouseClick(yes, Qt::LeftButton);
        QVERIFY(completes(result));
        QCOMPARE(result->value.toString(), QStringLiteral("yes"));
        QTRY_COMPARE(w.host->modalCount(), 0);
        // The host hides itself with its last layer; left visible, it would go on covering the
        // page.
        QVERIFY(!w.host->isVisible());
        QTRY_VERIFY(content.isNull());
    }

    void barrierDismissal_data()
    {
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<int>("escapable"); // -1: unset, else the option's value
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("closes");
        // With escapable unset, Escape and the back button follow barrierDismissible. Once set, it
        // decides for them by itself, while a tap outside goes on following barrierDismissible.
        QTest::newRow("tap outside closes") << true << -1 << "tap" << true;
        QTest::newRow("escape closes") << true << -1 << "escape" << true;
        QTest::newRow("back button closes") << true << -1 << "back" << true;
        QTest::newRow("tap outside ignored") << false << -1 << "tap" << false;
        QTest::newRow("escape ignored") << false << -1 << "escape" << false;
        QTest::newRow("escape closes what a tap does not") << false << 1 << "escape" << true;
        QTest::newRow("back button closes what a tap does not") << false << 1 << "back" << true;
        QTest::newRow("a tap stays ignored where escape closes") << false << 1 << "tap" << false;
        QTest::newRow("escape held where a tap closes") << true << 0 << "escape" << false;
    }

    void barrierDismissal()
    {
        QFETCH(bool, dismissible);
        QFETCH(int, escapable);
        QFETCH(QString, input);
        QFETCH(bool, closes);
        TestWindow w;
        QSignalSpy pageClicks(w.pageButton, &QPushButton::clicked);
        DialogOptions options;
        options.barrierDismissible = dismissible;
        // The option is left untouched for -1, because unset is a third state next to true and
        // false.
        if (escapable >= 0)
            options.escapeDismissible = escapable == 1;
        // Without a transition there is none to wait out, neither before the input nor after it.
        options.durationMs = 0;
        auto result = watch(w.host->showDialog(confirmContent(), options));
        auto* layer = w.host->topLayer();
        QVERIFY(layer);
        QTRY_VERIFY(layer->content()->isVisible());

        // The page's button lies under the barrier: a tap on it reaches the barrier only.
        const QPoint onPageButton = w.pageButton->mapTo(&w.top, w.pageButton->rect().center());
        // A precondition of the tap rows: if the dialog covered this point, the click would land
        // on its surface and say nothing about the barrier.
        QVERIFY(!layer->surfaceRect().contains(onPageButton));
        if (input == QLatin1String("escape"))
            QTest::keyClick(layer->content(), Qt::Key_Escape);
        else if (input == QLatin1String("back"))
            QTest::mouseClick(layer->content(), Qt::BackButton);
        else
            clickThroughWindow(w.pageButton);
        // Holds in every row: even the tap that closes the dialog is used up by the barrier and
        // does not click the page as well.
        QCOMPARE(pageClicks.count(), 0);

        if (closes) {
            QVERIFY(completes(result));
            QVERIFY(result->value.isNull());
            QTRY_COMPARE(w.host->modalCount(), 0);
        } else {
            // Gives a close that should not happen the time to show before the task is found
            // pending.
            QTest::qWait(50);
            QVERIFY(!result->done);
            QCOMPARE(w.host->modalCount(), 1);
        }
    }

    // A page shown in a sheet no tap closes goes back on Escape and on the mouse's back button,
    // as by its own back arrow.
    void aPageInASheetGoesBackOnEscape_data()
    {
        QTest::addColumn<bool>("useBackButton");
        QTest::newRow("escape") << false;
        QTest::newRow("back button") << true;
    }
    void aPageInASheetGoesBackOnEscape()
    {
        QFETCH(bool, useBackButton);
        TestWindow w;
        SheetOptions options;
        // With the barrier closed to taps and escapeDismissible not set, a dialog would ignore
        // both inputs, as the rows of barrierDismissal show. Here the page inside the sheet
        // answers them.
        options.barrierDismissible = false;
        options.durationMs = 0;
        auto* page = new Page;
        // The input goes to a child of the page, which has no use for it, so it has to travel up
        // through the parents before anything closes.
        auto* inside = new QPushButton(QStringLiteral("زر"), page);
        auto result = watch(w.host->showBottomSheet(page, options));
        QTRY_VERIFY(page->isVisible());
        if (useBackButton)
            QTest::mouseClick(inside, Qt::BackButton);
        else
            QTest::keyClick(inside, Qt::Key_Escape);
        QVERIFY(completes(result));
        QTRY_COMPARE(w.host->modalCount(), 0);
    }

    void entranceTransitions_data()
    {
        QTest::addColumn<DialogTransition>("transition");
        QTest::newRow("fade and scale") << DialogTransition::FadeScale;
        QTest::newRow("fade") << DialogTransition::Fade;
        QTest::newRow("slide up") << DialogTransition::SlideUp;
    }

    void entranceTransitions()
    {
        QFETCH(DialogTransition, transition);
        TestWindow w;
        DialogOptions options;
        options.transition = transition;
        // Long enough for the checks right after showDialog() to find the entrance still under
        // way.
        options.durationMs = 120;
        QWidget* content = confirmContent();
        auto result = watch(w.host->showDialog(content, options));
        auto* layer = w.host->topLayer();
        // While moving, a picture of the content is drawn and the live content waits.
        QVERIFY(layer->progress() < 1.0);
        QVERIFY(!content->isVisible());
        // Grabbing the window makes the layer paint itself in mid-transition, so the drawing code
        // of each kind is run. The picture has to exist; its contents are not compared.
        const QImage midway = w.top.grab().toImage();
        QVERIFY(!midway.isNull());
        QTRY_COMPARE(layer->progress(), 1.0);
        QVERIFY(content->isVisible());

        // The closing transition runs backwards; the result is there at once.
        QVERIFY(w.host->closeTop(7));
        QVERIFY(completes(result));
        QCOMPARE(result->value.toInt(), 7);
        // The result has been delivered while the layer is still on its way out, so a completed
        // task does not mean that the overlay has left the screen.
        QVERIFY(layer->isClosing());
        QTRY_COMPARE(w.host->modalCount(), 0);
    }

    void sheetOpensAtItsInitialFraction()
    {
        TestWindow w;
        SheetOptions options;
        options.initial = 0.85;
        options.min = 0.5;
        options.max = 0.95;
        QWidget* content = block(50);
        watch(w.host->showBottomSheet(content, options));
        auto* sheet = qobject_cast<SheetLayer*>(w.host->topLayer());
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->progress(), 1.0);
        const QRect surface = sheet->surfaceRect();
        QCOMPARE(surface.height(), 510); // 85 % of 600
        QCOMPARE(surface.bottom(), w.top.rect().bottom());
        // A sheet is as wide as the window up to Theme::readableWidth and gets no wider than that.
        QCOMPARE(surface.width(), std::min(w.top.width(), Theme::readableWidth));
        // The content lies under the handle strip and fills the rest of the sheet.
        QCOMPARE(content->geometry().bottom(), surface.bottom());
        QVERIFY(content->geometry().top() > surface.top());
    }

    void sheetDragSnapsToTheNearestSize_data()
    {
        QTest::addColumn<int>("dragBy");
        QTest::addColumn<bool>("dismissBelowMin");
        QTest::addColumn<double>("settlesAt"); // negative: the sheet closes
        // From 85 % of a 600 px window, snapping to 50 % and 85 %.
        QTest::newRow("down to 60 % settles at 50 %") << 150 << true << 0.5;
        // 90 of 510 pixels off leaves 420, which is 70 %: that is 15 points from 85 % and 20 from
        // 50 %. In the row above, 150 off leaves 360 or 60 %, just 10 points from 50 %.
        QTest::newRow("down to 70 % goes back to 85 %") << 90 << true << 0.85;
        // 200 more would make 710 pixels, higher than the window. The sheet stops at 95 %, or 570
        // pixels, and on release the nearest snap size is 85 %.
        QTest::newRow("up beyond the largest size stops at 95 %, settles at 85 %") << -200 << true << 0.85;
        // 240 off leaves 270 pixels, or 45 %, which is under the minimum of 50 %. The same release
        // in the next row returns to 50 %, because dismissBelowMin is off there.
        QTest::newRow("below the smallest size closes") << 240 << true << -1.0;
        QTest::newRow("below the smallest size, kept open") << 240 << false << 0.5;
    }

    void sheetDragSnapsToTheNearestSize()
    {
        QFETCH(int, dragBy);
        QFETCH(bool, dismissBelowMin);
        QFETCH(double, settlesAt);
        TestWindow w;
        SheetOptions options;
        options.initial = 0.85;
        options.min = 0.5;
        options.max = 0.95;
        options.snapSizes = {0.5, 0.85};
        options.dismissBelowMin = dismissBelowMin;
        auto result = watch(w.host->showBottomSheet(block(50), options));
        auto* sheet = qobject_cast<SheetLayer*>(w.host->topLayer());
        QTRY_COMPARE(sheet->progress(), 1.0);

        const QPoint start = sheet->handleRect().center();
        QTest::mousePress(sheet, Qt::LeftButton, {}, start);
        QTest::mouseMove(sheet, start + QPoint(0, dragBy / 2));
        // Both moves are measured from the point of the press, so the drag adds up to dragBy and
        // not to one and a half times that.
        QTest::mouseMove(sheet, start + QPoint(0, dragBy));
        // Checked before the release, while the pointer still pulls, so that it tests the limit of
        // the drag itself and not the snapping. The small margin allows for rounding in the
        // fraction.
        QVERIFY(sheet->fraction() <= 0.95 + 1e-9);
        QTest::mouseRelease(sheet, Qt::LeftButton, {}, start + QPoint(0, dragBy));

        if (settlesAt < 0) {
            QVERIFY(completes(result));
            QVERIFY(result->value.isNull());
            QTRY_COMPARE(w.host->modalCount(), 0);
            return;
        }
        // The sheet moves to its snap size after the release, so the fraction is waited for and
        // the height compared only afterwards.
        QTRY_VERIFY(qAbs(sheet->fraction() - settlesAt) < 1e-6);
        QCOMPARE(sheet->surfaceRect().height(), qRound(settlesAt * 600));
        QVERIFY(!result->done);
    }

    void sheetWithoutSnapSizesStaysWhereReleased()
    {
        SheetOptions options;
        options.initial = 0.5;
        options.min = 0.3;
        options.max = 0.9;
        TestWindow w;
        QWidget* content = block(10);
        watch(w.host->showBottomSheet(content, options));
        auto* sheet = qobject_cast<SheetLayer*>(w.host->topLayer());
        QTRY_COMPARE(sheet->progress(), 1.0);
        // Dragged on the content itself (which takes no mouse), through the window.
        QWindow* window = w.top.windowHandle();
        const QPoint start = content->mapTo(&w.top, content->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start - QPoint(0, 30));
        QTest::mouseMove(window, start - QPoint(0, 60));
        QTest::mouseRelease(window, Qt::LeftButton, {}, start - QPoint(0, 60));
        // The sheet starts at half of 600, which is 300 pixels; 60 more make 360, or 0.6. With no
        // snap sizes it has nothing to settle to and keeps the released height.
        QTRY_VERIFY(qAbs(sheet->fraction() - 0.6) < 1e-6);
    }

    void sheetWithoutDragTakesItsContentsHeight()
    {
        TestWindow w;
        SheetOptions options;
        // A sheet that cannot be resized takes its height from its content and ignores the initial
        // fraction. The handle is off too, since its strip would add to the 180 pixels expected
        // below.
        options.draggable = false;
        options.handle = false;
        watch(w.host->showBottomSheet(block(180), options));
        auto* sheet = qobject_cast<SheetLayer*>(w.host->topLayer());
        QTRY_COMPARE(sheet->progress(), 1.0);
        QCOMPARE(sheet->surfaceRect().height(), 180);
        // Taller content is capped at the largest fraction.
        options.max = 0.5;
        // The first sheet is still open, so this one stacks on it and topLayer() now returns the
        // new one. Its 900 pixels are cut to half of 600, that is 300.
        watch(w.host->showBottomSheet(block(900), options));
        auto* tall = qobject_cast<SheetLayer*>(w.host->topLayer());
        QTRY_COMPARE(tall->progress(), 1.0);
        QCOMPARE(tall->surfaceRect().height(), 300);
        QCOMPARE(w.host->modalCount(), 2);
    }

    void sheetWithoutDragFollowsItsContentGrowing()
    {
        TestWindow w;
        SheetOptions options;
        options.draggable = false;
        options.handle = false;
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // With the margins at 0 the content is exactly as high as its one part, so both can be
        // compared with the same number.
        column->setContentsMargins(0, 0, 0, 0);
        auto* part = block(180);
        column->addWidget(part);
        watch(w.host->showBottomSheet(content, options));
        auto* sheet = qobject_cast<SheetLayer*>(w.host->topLayer());
        QTRY_COMPARE(sheet->progress(), 1.0);
        QCOMPARE(sheet->surfaceRect().height(), 180);
        // A part of the open sheet grows: the sheet grows with it instead of squeezing it.
        part->setMinimumHeight(220);
        // A changed minimum height reaches the layouts through a posted event, so the new size is
        // waited for.
        QTRY_COMPARE(sheet->surfaceRect().height(), 220);
        QTRY_COMPARE(content->height(), 220);
    }

    void sheetOfItsContentsHeightClosesWhenDraggedDown_data()
    {
        QTest::addColumn<int>("dragBy");
        QTest::addColumn<bool>("dragDownToClose");
        QTest::addColumn<bool>("closes");
        // The sheet is 204 pixels high (its content and the handle strip): a third is 68.
        QTest::newRow("a short pull springs back") << 50 << true << false;
        QTest::newRow("past a third closes") << 90 << true << true;
        QTest::newRow("pulled up stays") << -60 << true << false;
        // 120 pixels would be well past the third, but with dragDownToClose off the sheet does not
        // move at all and the distance does not count.
        QTest::newRow("a sheet that does not follow the drag") << 120 << false << false;
    }
    void sheetOfItsContentsHeightClosesWhenDraggedDown()
    {
        QFETCH(int, dragBy);
        QFETCH(bool, dragDownToClose);
        QFETCH(bool, closes);
        TestWindow w;
        SheetOptions options;
        options.draggable = false;
        options.dragDownToClose = dragDownToClose;
        auto result = watch(w.host->showBottomSheet(block(180), options));
        auto* sheet = qobject_cast<SheetLayer*>(w.host->topLayer());
        QTRY_COMPARE(sheet->progress(), 1.0);
        const QRect resting = sheet->surfaceRect();
        // The handle is left on here, so its strip of 24 pixels comes on top of the 180 of the
        // content.
        QCOMPARE(resting.height(), 204);

        const QPoint start = sheet->handleRect().center();
        QTest::mousePress(sheet, Qt::LeftButton, {}, start);
        QTest::mouseMove(sheet, start + QPoint(0, dragBy / 2));
        // The sheet is moved as a whole by dragOffset() and keeps its height, unlike a draggable
        // sheet, whose fraction changes.
        QTest::mouseMove(sheet, start + QPoint(0, dragBy));
        // It follows the pointer downwards only, and only when it may be dragged.
        QCOMPARE(sheet->dragOffset(), dragDownToClose ? std::max(0, dragBy) : 0);
        QTest::mouseRelease(sheet, Qt::LeftButton, {}, start + QPoint(0, dragBy));
        if (closes) {
            QVERIFY(completes(result));
            QVERIFY(result->value.isNull());
            QTRY_COMPARE(w.host->modalCount(), 0);
            return;
        }
        // Going back is a movement of its own after the release, so the offset is waited for
        // before the surface is compared with its resting place.
        QTRY_COMPARE(sheet->dragOffset(), 0);
        QCOMPARE(sheet->surfaceRect(), resting);
        QVERIFY(!result->done);
    }

    // Every way the merchant closes a dialog or sheet, tried while a write of its content runs
    // and again once it has ended.
    void aHeldOverlayStaysOpenUntilItsWriteEnds_data()
    {
        QTest::addColumn<Dismissal>("way");
        QTest::addColumn<bool>("sheet");
        QTest::newRow("dialog: a tap on the barrier") << Dismissal::Barrier << false;
        QTest::newRow("dialog: escape") << Dismissal::Escape << false;
        QTest::newRow("sheet: a tap on the barrier") << Dismissal::Barrier << true;
        QTest::newRow("sheet: escape") << Dismissal::Escape << true;
        QTest::newRow("sheet: the mouse's back button") << Dismissal::MouseBack << true;
        QTest::newRow("sheet: dragged below its smallest size") << Dismissal::DragHandle << true;
        QTest::newRow("sheet: pulled down past a third") << Dismissal::DragDown << true;
        QTest::newRow("sheet: the back bar of a page inside") << Dismissal::PageBackBar << true;
    }
    void aHeldOverlayStaysOpenUntilItsWriteEnds()
    {
        QFETCH(Dismissal, way);
        QFETCH(bool, sheet);
        TestWindow w;
        auto* page = new Page;
        auto* inside = new QLineEdit(page);
        page->setMinimumHeight(180);
        std::shared_ptr<velto::ui::test::Outcome<QVariant>> result;
        if (sheet) {
            SheetOptions options;
            options.durationMs = 0;
            // DragHandle and DragDown make the same mouse moves, and these two options decide what
            // they mean: a draggable sheet is made smaller until it is below its minimum, the
            // other kind is pulled down as a whole.
            options.draggable = way != Dismissal::DragDown;
            options.dragDownToClose = way == Dismissal::DragDown;
            options.initial = 0.5;
            options.min = 0.4;
            result = watch(w.host->showBottomSheet(page, options));
        } else {
            DialogOptions options;
            options.durationMs = 0;
            result = watch(w.host->showDialog(page, options));
        }
        auto* layer = w.host->topLayer();
        QTRY_COMPARE(layer->progress(), 1.0);
        // Kept for the comparison after the refused attempt, when a dragged sheet must be back in
        // exactly this place.
        const QRect resting = layer->surfaceRect();

        // Called twice with the same input, first under the hold and then without it, so the hold
        // is the one thing that differs between the two attempts.
        const auto tryToClose = [&] {
            const QRect surface = layer->surfaceRect();
            switch (way) {
            case Dismissal::Barrier:
                // The point lies in the corner of the layer, outside a centred dialog and above a
                // sheet at the bottom, so it hits the barrier.
                QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
                break;
            case Dismissal::Escape:
                QTest::keyClick(layer, Qt::Key_Escape);
                break;
            case Dismissal::MouseBack:
                QTest::mouseClick(layer, Qt::BackButton, {}, surface.center());
                break;
            case Dismissal::DragHandle:
            case Dismissal::DragDown: {
                const QPoint start = qobject_cast<SheetLayer*>(layer)->handleRect().center();
                // Far enough for both kinds of sheet. The draggable one goes from 300 pixels to
                // 10, under its minimum of 240; the other, 204 high, is pulled by 194, well past
                // its third of 68.
                const QPoint end = start + QPoint(0, surface.height() - 10);
                QTest::mousePress(layer, Qt::LeftButton, {}, start);
                QTest::mouseMove(layer, (start + end) / 2);
                QTest::mouseMove(layer, end);
                QTest::mouseRelease(layer, Qt::LeftButton, {}, end);
                break;
            }
            case Dismissal::PageBackBar:
                page->goBack();
                break;
            }
        };

        {
            // The hold is placed on a field deep in the content and still covers the overlay
            // around it.
            const WriteHold hold(inside);
            QVERIFY(WriteHold::holds(inside));
            tryToClose();
            // With the durations at 0 a close would be over well within this time, so an overlay
            // that is still there has really refused.
            QTest::qWait(250);
            QVERIFY(!result->done);
            QCOMPARE(w.host->modalCount(), 1);
            // A dragged sheet springs back to where it was.
            QTRY_COMPARE(layer->surfaceRect(), resting);
        }
        QVERIFY(!WriteHold::holds(inside));
        tryToClose();
        QVERIFY(completes(result));
        QVERIFY(result->value.isNull());
        QTRY_COMPARE(w.host->modalCount(), 0);
    }

    void aHeldOverlayClosesWithTheResultItsContentGives()
    {
        TestWindow w;
        QPushButton* yes = nullptr;
        auto result = watch(w.host->showDialog(confirmContent(&yes)));
        // Kept in a pointer so that the test can end the hold at a moment of its own choosing,
        // after the dialog has gone.
        auto hold = std::make_unique<WriteHold>(yes);
        // The button closes the dialog through closeOverlay(). A hold stops dismissals from
        // outside, not a close in which the content gives its own result; otherwise a write could
        // not report its outcome while its hold lasts.
        yes->click();
        QVERIFY(completes(result));
        QCOMPARE(result->value.toString(), QStringLiteral("yes"));
        // The layer goes while the hold still stands: ending the hold then is harmless.
        QTRY_COMPARE(w.host->modalCount(), 0);
        hold.reset();
        // Outside any dialog, sheet or page the hold does nothing.
        QWidget loose;
        const WriteHold none(&loose);
        QVERIFY(!WriteHold::holds(&loose));
    }

    void aPageShownInASheetClosesItWithFinish()
    {
        TestWindow w;
        auto* page = new Page;
        auto* field = new QLineEdit(page);
        // The guard may be made before the page is shown anywhere; it is asked only once the page
        // stands in the sheet.
        const PageGuard guard(field);
        auto result = watch(w.host->showBottomSheet(page));
        QVERIFY(!guard.gone());
        // In a sheet, finish() closes the overlay around the page and passes the value on as the
        // sheet's result, so the page need not know how it is shown.
        QVERIFY(page->finish(QStringLiteral("saved")));
        QVERIFY(guard.gone()); // "the screen no longer exists" from the moment it closed
        QVERIFY(completes(result));
        QCOMPARE(result->value.toString(), QStringLiteral("saved"));
        QVERIFY(!page->finish()); // already closing
    }

    void stackedOverlaysCloseTopFirst()
    {
        TestWindow w;
        QWidget* sheetContent = block(40);
        auto sheet = watch(w.host->showBottomSheet(sheetContent));
        QPushButton* yes = nullptr;
        auto dialog = watch(w.host->showDialog(confirmContent(&yes)));
        QCOMPARE(w.host->modalCount(), 2);
        QTRY_VERIFY(yes->isVisible());
        // A tap on the top barrier closes only the dialog.
        QTest::mouseClick(w.host->topLayer(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(completes(dialog));
        QTRY_COMPARE(w.host->modalCount(), 1);
        QVERIFY(!sheet->done);
        // A widget of the sheet's content leads to the sheet, and the second argument becomes the
        // result.
        QVERIFY(closeOverlay(sheetContent, 1));
        QVERIFY(completes(sheet));
        QCOMPARE(sheet->value.toInt(), 1);
    }

    void focusStaysInTheTopOverlay()
    {
        TestWindow w;
        // The focus checks below need an active window, since hasFocus() is false for widgets in
        // any other.
        QApplication::setActiveWindow(&w.top);
        w.pageButton->setFocus();
        auto* content = new QWidget;
        auto* field = new QLineEdit(content);
        // A layout created with a widget as its parent installs itself there, so the next line can
        // fetch it through layout().
        new QVBoxLayout(content);
        content->layout()->addWidget(field);
        DialogOptions options;
        // The time also sets how long the dialog takes to fade out, which the checks after
        // closeTop() need.
        options.durationMs = 200;
        watch(w.host->showDialog(content, options));
        QTRY_VERIFY(content->isVisible());
        field->setFocus();
        QVERIFY(field->hasFocus());
        // Something behind the barrier asking for the focus does not get it.
        w.pageButton->setFocus();
        QVERIFY(!w.pageButton->hasFocus());

        // From the moment it closes, while it still fades out, the dialog takes no input: the keys go
        // back to where they were and the page under it can be clicked.
        QSignalSpy pageClicks(w.pageButton, &QPushButton::clicked);
        w.host->closeTop();
        // Still 1, so the checks that follow run during the fade. A wait put in between could let
        // the fade end and leave them testing a closed dialog.
        QCOMPARE(w.host->modalCount(), 1);
        QVERIFY(w.pageButton->hasFocus());
        QTest::keyClicks(w.pageButton, "abc");
        QVERIFY(field->text().isEmpty());
        // Sent through the window, so the click would be lost if the fading layer still took the
        // mouse.
        clickThroughWindow(w.pageButton);
        QCOMPARE(pageClicks.count(), 1);
        QTRY_COMPARE(w.host->modalCount(), 0);
    }

    void snackBarHidesAfterItsDuration()
    {
        TestWindow w;
        SnackBarOptions options;
        options.text = QStringLiteral("تم حفظ الإعدادات بنجاح");
        options.style = SnackBarOptions::Style::Green;
        options.durationSeconds = 0.3;
        w.host->showSnackBar(options);
        // The bar deletes itself when it has finished hiding, so it is held by a QPointer that can
        // tell.
        QPointer<SnackBar> bar = w.host->currentSnackBar();
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(), options.text);
        // Half of the 0.3 seconds: the bar must still be up and must not have begun to hide.
        QTest::qWait(150);
        QVERIFY(bar && !bar->isHiding());
        // The limit covers the rest of the duration and the hiding that follows it, with room to
        // spare on a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), 2000);
    }

    void aNewSnackBarReplacesTheShownOne()
    {
        TestWindow w;
        w.host->showSnackBar({.text = QStringLiteral("الأول")});
        QPointer<SnackBar> first = w.host->currentSnackBar();
        w.host->showSnackBar({.text = QStringLiteral("الثاني"), .style = SnackBarOptions::Style::Red});
        // For a while both bars exist. The host already counts the new one as current while the
        // old one is still on its way out.
        QVERIFY(first->isHiding());
        QCOMPARE(w.host->currentSnackBar()->text(), QStringLiteral("الثاني"));
        QTRY_VERIFY(first.isNull());
        // The end of the first bar must not clear the host's pointer to the second.
        QVERIFY(w.host->currentSnackBar());
    }

    void snackBarPlacement_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::addColumn<int>("sideMargin");
        QTest::newRow("floating") << true << 15;
        QTest::newRow("plain") << false << 0;
    }

    void snackBarPlacement()
    {
        QFETCH(bool, floating);
        QFETCH(int, sideMargin);
        TestWindow w;
        w.host->showSnackBar(
            {.text = QStringLiteral("رسالة"), .floating = floating, .icon = QStringLiteral("error")});
        auto* bar = w.host->currentSnackBar();
        QCOMPARE(bar->x(), sideMargin);
        // The margin is taken off on both sides: a floating bar is 30 pixels narrower than the
        // window, a plain one just as wide.
        QCOMPARE(bar->width(), w.top.width() - 2 * sideMargin);
        QVERIFY(bar->geometry().bottom() <= w.top.rect().bottom());
        QVERIFY(bar->geometry().bottom() >= w.top.rect().bottom() - 10);
        // Right to left: the icon comes first, at the right, before the text.
        auto* text = bar->findChild<QLabel*>(QStringLiteral("snackText"));
        // The icon's label is found as the one that is not the named text label, so another label
        // added to the bar could be taken for it.
        QLabel* iconLabel = nullptr;
        for (auto* label : bar->findChildren<QLabel*>())
            if (label != text)
                iconLabel = label;
        QVERIFY(iconLabel && text);
        QVERIFY(iconLabel->geometry().left() > text->geometry().left());
        // Over an open dialog the snack bar stays visible on top.
        watch(w.host->showDialog(confirmContent()));
        QVERIFY(bar->isVisible());
        // childAt() returns the topmost child at that point, so getting the dialog's layer there
        // would mean that the barrier covers the bar.
        QVERIFY(w.top.childAt(bar->geometry().center()) != w.host->topLayer());
        // It follows the window's size.
        w.top.resize(1000, 700);
        // The bar is laid out again when the window is resized: 970 pixels wide when floating and
        // 1000 when plain.
        QTRY_COMPARE(bar->width(), 1000 - 2 * sideMargin);
    }

    void snackBarCloseButtonHidesItEarly()
    {
        TestWindow w;
        // 30 seconds is far longer than the QTRY check below waits, so the bar can vanish in time
        // only through its close button.
        w.host->showSnackBar(
            {.text = QStringLiteral("تم إضافة الصفحة بنجاح"), .durationSeconds = 30, .closeButton = true});
        QPointer<SnackBar> bar = w.host->currentSnackBar();
        auto* close = bar->findChild<QWidget*>(QStringLiteral("snackClose"));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(bar.isNull());
    }

    void helpersFindTheHostFromAnyWidget()
    {
        TestWindow w;
        QCOMPARE(OverlayHost::of(w.pageButton), w.host);
        auto* inner = new QLabel(QStringLiteral("داخل"));
        auto* content = new QWidget;
        (new QVBoxLayout(content))->addWidget(inner);
        // The anchor is any widget of the window; the free function finds the host from it, so
        // callers need no pointer to the host.
        auto result = watch(showDialog(w.pageButton, content));
        QCOMPARE(OverlayHost::of(inner), w.host);
        QVERIFY(closeOverlay(inner, 3));
        QVERIFY(completes(result));
        QCOMPARE(result->value.toInt(), 3);

        // Without a host the dialog counts as dismissed.
        QWidget loose;
        // Announced before the call that warns. QTest fails the test if the expected message does
        // not appear, so the warning is checked as well.
        QTest::ignoreMessage(QtWarningMsg, "showDialog: no OverlayHost covers the anchor");
        // The task still completes, with null as for a dismissed dialog, so code awaiting it takes
        // its usual path and does not hang.
        auto none = watch(showDialog(&loose, new QWidget));
        QVERIFY(completes(none));
        QVERIFY(none->value.isNull());
    }
};

QTEST_MAIN(OverlaysTest)
#include "OverlaysTest.moc"
