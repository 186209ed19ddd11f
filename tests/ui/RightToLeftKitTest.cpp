/*
 * Measures where the kit's buttons, drop-down, text inputs, sheets and snack bar put their parts,
 * mostly in right-to-left layouts. Most tests are driven by a table: the slot ending in _data
 * fills it, and Qt Test runs the slot of the same name once per row, with QFETCH reading the
 * columns by name. The theme is applied to the application before the first test, so all of them
 * run under it. Tests that need laid-out widgets show a window and wait for its exposure before
 * measuring, and those with a sheet also wait for its progress to reach 1.0.
 */
#include "TaskWatch.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/DropDown.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/InputDirection.h"
#include "ui/OverlayLayer.h"
#include "ui/Overlays.h"
#include "ui/PushButton.h"
#include "ui/ShadowLayer.h"
#include "ui/SheetLayer.h"
#include "ui/SnackBar.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace velto::ui;
using velto::ui::test::watch;

namespace {

struct ButtonHeightCase
{
    // True sets the height with setFixedHeight, false only as a minimum, which leaves the button
    // free to grow.
    bool fixed;
    int height;
};

struct LabelCase
{
    Qt::LayoutDirection direction;
    int contentsWidth;
    int textWidth;
};

// An input's direction and echo mode, with the alignment its screen sets, if it sets one.
struct InputCase
{
    Qt::LayoutDirection direction;
    QLineEdit::EchoMode echo;
    Qt::Alignment chosen; // 0: left at the default
    // Compared with the whole of alignment(), vertical flags included: a field left alone keeps
    // AlignVCenter, while the phone row replaces the default and so has no vertical flag.
    Qt::Alignment expected;
};

struct SheetWidthCase
{
    int windowWidth;
    int expectedWidth;
};

// A sheet whose buttons sit at its bottom, as the feedback sheet's do.
QWidget* sheetWithButtons(int height)
{
    // Created without a parent, so the caller has to hand it to something that will own it.
    auto* content = new QWidget;
    content->setMinimumHeight(height);
    auto* layout = new QVBoxLayout(content);
    // Takes up the spare height, which pushes the button down to the bottom edge, the place a
    // snack bar would otherwise cover.
    layout->addStretch();
    auto* send = new QPushButton(QStringLiteral("إرسال"), content);
    // The name lets a test find the button again with findChild once the content is inside a
    // sheet.
    send->setObjectName(QStringLiteral("send"));
    layout->addWidget(send);
    return content;
}

// The middle of the white (label and icon) pixels of `shot`, within `area`.
int whiteMiddle(const QImage& shot, const QRect& area)
{
    // The range starts inside out, so the first white pixel sets both ends. If none is found, left
    // stays greater than right and the result is -1.
    int left = area.right(), right = area.left();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // All three channels must pass 230, so the light pixels at the edges of letters count
            // too, while a coloured fill such as the primary #009688, with no red at all, does
            // not.
            if (c.red() > 230 && c.green() > 230 && c.blue() > 230) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    // Whole-number division rounds down: white from x 250 to 349 gives 599 / 2 = 299.
    return left <= right ? (left + right) / 2 : -1;
}

} // namespace

// Lets the row structs travel through QVariant as test columns. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ButtonHeightCase)
Q_DECLARE_METATYPE(LabelCase)
Q_DECLARE_METATYPE(InputCase)
Q_DECLARE_METATYPE(SheetWidthCase)

class RightToLeftKitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot by its name, once, before the first test function.
    void initTestCase() { Theme::apply(*qApp); }

    // A button that has shown its spinner once keeps the height its screen gave it.
    void busyButtonKeepsItsHeight_data()
    {
        // The column's name and type must match the QFETCH in the test, which looks the value up
        // by that name.
        QTest::addColumn<ButtonHeightCase>("row");
        QTest::newRow("a fixed height of 56") << ButtonHeightCase{true, 56};
        QTest::newRow("a minimum height of 56") << ButtonHeightCase{false, 56};
        QTest::newRow("a minimum height of 50") << ButtonHeightCase{false, 50};
    }
    void busyButtonKeepsItsHeight()
    {
        QFETCH(ButtonHeightCase, row);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* button = new BusyButton(QStringLiteral("تحقق ومتابعة"));
        if (row.fixed)
            button->setFixedHeight(row.height);
        else
            button->setMinimumHeight(row.height);
        layout->addWidget(button);
        // Takes the rest of the 300 pixels, so the button is not stretched and its height comes
        // from its own limits.
        layout->addStretch();
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(button->height(), row.height);
        // The second round starts from what the first one left behind, so a height lost on the way
        // back from busy shows up as well.
        for (int round = 0; round < 2; ++round) {
            button->setBusy(true);
            // Runs the posted layout requests; without it the old height could be compared before
            // a change took effect.
            QApplication::processEvents();
            QCOMPARE(button->height(), row.height);
            button->setBusy(false);
            QApplication::processEvents();
            QCOMPARE(button->height(), row.height);
            // The height may still look right while the minimum has been changed, and a later
            // layout would then shrink the button. setFixedHeight sets the minimum too, so this
            // holds for both kinds of row.
            QCOMPARE(button->minimumHeight(), row.height);
        }
    }

    // The icon and the label stand together in the middle, the icon first in the reading direction.
    void iconAndLabelStandTogether_data()
    {
        QTest::addColumn<LabelCase>("row");
        QTest::newRow("right to left, short label") << LabelCase{Qt::RightToLeft, 300, 40};
        QTest::newRow("right to left, long label") << LabelCase{Qt::RightToLeft, 300, 200};
        QTest::newRow("left to right") << LabelCase{Qt::LeftToRight, 300, 60};
    }
    void iconAndLabelStandTogether()
    {
        QFETCH(LabelCase, row);
        // Starts at x 10 rather than 0, so places worked out without the left edge of the contents
        // would be off centre.
        const QRect contents(10, 0, row.contentsWidth, 48);
        // Needs no window, as the places are worked out from numbers alone. With a label of 40,
        // the group is 20 + 8 + 40 = 68 wide, which leaves 116 free on each side of the 300.
        const auto places = PushButton::labelPlaces(contents, QSize(20, 20), row.textWidth, 8, row.direction);
        // QRect::right() is the last pixel inside the rectangle, so the next one is right() + 1,
        // and the gap of 8 comes on top.
        if (row.direction == Qt::RightToLeft)
            QCOMPARE(places.icon.left(), places.text.right() + 1 + 8);
        else
            QCOMPARE(places.text.left(), places.icon.right() + 1 + 8);
        const QRect group = places.icon.united(places.text);
        // One pixel of slack, because QRect::center() rounds to whole pixels.
        QVERIFY(qAbs(group.center().x() - contents.center().x()) <= 1);
        QCOMPARE(places.icon.center().y(), contents.center().y());
    }

    // A shadowed button keeps its icon and label together in its middle, in both directions and
    // for both kinds of the kit's buttons (our own push button and a plain styled one).
    void shadowedButtonKeepsItsLabelCentred_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<bool>("plain");
        QTest::newRow("right to left, kit button") << Qt::RightToLeft << false;
        QTest::newRow("right to left, styled push button") << Qt::RightToLeft << true;
        QTest::newRow("left to right, kit button") << Qt::LeftToRight << false;
    }
    void shadowedButtonKeepsItsLabelCentred()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(bool, plain);
        QWidget window;
        window.setLayoutDirection(direction);
        auto* column = new QVBoxLayout(&window);
        // Leaves room around the button for the shadow to be painted; with the button's 50 pixels,
        // 30 + 50 + 30 fills the window's height of 110.
        column->setContentsMargins(30, 30, 30, 30);
        QPushButton* button = nullptr;
        if (plain) {
            button = new QPushButton(QStringLiteral("طباعة (3)"), &window);
            button->setIcon(icon(QStringLiteral("print"), Theme::white, 22));
            makeFilled(button, Theme::primary, 12);
        } else {
            button = new FilledButton(QStringLiteral("حفظ"), Theme::primary, QStringLiteral("save"), &window);
        }
        button->setFixedHeight(50);
        column->addWidget(button);
        ShadowLayer* shadow = shadowBehind(button, 12, 14, 60, 4);
        window.resize(600, 110);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The grab starts at the window's corner, so its pixels are compared with the button's
        // geometry in the same coordinates.
        const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Drawn in from the edges so that light window background beside the button is not taken
        // for its label.
        const QRect inside = button->geometry().adjusted(14, 4, -14, -4);
        const int middle = whiteMiddle(shot, inside);
        QVERIFY(middle > 0);
        // The tolerance allows for glyphs whose ink is not centred in their own width. The button
        // spans x 30 to 569 with its centre at 299, so 293 to 305 passes.
        QVERIFY2(qAbs(middle - button->geometry().center().x()) <= 6,
                 qPrintable(QStringLiteral("label group centred at %1, button at %2")
                                .arg(middle)
                                .arg(button->geometry().center().x())));
        // The shadow lies under the button and falls below it.
        QVERIFY(shadow->isVisible());
        QVERIFY(shadow->geometry().contains(button->geometry()));
        // Four pixels under the button's last row, still within the window's lower margin, where
        // only a shadow could darken the background.
        const QColor below =
            shot.pixelColor(button->geometry().center().x(), button->geometry().bottom() + 4);
        QVERIFY(below.value() < window.palette().window().color().value());
        // It follows the button: hidden, moved, switched off.
        button->hide();
        // No events are processed between hide() and this check, so the shadow has to follow at
        // once and not on a later turn of the event loop.
        QVERIFY(!shadow->isVisible());
        button->show();
        QVERIFY(shadow->isVisible());
        shadow->setOn(false);
        QVERIFY(!shadow->isVisible());
        // A shadow switched off still belongs to its button: of() finds it, and asking for a
        // shadow again returns the same layer and does not stack a second one.
        QCOMPARE(ShadowLayer::of(button), shadow);
        QCOMPARE(shadowBehind(button, 12, 10, 40), shadow);
        delete button;
        // Retries while running the event loop, so the layer may also go by deferred deletion. The
        // shadow pointer must not be used from here on.
        QTRY_VERIFY(!window.findChild<ShadowLayer*>());

        // A button hidden before its window first shows leaves no shadow standing alone.
        QWidget other;
        other.setLayoutDirection(Qt::RightToLeft);
        auto* waiting = new FilledButton(QStringLiteral("ابدأ الآن"), Theme::primary, {}, &other);
        ShadowLayer* waitingShadow = shadowBehind(waiting, 12, 14, 60, 4);
        // A child hidden explicitly stays hidden when its parent is shown, and the shadow has to
        // keep to the same rule.
        waiting->hide();
        other.resize(300, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QVERIFY(!waitingShadow->isVisible());
        waiting->show();
        QVERIFY(waitingShadow->isVisible());
    }

    // The drop-down reads as a field: icon at the reading side, arrow at the far side, text between.
    void dropDownPlacesItsParts_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("right to left") << Qt::RightToLeft;
        QTest::newRow("left to right") << Qt::LeftToRight;
    }
    void dropDownPlacesItsParts()
    {
        QFETCH(Qt::LayoutDirection, direction);
        DropDown box(QStringLiteral("place"));
        box.setLayoutDirection(direction);
        box.addItems({QStringLiteral("بغداد"), QStringLiteral("البصرة")});
        // The box is never shown; its size alone is enough for the three rectangles.
        box.resize(400, 48);
        const QRect icon = box.iconRect(), arrow = box.arrowRect(), text = box.textRect();
        const bool rtl = direction == Qt::RightToLeft;
        // Comparing with rtl checks both directions in one line: the icon lies beyond x 200 when
        // right to left and not beyond it otherwise, and the arrow is the mirror case.
        QCOMPARE(icon.center().x() > box.width() / 2, rtl);
        QCOMPARE(arrow.center().x() < box.width() / 2, rtl);
        QVERIFY(!text.intersects(icon));
        QVERIFY(!text.intersects(arrow));
        QVERIFY(text.width() > 250);
    }

    // Line edits place their text by the layout direction, not by what they hold; a direction the
    // screen chose stays.
    void inputsAlignByTheLayoutDirection_data()
    {
        QTest::addColumn<InputCase>("row");
        // AlignAbsolute makes left and right mean the physical sides; without it Qt swaps them in
        // a right-to-left widget.
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
        QTest::newRow("a right-to-left field") << InputCase{Qt::RightToLeft, QLineEdit::Normal, {}, right};
        QTest::newRow("a right-to-left password")
            << InputCase{Qt::RightToLeft, QLineEdit::Password, {}, right};
        QTest::newRow("a left-to-right field") << InputCase{Qt::LeftToRight, QLineEdit::Normal, {}, left};
        QTest::newRow("a phone number kept at the left")
            << InputCase{Qt::RightToLeft, QLineEdit::Normal, Qt::AlignLeft | Qt::AlignAbsolute,
                         Qt::AlignLeft | Qt::AlignAbsolute};
        QTest::newRow("a centred code")
            << InputCase{Qt::RightToLeft, QLineEdit::Normal, Qt::AlignCenter, Qt::AlignCenter};
    }
    void inputsAlignByTheLayoutDirection()
    {
        QFETCH(InputCase, row);
        QWidget window;
        // Set on the window only, so the field has to pick the direction up from its parent.
        window.setLayoutDirection(row.direction);
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit;
        edit->setEchoMode(row.echo);
        // An empty value is not passed on, as it would replace the default alignment the row is
        // meant to test.
        if (row.chosen)
            edit->setAlignment(row.chosen);
        layout->addWidget(edit);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Latin text put in after showing: a field that aligned by its content would go left here,
        // even in the right-to-left rows.
        edit->setText(QStringLiteral("Secret123"));
        QCOMPARE(edit->alignment(), row.expected);
    }

    // Typing starts at the reading side of a multi-line box, Latin letters as Arabic ones.
    void multiLineBoxesWriteFromTheReadingSide()
    {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&window);
        auto* box = new QPlainTextEdit;
        layout->addWidget(box);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(box->document()->defaultTextOption().textDirection(), Qt::RightToLeft);
        // Typed Arabic stands at the right, where the placeholder stood.
        box->setFocus();
        // The letter travels in the event's text, so no key code is needed for it.
        for (const QChar ch : QStringLiteral("فكرة"))
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        // After right-to-left text the cursor stands at the word's left end, and four letters are
        // short enough to keep it in the right half.
        QVERIFY(box->cursorRect().center().x() > box->viewport()->width() / 2);
    }

    // A sheet's form is built on its own and polished before it reaches the window: its inputs
    // still take the window's direction once they are there.
    void inputsBuiltApartFollowTheirWindow()
    {
        auto* form = new QWidget; // the window below takes it
        auto* formLayout = new QVBoxLayout(form);
        auto* line = new QLineEdit;
        auto* box = new QPlainTextEdit;
        auto* phone = new QLineEdit;
        phone->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        formLayout->addWidget(line);
        formLayout->addWidget(box);
        formLayout->addWidget(phone);
        form->setLayoutDirection(Qt::LeftToRight); // as built by a left-to-right parent
        // Forces the polish now, while the form has no window; otherwise it would wait until the
        // widgets are first shown.
        line->ensurePolished();
        box->ensurePolished();
        // Confirms the starting point, so that the right alignment found later is a real change.
        // The mask leaves the vertical flags out.
        QCOMPARE(line->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
        // A direction set explicitly is not overridden by the parent's, so it has to be taken back
        // before the form joins the window.
        form->setLayoutDirection(Qt::LayoutDirectionAuto); // from now on it follows its parent

        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(form);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(line->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
        QCOMPARE(box->document()->defaultTextOption().textDirection(), Qt::RightToLeft);
        QCOMPARE(box->document()->defaultTextOption().alignment(), Qt::AlignRight | Qt::AlignAbsolute);
        QCOMPARE(phone->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
    }

    // A snack bar shown while a sheet is open stands above the sheet, off its buttons.
    void snackBarStaysOffTheSheetsButtons_data()
    {
        QTest::addColumn<int>("sheetHeight");
        QTest::newRow("a low sheet") << 250;
        QTest::newRow("a sheet of half the window") << 480;
        QTest::newRow("a sheet near the top") << 920;
    }
    void snackBarStaysOffTheSheetsButtons()
    {
        QFETCH(int, sheetHeight);
        velto::test::TestWindow w(QSize(1600, 1000));
        SheetOptions options;
        options.draggable = false;
        options.max = 0.95;
        QWidget* content = sheetWithButtons(sheetHeight);
        // The outcome is dropped because the result does not matter here; the recording coroutine
        // holds its own shared pointer to it, so it can still finish later.
        watch(w.host->showBottomSheet(content, options));
        auto* sheet = qobject_cast<SheetLayer*>(w.host->topLayer());
        QVERIFY(sheet);
        // Before this point the sheet is still opening, and its button would be measured somewhere
        // on the way.
        QTRY_COMPARE(sheet->progress(), 1.0);
        SnackBarOptions snack;
        snack.text = QStringLiteral("تم الإرسال بنجاح");
        w.host->showSnackBar(snack);
        SnackBar* bar = w.host->currentSnackBar();
        QVERIFY(bar);
        auto* send = content->findChild<QPushButton*>(QStringLiteral("send"));
        // Mapped into the window's coordinates, since the button's own position is relative to the
        // sheet's content.
        const QRect button(send->mapTo(&w.top, QPoint(0, 0)), send->size());
        QVERIFY(!bar->geometry().intersects(button));
        // A tall sheet leaves little room above it and must not push the bar past the window's
        // upper edge.
        QVERIFY(bar->geometry().top() >= 0);
        // Resizing the window keeps it off them.
        w.top.resize(900, 1000);
        // The sheet has to take the new width first, as the button's place is only worth reading
        // again after that.
        QTRY_COMPARE(sheet->width(), 900);
        const QRect moved(send->mapTo(&w.top, QPoint(0, 0)), send->size());
        QVERIFY(!bar->geometry().intersects(moved));
    }

    // Without a sheet the bar keeps its place at the window's bottom.
    void snackBarWithoutASheetSitsAtTheBottom()
    {
        velto::test::TestWindow w(QSize(1600, 1000));
        SnackBarOptions snack;
        snack.text = QStringLiteral("تحقق من الحقول");
        w.host->showSnackBar(snack);
        QVERIFY(w.host->currentSnackBar());
        // bottom() is the last pixel inside, so a margin of 10 under the bar in a window of 1000
        // puts it at 989.
        QCOMPARE(w.host->currentSnackBar()->geometry().bottom(), 1000 - 10 - 1);
    }

    // A sheet keeps a readable width and stands centred on a wide window.
    void sheetKeepsAReadableWidth_data()
    {
        // Both wide windows expect the same readable width, while the window of 600 expects the
        // sheet to fill it.
        QTest::addColumn<SheetWidthCase>("row");
        QTest::newRow("1600 wide") << SheetWidthCase{1600, Theme::readableWidth};
        QTest::newRow("900 wide") << SheetWidthCase{900, Theme::readableWidth};
        QTest::newRow("600 wide") << SheetWidthCase{600, 600};
    }
    void sheetKeepsAReadableWidth()
    {
        QFETCH(SheetWidthCase, row);
        velto::test::TestWindow w(QSize(row.windowWidth, 800));
        watch(w.host->showBottomSheet(sheetWithButtons(200)));
        auto* sheet = qobject_cast<SheetLayer*>(w.host->topLayer());
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->progress(), 1.0);
        // The layer itself may span the window; the surface is the part that holds the content, so
        // its width is the one to check.
        const QRect surface = sheet->surfaceRect();
        QCOMPARE(surface.width(), row.expectedWidth);
        QVERIFY(qAbs(surface.center().x() - w.top.rect().center().x()) <= 1);
        // The content is as wide as the surface, with no padding at the sides.
        QCOMPARE(sheet->content()->geometry().width(), row.expectedWidth);
    }
};

// Provides main() with the application object that qApp refers to. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(RightToLeftKitTest)
#include "RightToLeftKitTest.moc"
