/*
 * Drives the page stack of a Navigator and checks which page is on top, which pages are gone and
 * what each push hands back. A push or replace returns a task that ends when its page leaves the
 * stack; watch() exposes it as a shared Outcome with done and value, and completes() sees it
 * through to its end. The earlier tests call a bare Navigator directly. The later ones use a
 * TestWindow, whose navigator starts with the page home, and send keys or mouse buttons to a
 * widget inside the page, so that the gesture has to find its own way to the navigator.
 */
#include "ui/Navigator.h"

#include "TaskWatch.h"
#include "support/TestWindow.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/WriteHold.h"

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace velto::ui;
using velto::ui::test::completes;
using velto::ui::test::watch;
using Outcome = velto::ui::test::Outcome<QVariant>;

namespace {

// The page is made without a parent. Pushing it hands it to the navigator, which deletes it some
// time after it has left the stack.
Page* page(const QString& title)
{
    auto* p = new Page;
    p->setTitle(title);
    return p;
}

// The ways of asking to go back, and keys that must not.
enum class Gesture
{
    Escape,
    AltLeft,
    MouseBack,
    Left,
    ShiftEscape,
    MouseForward
};

// Sends one full press and release to target. Mouse clicks give no position, so QTest places them
// at the centre of the widget.
void make(Gesture gesture, QWidget* target)
{
    switch (gesture) {
    case Gesture::Escape:
        QTest::keyClick(target, Qt::Key_Escape);
        break;
    case Gesture::AltLeft:
        QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier);
        break;
    case Gesture::Left:
        QTest::keyClick(target, Qt::Key_Left);
        break;
    case Gesture::ShiftEscape:
        QTest::keyClick(target, Qt::Key_Escape, Qt::ShiftModifier);
        break;
    case Gesture::MouseBack:
        QTest::mouseClick(target, Qt::BackButton);
        break;
    case Gesture::MouseForward:
        QTest::mouseClick(target, Qt::ForwardButton);
        break;
    }
}

// A page with a field that has the focus, as most pages have.
Page* pageWithField(const QString& title, QLineEdit** field)
{
    // The new edit is stored through field, so the pointer must not be null; the page owns the
    // edit as its parent.
    Page* p = page(title);
    auto* column = new QVBoxLayout(p);
    *field = new QLineEdit(p);
    column->addWidget(*field);
    column->addStretch();
    return p;
}

} // namespace

class NavigatorTest : public QObject
{
    Q_OBJECT
private slots:
    void pushThenPopCompletesWithTheResult()
    {
        Navigator nav;
        // The page is on the stack as soon as push() returns, so the task can be ignored where the
        // test needs the page only as a base.
        nav.push(page("root"));
        auto* second = page("second");
        auto result = watch(nav.push(second));
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.top(), second);
        QVERIFY(nav.canPop());

        // The QPointer becomes null when the page is deleted; the raw pointer would give no sign
        // of it.
        QPointer<Page> gone = second;
        QVERIFY(nav.pop(QStringLiteral("picked")));
        // The pop returns before the awaiting code runs.
        QVERIFY(!result->done);
        // The page is off the stack but not yet deleted, so it can still be asked here. Once
        // events have been processed, the raw pointer must not be used any more.
        QVERIFY(!second->isMounted());
        QVERIFY(completes(result));
        QCOMPARE(result->value.toString(), QStringLiteral("picked"));
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.top()->title(), QStringLiteral("root"));
        QTRY_VERIFY(gone.isNull()); // deleted later, so its state objects are released
    }

    void finishClosesThePageWhereverItStands()
    {
        Navigator nav;
        nav.push(page("root"));
        auto* middle = page("middle");
        auto middleResult = watch(nav.push(middle));
        auto topResult = watch(nav.push(page("top")));

        // Of three pages the middle one leaves: its own push completes with 42, the depth drops
        // from 3 to 2, and the page above stays on top with its task still pending.
        QVERIFY(middle->finish(42));
        QVERIFY(completes(middleResult));
        QCOMPARE(middleResult->value.toInt(), 42);
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.top()->title(), QStringLiteral("top"));
        QVERIFY(!topResult->done);
    }

    void theLastPageStays()
    {
        Navigator nav;
        auto* root = page("root");
        auto rootResult = watch(nav.push(root));
        // With a single page canPop() is false, and both pop() and finish() refuse by returning
        // false. Callers have to look at that value, because the page stays mounted and its push
        // stays pending.
        QVERIFY(!nav.canPop());
        QVERIFY(!nav.pop());
        QVERIFY(!root->finish());
        QCOMPARE(nav.depth(), 1);
        QVERIFY(root->isMounted());
        // A completion reaches the awaiting code through the event loop, so events get time to run
        // before the task is found still pending.
        QTest::qWait(10);
        QVERIFY(!rootResult->done);
    }

    void replaceCompletesTheReplacedPageWithNull()
    {
        Navigator nav;
        nav.push(page("root"));
        auto replacedResult = watch(nav.push(page("login")));
        auto* shell = page("shell");
        auto shellResult = watch(nav.replace(shell));

        QVERIFY(completes(replacedResult));
        QVERIFY(replacedResult->value.isNull());
        // The shell takes the place of the login page, so the depth stays 2 and root remains at
        // the bottom.
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.top(), shell);
        QCOMPARE(nav.pages().first()->title(), QStringLiteral("root"));

        // The new page's own task follows the new page.
        QVERIFY(nav.pop(QStringLiteral("bye")));
        QVERIFY(completes(shellResult));
        QCOMPARE(shellResult->value.toString(), QStringLiteral("bye"));
    }

    void replaceAllLeavesOnlyTheNewPage()
    {
        Navigator nav;
        QList<std::shared_ptr<Outcome>> old;
        // QPointers, because these pages are deleted while the test still wants to ask about them.
        QList<QPointer<Page>> oldPages;
        for (const char* title : {"a", "b", "c"}) {
            auto* p = page(title);
            oldPages.append(p);
            old.append(watch(nav.push(p)));
        }
        QList<Page*> seenTops;
        // Connected after the three pushes, so the list holds just the changes that replaceAll()
        // causes. Removing the pages one by one with a signal each time would add "b" or "a" to
        // it.
        connect(&nav, &Navigator::topChanged, this, [&](Page* top) { seenTops.append(top); });
        auto* fresh = page("fresh");
        nav.replaceAll(fresh);

        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.top(), fresh);
        for (const auto& outcome : old) {
            QVERIFY(completes(outcome));
            QVERIFY(outcome->value.isNull());
        }
        // No old page ever became visible again on the way.
        QCOMPARE(seenTops, QList<Page*>{fresh});
        for (const auto& p : oldPages)
            QTRY_VERIFY(p.isNull());
    }

    void onlyTheTopPageIsVisible()
    {
        Navigator nav;
        nav.resize(400, 300);
        auto* root = page("root");
        auto* second = page("second");
        nav.push(root);
        nav.push(second);
        nav.show();
        // isVisible() is true for a child only while its ancestors are shown as well, so the
        // navigator must be on the screen before the pages are asked.
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        QVERIFY(second->isVisible());
        QVERIFY(!root->isVisible());
        QCOMPARE(second->geometry(), nav.rect());
        nav.pop();
        // No waiting here: pop() has shown the page below by the time it returns.
        QVERIFY(root->isVisible());
    }

    void guardTellsWhetherTheScreenStillExists()
    {
        Navigator nav;
        nav.push(page("root"));
        auto* screen = page("screen");
        auto* child = new QWidget(screen);
        nav.push(screen);
        // The guard is built on a widget inside the page but answers for the page around it, which
        // is why it can report "gone" while that widget still exists.
        const PageGuard guard(child);
        QVERIFY(!guard.gone());
        QPointer<QWidget> watched(child);
        nav.pop();
        // Popped but not yet deleted: the guard already says "gone".
        QVERIFY(watched);
        QVERIFY(guard.gone());
        QTRY_VERIFY(!watched);
        // The guard can still be asked after its widget has been deleted, so code that resumes
        // after a wait can check it before it touches the widget.
        QVERIFY(guard.gone());
    }

    void aDeletedPageLeavesTheStack()
    {
        Navigator nav;
        nav.push(page("root"));
        auto* doomed = page("doomed");
        auto result = watch(nav.push(doomed));
        // Deleting a page directly takes it off the stack during the delete. Its push then
        // completes with null, so code awaiting the page is not left hanging.
        delete doomed;
        QCOMPARE(nav.depth(), 1);
        QVERIFY(completes(result));
        QVERIFY(result->value.isNull());
    }

    void destroyingTheNavigatorCompletesPendingPushes()
    {
        auto* nav = new Navigator;
        auto root = watch(nav->push(page("root")));
        auto top = watch(nav->push(page("top")));
        // Both pages are still on the stack, the first one included, and both pushes complete. The
        // outcomes are held by shared pointers of their own and can be read after the navigator is
        // gone.
        delete nav;
        QVERIFY(completes(root));
        QVERIFY(completes(top));
        QVERIFY(top->value.isNull());
    }

    void navigatorOfFindsTheEnclosingNavigator()
    {
        Navigator nav;
        auto* p = page("root");
        // The widgets exist before the page is pushed, so the navigator above them has to be
        // looked up at the time of the call. For a widget with no navigator above it the answer is
        // null.
        auto* deep = new QWidget(new QWidget(p));
        nav.push(p);
        QCOMPARE(Navigator::of(deep), &nav);
        QCOMPARE(p->navigator(), &nav);
        QCOMPARE(Page::enclosing(deep), p);
        QWidget loose;
        QCOMPARE(Navigator::of(&loose), nullptr);
    }

    void backGesturesPopTheTopPage_data()
    {
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<bool>("pops");
        QTest::newRow("Escape") << Gesture::Escape << true;
        QTest::newRow("Alt+Left") << Gesture::AltLeft << true;
        QTest::newRow("mouse back button") << Gesture::MouseBack << true;
        // These two use the key of a gesture that does pop and differ from it just in the
        // modifier, so the key alone must not decide.
        QTest::newRow("Left alone") << Gesture::Left << false;
        QTest::newRow("Shift+Escape") << Gesture::ShiftEscape << false;
        QTest::newRow("mouse forward button") << Gesture::MouseForward << false;
    }

    void backGesturesPopTheTopPage()
    {
        QFETCH(Gesture, gesture);
        QFETCH(bool, pops);
        velto::test::TestWindow window(velto::test::toolkitWindowOptions());
        QLineEdit* field = nullptr;
        Page* top = pageWithField("top", &field);
        auto result = watch(window.navigator->push(top));
        field->setFocus();
        // A field that does not use the key itself lets it through to the window; a press lands
        // on whatever lies under the pointer.
        make(gesture, field);
        if (pops) {
            QVERIFY(completes(result));
            QVERIFY(result->value.isNull());
            QCOMPARE(window.navigator->top(), window.home);
        } else {
            // Refused or not, a result would arrive through the event loop; the wait gives a wrong
            // pop the time to show.
            QTest::qWait(10);
            QVERIFY(!result->done);
            QCOMPARE(window.navigator->top(), top);
        }
        // Never the first page: it stays when asked again.
        make(gesture, window.navigator->top());
        // The depth counts home as well: 1 where the first gesture popped the page with the field,
        // 2 where the page stayed both times.
        QCOMPARE(window.navigator->depth(), pops ? 1 : 2);
        QVERIFY(window.home->isMounted());
    }

    void aPageStaysWhileItsWriteRuns_data()
    {
        QTest::addColumn<Gesture>("gesture");
        QTest::newRow("Escape") << Gesture::Escape;
        QTest::newRow("Alt+Left") << Gesture::AltLeft;
        QTest::newRow("mouse back button") << Gesture::MouseBack;
    }
    void aPageStaysWhileItsWriteRuns()
    {
        QFETCH(Gesture, gesture);
        velto::test::TestWindow window(velto::test::toolkitWindowOptions());
        QLineEdit* field = nullptr;
        Page* top = pageWithField("top", &field);
        auto result = watch(window.navigator->push(top));
        field->setFocus();
        {
            // The hold is placed on the field but counts for the page around it, and it lasts
            // until the end of this block.
            const WriteHold hold(field);
            make(gesture, field);
            // The back bar's arrow too.
            QVERIFY(top->goBack());
            QTest::qWait(10);
            QVERIFY(!result->done);
            QCOMPARE(window.navigator->top(), top);
            // The page itself may still close once its write has told its outcome.
            QVERIFY(WriteHold::holds(field));
        }
        QVERIFY(!WriteHold::holds(field));
        // The hold has ended with its block, and the very gesture refused before now pops the
        // page.
        make(gesture, field);
        QVERIFY(completes(result));
        QCOMPARE(window.navigator->top(), window.home);
    }

    void backGesturesCloseAnOpenOverlayFirst_data()
    {
        QTest::addColumn<Gesture>("gesture");
        QTest::newRow("Escape") << Gesture::Escape;
        QTest::newRow("Alt+Left") << Gesture::AltLeft;
        QTest::newRow("mouse back button") << Gesture::MouseBack;
    }

    void backGesturesCloseAnOpenOverlayFirst()
    {
        QFETCH(Gesture, gesture);
        velto::test::TestWindow window(velto::test::toolkitWindowOptions());
        QLineEdit* field = nullptr;
        Page* top = pageWithField("top", &field);
        auto pushed = watch(window.navigator->push(top));
        QLineEdit* inDialog = nullptr;
        Page* content = pageWithField("dialog", &inDialog);
        content->setFixedSize(300, 200);
        auto shown = watch(window.host->showDialog(content));
        // The dialog's content becomes visible only after the entrance transition, and a hidden
        // field could not take the focus yet.
        QTRY_VERIFY(inDialog->isVisible());
        inDialog->setFocus();
        make(gesture, inDialog);
        QVERIFY(completes(shown));
        QCOMPARE(window.navigator->top(), top);
        // Once the dialog is gone, the same gesture goes back from the page.
        QTRY_COMPARE(window.host->modalCount(), 0);
        field->setFocus();
        make(gesture, field);
        QVERIFY(completes(pushed));
        QCOMPARE(window.navigator->top(), window.home);
    }

    void aPageMayStepBackWithinItself()
    {
        struct Wizard : Page
        {
            int step = 2;
            // Starting at step 2, the first Escape lowers step to 1 and the comma expression
            // yields true, which marks the gesture as used and keeps the page. The second finds
            // step at 1 and falls through to Page::goBack(), which pops it.
            bool goBack() override { return step > 1 ? (--step, true) : Page::goBack(); }
        };
        velto::test::TestWindow window(velto::test::toolkitWindowOptions());
        auto* wizard = new Wizard;
        auto result = watch(window.navigator->push(wizard));
        wizard->setFocus();
        QTest::keyClick(wizard, Qt::Key_Escape);
        QCOMPARE(wizard->step, 1);
        QCOMPARE(window.navigator->top(), wizard);
        QTest::keyClick(wizard, Qt::Key_Escape);
        QVERIFY(completes(result));
    }
};

QTEST_MAIN(NavigatorTest)
#include "NavigatorTest.moc"
