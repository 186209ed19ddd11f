/*
 * Drives the debt book screens as a merchant would, inside a test window over a store filled with
 * one book of four pages. The tests push a shell on the window's navigator, pick a screen through
 * its tabs, and check state, widgets and drawn pixels; one test fills a single card without a
 * store. Loading and animation run on the event loop, so tests wait for the state to finish before
 * reading figures, and for movement to end before comparing positions. Where the timing itself is
 * tested, the animation's clock is paused and set by hand.
 */
#include "backend/local/LocalBackendClient.h"
#include "common/views/SideNavigationPanel.h"
#include "debtbooks/AddDebtBookSheet.h"
#include "debtbooks/AddDebtPageSheet.h"
#include "debtbooks/CustomerSearchDialog.h"
#include "debtbooks/DailyDebtPaymentsSheet.h"
#include "debtbooks/DebtBookCard.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtBookShell.h"
#include "debtbooks/DebtBooksHomeShell.h"
#include "debtbooks/DebtBooksScreen.h"
#include "debtbooks/DebtBooksState.h"
#include "debtbooks/DebtOverviewScreen.h"
#include "debtbooks/DebtOverviewState.h"
#include "debtbooks/DebtPagesScreen.h"
#include "debtbooks/DebtPagesState.h"
#include "debtbooks/DebtShellBottomBar.h"
#include "support/Await.h"
#include "support/MerchantStore.h"
#include "support/TestWindow.h"
#include "ui/Animations.h"
#include "ui/CrossFade.h"
#include "ui/FloatingButton.h"
#include "ui/GrowInPicture.h"
#include "ui/OverlayLayer.h"
#include "ui/Overlays.h"
#include "ui/PressScale.h"
#include "ui/PullToRefresh.h"
#include "ui/RowEntrance.h"
#include "ui/ShimmerEffect.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QAbstractAnimation>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

using namespace velto;
using namespace velto::debtbooks;

namespace {

// A shop whose pages n = 1 to 4 sell 25,000 × n and are due from 2025-07-13 to 2025-07-16.
// Payments are 10,000, except 50,000 on page 2, so the pages still owe 15,000, 0, 65,000 and
// 90,000. Page 2 is thus the one settled page, and the book as a whole owes 170,000. The tests
// count on these four pages, so changing them changes the expected figures below.
struct ShopWithBooks
{
    test::MerchantStore m;
    QString customer = test::addCustomer(m.store.client(), m.merchant.id, QStringLiteral("أحمد علي"));
    QString book = test::insertReturningId(m.store.client(), QStringLiteral("debt_books"),
                                           RowMap{{"user_id", m.merchant.id},
                                                  {"name", QStringLiteral("دفتر السوق")},
                                                  {"color", QStringLiteral("#10b981")},
                                                  {"note", QStringLiteral("زبائن الحي")}});
    ShopWithBooks()
    {
        for (int n = 1; n <= 4; ++n) {
            const QString page = test::insertReturningId(
                m.store.client(), QStringLiteral("debt_pages"),
                RowMap{{"user_id", m.merchant.id},
                       {"book_id", book},
                       {"client_id", customer},
                       {"page_number", n},
                       {"page_name", QStringLiteral("صفحة رقم ") + QString::number(n)},
                       {"due_date", QDate(2025, 7, 12 + n).toString(Qt::ISODate)}});
            test::insertReturningId(m.store.client(), QStringLiteral("debt_entries"),
                                    RowMap{{"user_id", m.merchant.id},
                                           {"page_id", page},
                                           {"client_id", customer},
                                           {"item_name", QStringLiteral("سكر")},
                                           {"amount", 25000 * n}});
            // Page 2 sold 25,000 × 2 = 50,000, so this payment settles it exactly.
            test::insertReturningId(m.store.client(), QStringLiteral("debt_payments"),
                                    RowMap{{"user_id", m.merchant.id},
                                           {"page_id", page},
                                           {"client_id", customer},
                                           {"amount_paid", n == 2 ? 50000 : 10000},
                                           {"payment_date", QStringLiteral("2025-07-15")}});
        }
    }
};

// The debt books opened on the shop, at the overview.
struct OpenBooks
{
    // The shop is declared before the window so that it is destroyed after it: the shell was given
    // the shop's context and must not outlive it.
    ShopWithBooks f;
    test::TestWindow w;
    DebtBooksHomeShell* shell = new DebtBooksHomeShell(f.m.fx.context);
    DebtOverviewScreen* overview = nullptr;
    OpenBooks()
    {
        w.navigator->push(shell);
        // Null if the shell opens on some other screen, so a test that does not check the pointer
        // relies on the overview being the first one.
        overview = qobject_cast<DebtOverviewScreen*>(shell->currentScreen());
    }
};

using test::nothingMoves;

// How far in a list's row is drawn: 1 without an entrance effect.
qreal drawnOpacity(const QWidget* widget)
{
    // A missing widget also counts as fully drawn. Callers that expect 0 should first wait until
    // the row's widget exists.
    const auto* effect =
        widget ? qobject_cast<const ui::TransformEffect*>(widget->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1.0;
}

// The wheel turned two notches up over a scrolling view, as a merchant pulls it past its top.
void pullDown(QAbstractScrollArea* area)
{
    QWidget* viewport = area->viewport();
    const QPointF at(viewport->width() / 2.0, 40);
    for (int notch = 0; notch < 2; ++notch) {
        // An angle delta of 120 is one notch of a common wheel, and a positive one scrolls towards
        // the top. On a view already at its top it therefore pulls past the edge.
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers at once, so the view has handled both notches when pullDown returns.
        QCoreApplication::sendEvent(viewport, &event);
    }
}

// A frame of an animation, saved when a developer asks for pictures (VELTO_SHOTS=folder).
void saveFrame(QWidget* top, const QString& name)
{
    // Without the variable nothing is grabbed, and a normal run writes no files.
    const QString dir = qEnvironmentVariable("VELTO_SHOTS");
    if (!dir.isEmpty())
        top->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A colour on the way from `a` to `b`: each channel within theirs, and neither end.
bool between(const QColor& c, const QColor& a, const QColor& b)
{
    // The bounds are inclusive because a channel may be equal at both ends, and they are sorted
    // because it may fall as well as rise. Between (250, 250, 250) and (16, 185, 129), the colour
    // (133, 217, 190) passes, while (133, 240, 100) fails on blue. Alpha is not compared.
    const auto within = [](int v, int x, int y) { return v >= std::min(x, y) && v <= std::max(x, y); };
    return c != a && c != b && within(c.red(), a.red(), b.red()) && within(c.green(), a.green(), b.green()) &&
           within(c.blue(), a.blue(), b.blue());
}

} // namespace

class DebtViewsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the widgets are built and drawn with the
    // app's theme. The tests that read pixels depend on its colours.
    void initTestCase() { ui::Theme::apply(*qApp); }

    // Walks from the overview to the list of books and its add sheet, in one window. The order
    // matters: the sheet is opened from the books screen, and the book saved at the end is counted
    // against that screen's list.
    void theHomeShellOpensOnTheOverview()
    {
        ShopWithBooks f;
        test::TestWindow w;
        auto* shell = new DebtBooksHomeShell(f.m.fx.context);
        w.navigator->push(shell);
        QVERIFY(shell->usesSidePanel());
        auto* overview = qobject_cast<DebtOverviewScreen*>(shell->currentScreen());
        QVERIFY(overview);
        QTRY_VERIFY(!overview->state()->isLoading());
        QCOMPARE(overview->state()->figures().books, 1);
        // This tile counts pages. It says 4 because the settled page is counted too, although a
        // book's own list hides it.
        QCOMPARE(overview->tileValue(3)->text(), QStringLiteral("4"));
        // The date under the title: the day's name, its number in Latin digits, the month's name.
        const QDate today = f.m.fx.clock.today();
        // The list is kept in a variable because the iterators below point into it; searching a
        // temporary would leave them dangling.
        const auto labels = overview->findChildren<QLabel*>();
        const auto dateLabel = std::find_if(labels.cbegin(), labels.cend(), [&](const QLabel* label) {
            return label->text().contains(QLocale(QLocale::Arabic).monthName(today.month()));
        });
        QVERIFY(dateLabel != labels.cend());
        // The spaces around %1 keep a day such as 1 from matching inside 15, and arg writes the
        // number in Latin digits whatever the locale.
        QVERIFY2((*dateLabel)->text().contains(QStringLiteral(" %1 ").arg(today.day())),
                 qPrintable((*dateLabel)->text()));
        QVERIFY((*dateLabel)->text().startsWith(QLocale(QLocale::Arabic).dayName(today.dayOfWeek())));
        test::shoot(&w.top, QStringLiteral("debt-overview"));

        // Tab 0 is the list of books and tab 1 the overview. The screen is asked for after the
        // switch, since currentScreen follows the chosen tab.
        shell->selectTab(0);
        auto* books = qobject_cast<DebtBooksScreen*>(shell->currentScreen());
        QVERIFY(books);
        QTRY_VERIFY(!books->state()->isLoading());
        QCOMPARE(books->state()->shownBooks().size(), 1);
        QTest::qWait(50);
        test::shoot(&w.top, QStringLiteral("debt-books"));

        // The add sheet's colours each show their name under the circle, in a readable colour
        // (inside the sheet the names were once white on white).
        books->openAddSheet();
        QTRY_VERIFY(w.top.findChild<AddDebtBookSheet*>());
        // Gives the sheet time to finish opening before a swatch is grabbed.
        QTest::qWait(400);
        const auto swatches = w.top.findChild<AddDebtBookSheet*>()->findChildren<QToolButton*>();
        // The search takes in any tool button inside the sheet, so another one added there would
        // upset both this count and the index below.
        QCOMPARE(swatches.size(), 8);
        QToolButton* second = swatches.at(1);
        QCOMPARE(second->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY(!second->text().isEmpty());
        const QImage picture = second->grab().toImage();
        int dark = 0;
        // Only the bottom quarter is read, where the name stands under the circle: in a picture 80
        // pixels high, rows 60 to 79. A dark circle above cannot make up for an unreadable name.
        for (int y = picture.height() * 3 / 4; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                dark += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
        }
        // White text on white has a grey value of 255 and adds nothing, so more than 20 pixels
        // below 128 mean that the name is really drawn.
        QVERIFY2(dark > 20, qPrintable(QString::number(dark)));

        // The swatch that takes the check mark springs into place, then is drawn plainly.
        auto* sheet = w.top.findChild<AddDebtBookSheet*>();
        // The object names count from zero, so colour_3 is the fourth swatch, the one that
        // chooseColour(3) picks.
        auto* fourth = sheet->findChild<QToolButton*>(QStringLiteral("colour_3"));
        sheet->chooseColour(3);
        const auto* pop = qobject_cast<const ui::TransformEffect*>(fourth->graphicsEffect());
        // Checked right after the choice, while the spring is still at its start and the swatch is
        // drawn smaller than its full size.
        QVERIFY(pop && pop->scale() < 1);
        // Once the effect is taken off the button, Qt deletes it, so pop must not be used after
        // this line.
        QTRY_VERIFY(!fourth->graphicsEffect());

        // Finished from the keyboard: Tab leaves the note rather than typing into it, and Enter
        // in the name saves the book.
        auto* note = sheet->findChild<QPlainTextEdit*>(QStringLiteral("bookNote"));
        auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("bookName"));
        note->setFocus();
        QTRY_VERIFY(note->hasFocus());
        // A plain text edit takes Tab as a character by default, so the empty text and the lost
        // focus together show that the sheet has changed this.
        QTest::keyClick(note, Qt::Key_Tab);
        QVERIFY(note->toPlainText().isEmpty());
        QVERIFY(!note->hasFocus());
        const qsizetype before = books->state()->shownBooks().size();
        name->setFocus();
        // The shop's first book already has this name. The new one is saved all the same: names
        // may repeat, and the list grows by one.
        test::typeText(name, QStringLiteral("دفتر السوق"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!w.top.findChild<AddDebtBookSheet*>());
        QTRY_COMPARE(books->state()->shownBooks().size(), before + 1);
    }

    // The first figures dissolve the overview's shimmering outline, which then rests; after a reload
    // and once everything has come to rest nothing repaints.
    void theOverviewComesInThenRests()
    {
        OpenBooks opened;
        test::TestWindow& w = opened.w;
        DebtOverviewScreen* overview = opened.overview;
        QVERIFY(overview);
        // The effect is fetched while the outline is still in use. It stays on the placeholder
        // after the load, which lets the test ask it later whether it has stopped.
        auto* shimmer = qobject_cast<ui::ShimmerEffect*>(overview->placeholderView()->graphicsEffect());
        QVERIFY(shimmer);
        QTRY_VERIFY(!overview->state()->isLoading());
        QWidget* content = overview->contentView();
        QCOMPARE(overview->currentBody(), content);
        // A hidden outline that went on sweeping would keep a timer running for nothing.
        QVERIFY(!shimmer->isSweeping());
        // The second load makes sure that a reload does not start the outline or another movement
        // that never ends.
        test::run(overview->state()->loadDebtOverview());

        // The longer limit leaves room for the entrance and the reload's changes; QTRY_VERIFY
        // alone gives up after five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(nothingMoves(&w.top), 10000);
        QTest::qWait(300); // the last frame's repaint
        // Made only after the wait, so that the last frame's repaint is not counted. From here a
        // whole second must pass without a single paint.
        test::PaintCounter counter;
        QTest::qWait(1000);
        QCOMPARE(counter.paints, 0);
    }

    // The received card gives under the press; a release elsewhere cancels, a release on it opens
    // the day's payments.
    void theReceivedCardShrinksUnderThePress()
    {
        OpenBooks opened;
        test::TestWindow& w = opened.w;
        DebtOverviewScreen* overview = opened.overview;
        QTRY_VERIFY(!overview->state()->isLoading());
        // The content has an effect on it while it comes in. Waiting for it to go keeps the
        // entrance out of the press test.
        QTRY_VERIFY(!overview->contentView()->graphicsEffect());
        QWidget* card = overview->receivedCard();
        ui::PressScale* press = overview->receivedCardPress();
        const QPoint middle = card->rect().center();

        QTest::mousePress(card, Qt::LeftButton, {}, middle);
        QVERIFY(press->isPressed());
        // Setting the clock by hand takes the shrink to its 200 ms mark at once, so the scale can
        // be compared exactly and not after a guessed wait.
        press->animation()->setCurrentTime(200);
        QCOMPARE(press->scale(), 0.98);
        // The point lies outside the card, up and to the left. The card still receives this
        // release, as it would with the mouse held, and must tell from the position that it is no
        // click.
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(-20, -20));
        QVERIFY(!press->isPressed());
        // That no sheet opens can only be seen after giving one the time to appear.
        QTest::qWait(300);
        QVERIFY(!w.top.findChild<DailyDebtPaymentsSheet*>());

        QTest::mousePress(card, Qt::LeftButton, {}, middle);
        QTest::mouseRelease(card, Qt::LeftButton, {}, middle);
        QTRY_VERIFY(w.top.findChild<DailyDebtPaymentsSheet*>());
    }

    // A book's page cards come in one after another, the first 300 ms after the list is built and
    // each next one 100 ms later; a search that changes their number dissolves the list into the
    // new one and plays the entrance again.
    void pageCardsComeInOneAfterAnother()
    {
        ShopWithBooks f;
        test::TestWindow w;
        auto* shell = new DebtBookShell(f.m.fx.context, f.book, QStringLiteral("دفتر السوق"),
                                        QStringLiteral("#10b981"), {});
        w.navigator->push(shell);
        auto* pages = qobject_cast<DebtPagesScreen*>(shell->currentScreen());
        QTRY_VERIFY(!pages->state()->isLoading());
        // The shop's page 2 is settled and hidden, so the list has three cards: rows 0, 1 and 2
        // show pages 1, 3 and 4.
        ui::RowEntrance* entrance = pages->cardsEntrance();
        QVERIFY(entrance->running());
        // With the clock paused the test alone moves the time, so a slow machine cannot change
        // what a card looks like at a given moment.
        entrance->clock()->pause();
        entrance->clock()->setCurrentTime(250);
        // The list makes its row widgets as it needs them. A row without one would read as opacity
        // 1 and fail the check below for the wrong reason.
        QTRY_VERIFY(pages->list()->widgetFor(2));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(drawnOpacity(pages->list()->widgetFor(row)), 0.0);
        // The cards start at 300, 400 and 500 ms. At 450 the first is 150 ms into its entrance,
        // the second 50 ms, and the third has not begun.
        entrance->clock()->setCurrentTime(450);
        QVERIFY(drawnOpacity(pages->list()->widgetFor(0)) > drawnOpacity(pages->list()->widgetFor(1)));
        QVERIFY(drawnOpacity(pages->list()->widgetFor(1)) > 0);
        QCOMPARE(drawnOpacity(pages->list()->widgetFor(2)), 0.0);
        entrance->clock()->resume();
        QTRY_VERIFY(!entrance->running());
        for (int row = 0; row < 3; ++row)
            QVERIFY(!pages->list()->widgetFor(row)->graphicsEffect());

        // The key is set first, so that "3" is looked up among the page numbers. It leaves one
        // card of three, and this change in number is what sets off the dissolve.
        pages->state()->setSearchKey(QStringLiteral("page_number"));
        pages->searchEdit()->setText(QStringLiteral("3"));
        QCOMPARE(pages->state()->shownPages().size(), 1);
        // Checked with no wait in between: the search must start both the dissolve and the new
        // entrance by the time setText returns.
        QVERIFY(ui::crossFadeClock(pages->list()->parentWidget()));
        QVERIFY(entrance->running());
    }

    void theOverviewGrowsInAfterTheFirstFigures_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1600;
        QTest::newRow("narrow") << test::narrowShotWidth;
    }

    // After the first figures the content grows into place over 1.2 s: a picture of it, first
    // nothing but what lies behind it, fading in from 0.36 s on, then the content itself.
    void theOverviewGrowsInAfterTheFirstFigures()
    {
        QFETCH(int, width);
        ShopWithBooks f;
        test::TestWindow w(QSize(width, 1000));
        auto* shell = new DebtBooksHomeShell(f.m.fx.context);
        w.navigator->push(shell);
        auto* overview = qobject_cast<DebtOverviewScreen*>(shell->currentScreen());
        QWidget* content = overview->contentView();
        // The growth begins only once the first figures are in, so its clock does not exist before
        // that.
        QTRY_VERIFY(ui::growInPictureClock(content));
        QVariantAnimation* clock = ui::growInPictureClock(content);
        // Paused so that the frames below can be set one by one. The dissolve from the outline has
        // its own clock and goes on meanwhile.
        clock->pause();
        QCOMPARE(clock->duration(), 1200);
        // While the outline is still dissolving it would mix into the colours read below, so it
        // must be gone before the first frame is taken.
        QTRY_VERIFY(!ui::crossFadeClock(content->parentWidget()));
        QWidget* tile = overview->tileValue(1)->parentWidget();
        // One fixed point near the tile's lower edge, in window coordinates. It is worked out once
        // from the final layout, so the same spot is read in each frame however large the picture
        // is drawn.
        const QPoint spot = tile->mapTo(&w.top, QPoint(tile->width() / 2, tile->height() - 6));
        const QString stem = QStringLiteral("debt-overview-entrance-") + QString::number(width);
        // Sets the clock, saves the frame if asked, and gives the colour at the spot. Grabbing
        // paints the window at once, so no turn of the event loop is needed in between.
        const auto frame = [&](int ms) {
            clock->setCurrentTime(ms);
            saveFrame(&w.top, stem + QLatin1Char('-') + QString::number(ms));
            return w.top.grab().toImage().pixelColor(spot);
        };
        const QColor behind = frame(0);
        // 300 ms is still before the fade begins at 360, so the spot must look just as it did at
        // 0.
        QCOMPARE(frame(300), behind);
        // 780 ms lies halfway between the start of the fade at 360 and the end at 1,200, so the
        // colour should be neither end's.
        const QColor middle = frame(780);
        // Taken for the saved pictures only; its colour is not used.
        frame(1000);
        clock->resume();
        // The clock goes away with the picture at the end of the growth, so the pointer taken
        // above is not used after this.
        QTRY_VERIFY(!ui::growInPictureClock(content));
        saveFrame(&w.top, stem + QStringLiteral("-end"));
        const QColor shown = w.top.grab().toImage().pixelColor(spot);
        // Without this difference the spot would prove nothing, as no colour could lie between two
        // equal ones.
        QVERIFY(shown != behind);
        QVERIFY2(between(middle, behind, shown), qPrintable(middle.name() + QLatin1Char(' ') + behind.name() +
                                                            QLatin1Char(' ') + shown.name()));

        // Later figures change the content in place, without another entrance.
        test::run(overview->state()->loadDebtOverview());
        QVERIFY(!ui::growInPictureClock(content));
    }

    // Pulling the overview down reloads the figures while the content stays on screen.
    void pullingTheOverviewKeepsItsContentUntilTheFigures()
    {
        OpenBooks opened;
        DebtOverviewScreen* overview = opened.overview;
        QTRY_VERIFY(!overview->state()->isLoading());
        QWidget* content = overview->contentView();
        // A second book goes into the store behind the screen's back, so a figure of 2 can only
        // come from the reload.
        test::insertReturningId(
            opened.f.m.store.client(), QStringLiteral("debt_books"),
            RowMap{{"user_id", opened.f.m.merchant.id}, {"name", QStringLiteral("دفتر الجملة")}});
        // Notes which view is on screen at each change of the state. A loading view shown only
        // briefly in the middle of the reload would be caught here and missed by a check at the
        // end.
        QList<QWidget*> bodies;
        connect(overview->state(), &DebtOverviewState::changed, this,
                [&] { bodies.append(overview->currentBody()); });
        pullDown(qobject_cast<QAbstractScrollArea*>(content));
        // Checked straight after the pull, before the event loop runs again: starting the reload
        // must not swap the view.
        QCOMPARE(overview->currentBody(), content);
        QTRY_COMPARE(overview->state()->figures().books, 2);
        QTRY_VERIFY(!overview->pull()->isRefreshing());
        QCOMPARE(overview->tileValue(2)->text(), QStringLiteral("2"));
        // Without a recorded change the loop below would pass without checking anything.
        QVERIFY(!bodies.isEmpty());
        for (QWidget* body : std::as_const(bodies))
            QCOMPARE(body, content);
        QVERIFY(!overview->pull()->ring()->isVisible());
    }

    // Pulling the books list down reloads it without the loading view; the search stays applied.
    void pullingTheBooksKeepsTheListAndTheSearch()
    {
        OpenBooks opened;
        opened.shell->selectTab(0);
        auto* books = qobject_cast<DebtBooksScreen*>(opened.shell->currentScreen());
        QTRY_VERIFY(!books->state()->isLoading());
        // The search is set before the pull and matches the one book there is.
        books->searchEdit()->setText(QStringLiteral("دفتر"));
        QCOMPARE(books->state()->shownBooks().size(), 1);
        const QString uid = opened.f.m.merchant.id;
        test::insertReturningId(opened.f.m.store.client(), QStringLiteral("debt_books"),
                                RowMap{{"user_id", uid}, {"name", QStringLiteral("دفتر الجملة")}});
        // Of the two new books only the first has the searched word in its name. After the reload
        // the state therefore holds 3 books and shows 2.
        test::insertReturningId(opened.f.m.store.client(), QStringLiteral("debt_books"),
                                RowMap{{"user_id", uid}, {"name", QStringLiteral("مواد البناء")}});
        // Taken before the pull, as the view that must stay on screen through each change the
        // reload brings.
        QWidget* listView = books->currentBody();
        QList<QWidget*> bodies;
        connect(books->state(), &DebtBooksState::changed, this, [&] { bodies.append(books->currentBody()); });
        pullDown(books->list());
        QTRY_COMPARE(books->state()->allBooks().size(), 3);
        QTRY_VERIFY(!books->pull()->isRefreshing());
        QCOMPARE(books->state()->shownBooks().size(), 2);
        // The label counts the books that match the search, not the 3 that were loaded.
        QCOMPARE(books->countLabel()->text(), QStringLiteral("2 دفتر"));
        QCOMPARE(books->searchEdit()->text(), QStringLiteral("دفتر"));
        for (QWidget* body : std::as_const(bodies))
            QCOMPARE(body, listView);
    }

    // Each list's add button floats over the list's bottom corner at the end of the reading
    // (the left), the list leaving room for it at its end, and opens its add sheet.
    void theAddButtonsFloatOverTheLists()
    {
        OpenBooks opened;
        test::TestWindow& w = opened.w;
        opened.shell->selectTab(0);
        auto* books = qobject_cast<DebtBooksScreen*>(opened.shell->currentScreen());
        QTRY_VERIFY(!books->state()->isLoading());
        // The button and the stacked view share a parent, so their geometries can be compared
        // without mapping. QRect::bottom() is the last row inside the rectangle, for both alike:
        // if the view ends at row 799, the button must end at 799 less the margin.
        const auto sitsInTheCorner = [](QAbstractButton* button) {
            QWidget* anchor =
                button->parentWidget()->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
            const QRect box = anchor->geometry();
            return button->isVisible() &&
                   button->geometry().left() == box.left() + ui::FloatingButton::margin &&
                   button->geometry().bottom() == box.bottom() - ui::FloatingButton::margin;
        };
        QVERIFY(sitsInTheCorner(books->addButton()));
        QTest::mouseClick(books->addButton(), Qt::LeftButton);
        QTRY_VERIFY(w.top.findChild<AddDebtBookSheet*>());

        // The book's shell goes on the same navigator while the add book sheet is still open. The
        // sheets are looked up by type, so the first one cannot be mistaken for the second.
        auto* bookShell = new DebtBookShell(opened.f.m.fx.context, opened.f.book,
                                            QStringLiteral("دفتر السوق"), QStringLiteral("#10b981"), {});
        w.navigator->push(bookShell);
        auto* pages = qobject_cast<DebtPagesScreen*>(bookShell->currentScreen());
        QTRY_VERIFY(!pages->state()->isLoading());
        // The same corner rule holds for the pages list, measured against the stacked view of its
        // own screen.
        QVERIFY(sitsInTheCorner(pages->addButton()));
        QTest::mouseClick(pages->addButton(), Qt::LeftButton);
        QTRY_VERIFY(w.top.findChild<AddDebtPageSheet*>());
    }

    // A book's card gives the figures of its pages added up: a page paid past its items shows as
    // more paid than sold, and it settles no other page's debt.
    void theBookCardAddsUpItsPages_data()
    {
        QTest::addColumn<QList<int>>("items");
        // Entry i of items and entry i of paid belong to the same page, so the two lists of a row
        // must be of equal length.
        QTest::addColumn<QList<int>>("paid");
        QTest::addColumn<QString>("amounts");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QString>("share");
        QTest::newRow("part paid") << QList<int>{1000} << QList<int>{250} << QStringLiteral("250 / 1,000 د.ع")
                                   << QStringLiteral("750 د.ع") << QStringLiteral("25.0%");
        // Paid past its items, the book shows 0 remaining and not -400, while the share is not
        // capped: 1,000 / 600 is 166.7%.
        QTest::newRow("paid past its items")
            << QList<int>{600} << QList<int>{1000} << QStringLiteral("1,000 / 600 د.ع")
            << QStringLiteral("0 د.ع") << QStringLiteral("166.7%");
        // The first page owes 100 and the second is paid 100 too much. Subtracting the book's sums
        // would give 200 - 200 = 0; the card must show 100, because what remains is added up page
        // by page. The share does come from the sums, hence 100.0%.
        QTest::newRow("one page paid past, another owing")
            << QList<int>{100, 100} << QList<int>{0, 200} << QStringLiteral("200 / 200 د.ع")
            << QStringLiteral("100 د.ع") << QStringLiteral("100.0%");
    }
    void theBookCardAddsUpItsPages()
    {
        QFETCH(QList<int>, items);
        QFETCH(QList<int>, paid);
        QFETCH(QString, amounts);
        QFETCH(QString, remaining);
        QFETCH(QString, share);
        // Builds a row from plain literals, with values of any type QVariant can hold.
        const auto row = [](std::initializer_list<std::pair<const char*, QVariant>> cells) {
            RowMap r;
            for (const auto& [key, value] : cells)
                r.insert(QString::fromLatin1(key), value);
            return r;
        };
        RowList pages, entries, payments;
        for (int i = 0; i < items.size(); ++i) {
            const QString id = QStringLiteral("p") + QString::number(i);
            pages.append(row({{"id", id}, {"book_id", QStringLiteral("b")}}));
            // Entries and payments name only their page. They reach the book through the page's
            // book_id, so a page missing from the list would take its amounts out of the totals.
            entries.append(row({{"page_id", id}, {"amount", items.at(i)}}));
            payments.append(row({{"page_id", id}, {"amount_paid", paid.at(i)}}));
        }
        // The totals are worked out from lists alone, so this test needs no store and no screen.
        const RowList books = withBookTotals({row({{"id", QStringLiteral("b")}})}, pages, entries, payments);
        DebtBookCard card;
        card.setRow(books.at(0));
        // Takes out the invisible marks that set the direction of text. They keep numbers in order
        // within Arabic, but would make a comparison with the plain text fail.
        const auto plain = [](QString text) {
            text.remove(QRegularExpression(
                QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]")));
            return text;
        };
        QCOMPARE(plain(card.amountsLabel()->text()), amounts);
        QCOMPARE(plain(card.remainingLabel()->text()), remaining);
        QCOMPARE(card.shareLabel()->text(), share);
    }

    // Scrolled to its end, the list of books shows its last card whole above the add button, at the
    // wide and the narrow frame alike.
    void theLastBookClearsTheAddButton_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1600;
        QTest::newRow("narrow") << test::narrowShotWidth;
    }
    // Eleven more books join the shop's own, enough to make the list longer than the window at
    // both widths.
    void theLastBookClearsTheAddButton()
    {
        QFETCH(int, width);
        ShopWithBooks f;
        for (int n = 0; n < 11; ++n)
            test::insertReturningId(f.m.store.client(), QStringLiteral("debt_books"),
                                    RowMap{{"user_id", f.m.merchant.id},
                                           {"name", QStringLiteral("دفتر ") + QString::number(n + 2)},
                                           {"color", QStringLiteral("#3b82f6")}});
        test::TestWindow w(QSize(width, 1000));
        auto* shell = new DebtBooksHomeShell(f.m.fx.context);
        w.navigator->push(shell);
        shell->selectTab(0);
        auto* books = qobject_cast<DebtBooksScreen*>(shell->currentScreen());
        // Rows count from zero, so with 12 books the last card is row 11.
        QTRY_COMPARE(books->state()->shownBooks().size(), 12);
        auto* list = books->findChild<ui::VirtualColumn*>(QStringLiteral("bookList"));
        // The entrance must be over before scrolling, since a moving card has no settled place to
        // measure.
        QTRY_VERIFY(nothingMoves(&w.top));
        QScrollBar* bar = list->verticalScrollBar();
        // If everything fitted without scrolling, the test would say nothing about the room left
        // at the end.
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        // The row far down gets its widget only once the list has been scrolled near it.
        QTRY_VERIFY(list->widgetFor(11) && list->widgetFor(11)->isVisible());
        QTRY_VERIFY(nothingMoves(&w.top));
        QWidget* last = list->widgetFor(11);
        // The card and the button have different parents, so both are mapped to the window before
        // they are compared.
        const QRect card(last->mapTo(&w.top, QPoint(0, 0)), last->size());
        QAbstractButton* add = books->addButton();
        const QRect button(add->mapTo(&w.top, QPoint(0, 0)), add->size());
        QVERIFY2(!card.intersects(button), qPrintable(QStringLiteral("card %1,%2 %3x%4, button at %5,%6")
                                                          .arg(card.x())
                                                          .arg(card.y())
                                                          .arg(card.width())
                                                          .arg(card.height())
                                                          .arg(button.x())
                                                          .arg(button.y())));
        const QRect viewport(list->viewport()->mapTo(&w.top, QPoint(0, 0)), list->viewport()->size());
        // Clearing the button is not enough: a card cut off at the view's edge would pass that
        // check, so it must also lie whole inside the viewport.
        QVERIFY(viewport.contains(card));
        test::shoot(&w.top, QStringLiteral("debt-books-end-") + QString::number(width));
    }

    void theNarrowShellHasTheBottomBar()
    {
        ShopWithBooks f;
        test::TestWindow w(QSize(test::narrowShotWidth, 1000));
        auto* shell = new DebtBooksHomeShell(f.m.fx.context);
        w.navigator->push(shell);
        QTRY_VERIFY(shell->bottomBar());
        QVERIFY(!shell->usesSidePanel());
        // The same shell must change its layout when the window is resized, not only when it is
        // built. At 901 pixels it has to be back to the side panel.
        w.top.resize(901, 1000);
        QTRY_VERIFY(shell->usesSidePanel());
    }

    void aBookShellOpensOnItsPages()
    {
        ShopWithBooks f;
        test::TestWindow w;
        // The shell gets the book's name and colour along with its id, so they are not read from
        // the store for the title.
        auto* shell = new DebtBookShell(f.m.fx.context, f.book, QStringLiteral("دفتر السوق"),
                                        QStringLiteral("#10b981"), {});
        w.navigator->push(shell);
        auto* pages = qobject_cast<DebtPagesScreen*>(shell->currentScreen());
        QVERIFY(pages);
        QTRY_VERIFY(!pages->state()->isLoading());
        // Page 2 is settled (50,000 bought, 50,000 paid) and hidden after the load.
        QCOMPARE(pages->state()->shownPages().size(), 3);
        QTest::qWait(50);
        test::shoot(&w.top, QStringLiteral("debt-pages"));

        pages->openAddDebtPageSheet();
        QTRY_VERIFY(w.top.findChild<AddDebtPageSheet*>());
        auto* sheet = w.top.findChild<AddDebtPageSheet*>();
        // The sheet opens with the same date that the state gives as its default, one month after
        // the day the shop's payments are dated.
        QCOMPARE(sheet->dueDate(), QDate(2025, 8, 15));
        QTest::qWait(300);
        test::shoot(&w.top, QStringLiteral("debt-add-page"));
    }

    // The merchant's round: the overview, the books, a new book, its first page, the overview's
    // figures moving with them, and a book that still owes refused its deletion. Each screen is
    // shot at both widths when VELTO_SHOTS names a folder.
    void theMerchantsRoundThroughTheBooks()
    {
        OpenBooks opened;
        test::TestWindow& w = opened.w;
        DebtBooksHomeShell* shell = opened.shell;
        DebtOverviewScreen* overview = opened.overview;
        QTRY_VERIFY(!overview->state()->isLoading());
        // Waiting for stillness before each picture keeps half-finished movements out of it, and
        // keeps a late animation from running into the next step.
        QTRY_VERIFY(nothingMoves(&w.top));
        test::shoot(&w.top, QStringLiteral("round-1-overview"));

        shell->selectTab(0);
        auto* books = qobject_cast<DebtBooksScreen*>(shell->currentScreen());
        QTRY_VERIFY(!books->state()->isLoading());
        // The cards' entrance starts with the list, so it must already be running in the moment
        // the load ends.
        QVERIFY(books->cardsEntrance()->running());
        QTRY_VERIFY(nothingMoves(&w.top));
        test::shoot(&w.top, QStringLiteral("round-2-books"));

        // The book that owes cannot go.
        books->requestDeletion(0);
        auto* refusal = w.top.findChild<ui::SnackBar*>();
        QVERIFY(refusal);
        QVERIFY2(refusal->text().startsWith(QStringLiteral("لا يمكن حذف هذا الدفتر")),
                 qPrintable(refusal->text()));
        // Lets the message finish appearing for the picture.
        QTest::qWait(400);
        test::shoot(&w.top, QStringLiteral("round-3-book-refused"));
        QCOMPARE(books->state()->allBooks().size(), 1);

        QTest::mouseClick(books->addButton(), Qt::LeftButton);
        QTRY_VERIFY(w.top.findChild<AddDebtBookSheet*>());
        auto* addBook = w.top.findChild<AddDebtBookSheet*>();
        addBook->nameEdit()->setText(QStringLiteral("دفتر الجملة"));
        addBook->noteEdit()->setPlainText(QStringLiteral("تجار الجملة في المنطقة الصناعية"));
        // 7 is the last of the eight colours, as they count from zero.
        addBook->chooseColour(7);
        // The sheet's opening starts a turn of the event loop after it is asked for.
        QTRY_COMPARE(ui::OverlayHost::of(addBook)->layerOf(addBook)->progress(), 1.0);
        QTRY_VERIFY(nothingMoves(&w.top));
        test::shoot(&w.top, QStringLiteral("round-4-add-book"));
        addBook->save();
        // The list is waited for first and the sheet's closing second; the picture needs both.
        QTRY_COMPARE(books->state()->shownBooks().size(), 2);
        QTRY_VERIFY(!w.top.findChild<AddDebtBookSheet*>());
        QTRY_VERIFY(nothingMoves(&w.top));
        test::shoot(&w.top, QStringLiteral("round-5-book-added"));

        // The new book is found by its name, so the test does not depend on how the list is
        // ordered. -1 marks that it was not found and is caught before it is used as a row.
        int added = -1;
        for (int i = 0; i < books->state()->shownBooks().size(); ++i)
            if (books->state()->shownBooks().at(i).text(QStringLiteral("name")) ==
                QStringLiteral("دفتر الجملة"))
                added = i;
        QVERIFY(added >= 0);
        books->openDebtBook(added);
        QTRY_VERIFY(qobject_cast<DebtBookShell*>(w.navigator->top()));
        auto* bookShell = qobject_cast<DebtBookShell*>(w.navigator->top());
        auto* pages = qobject_cast<DebtPagesScreen*>(bookShell->currentScreen());
        QTRY_VERIFY(!pages->state()->isLoading());
        QTRY_VERIFY(nothingMoves(&w.top));
        test::shoot(&w.top, QStringLiteral("round-6-empty-book"));

        QTest::mouseClick(pages->addButton(), Qt::LeftButton);
        QTRY_VERIFY(w.top.findChild<AddDebtPageSheet*>());
        auto* addPage = w.top.findChild<AddDebtPageSheet*>();
        addPage->pickCustomer();
        QTRY_VERIFY(w.top.findChild<CustomerSearchDialog*>());
        auto* picker = w.top.findChild<CustomerSearchDialog*>();
        // The customers are loaded after the dialog opens, so its list is empty for a moment.
        QTRY_VERIFY(!picker->showsNoResults());
        QTRY_VERIFY(nothingMoves(&w.top));
        test::shoot(&w.top, QStringLiteral("round-7-customer-picker"));
        // The row's name is written in ink the merchant can read, not only set on its label.
        auto* name = picker->findChild<QLabel*>(QStringLiteral("customerName"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("أحمد علي"));
        const QImage drawn = name->grab().toImage();
        int ink = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                ink += drawn.pixelColor(x, y).lightness() < 110 ? 1 : 0;
        QVERIFY2(ink > 20, "the customer's name is not drawn");
        // The shop has a single customer, so row 0 is the one whose name was just checked.
        picker->choose(0);
        QTRY_COMPARE(addPage->customerEdit()->text(), QStringLiteral("أحمد علي"));
        test::run(addPage->fillNumber());
        test::run(addPage->fillName());
        // Numbers start again in each book: the other book's pages 1 to 4 do not count here.
        QCOMPARE(addPage->numberEdit()->text(), QStringLiteral("1"));
        addPage->limitEdit()->setText(QStringLiteral("500000"));
        QTRY_VERIFY(nothingMoves(&w.top));
        test::shoot(&w.top, QStringLiteral("round-8-add-page"));
        test::run(addPage->save());
        // A new page has nothing remaining, like a settled one, yet it must be shown and not
        // hidden with those.
        QTRY_COMPARE(pages->state()->shownPages().size(), 1);
        QTRY_VERIFY(!w.top.findChild<AddDebtPageSheet*>());
        QTRY_VERIFY(nothingMoves(&w.top));
        test::shoot(&w.top, QStringLiteral("round-9-first-page"));

        // Back on the overview the new book and its page are counted.
        w.navigator->pop();
        // The cast gives QCOMPARE two pointers of the same type, which it needs to compile.
        QTRY_COMPARE(w.navigator->top(), static_cast<ui::Page*>(shell));
        shell->selectTab(1);
        // The pointer is fetched again after the switch back, so the check reads the screen that
        // is now shown and not one kept from the start.
        overview = qobject_cast<DebtOverviewScreen*>(shell->currentScreen());
        QTRY_VERIFY(!overview->state()->isLoading());
        QCOMPARE(overview->state()->figures().books, 2);
        // The shop's four pages, the settled one among them, and the new one.
        QCOMPARE(overview->state()->figures().pages, 5);
        QCOMPARE(overview->tileValue(2)->text(), QStringLiteral("2"));
        QCOMPARE(overview->tileValue(3)->text(), QStringLiteral("5"));
    }
};

// Runs the tests on a full QApplication, which widgets need. The moc include below belongs to the
// Q_OBJECT class declared in this .cpp file.
QTEST_MAIN(DebtViewsTest)
#include "DebtViewsTest.moc"
