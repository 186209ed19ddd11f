/*
 * Drives the application's screens as widgets and checks what the merchant would see, from
 * start-up and onboarding to the biometric lock, sign-in, tabs and restarts. Tests build a fresh
 * context of fakes, store the preferences a screen depends on before creating it, and then push it
 * on a TestWindow's navigator or show the root, restarter or gate directly. Much of the work
 * finishes in the event loop, so results that come later are polled with the QTRY macros, while a
 * plain check right after a call demands that the effect is already there. QPointers show whether
 * a widget was kept or destroyed.
 */
#include "app/shell/MainShell.h"
#include "app/signin/BiometricLockGate.h"
#include "app/signin/LoginErrorDialog.h"
#include "app/signin/LoginScreen.h"
#include "app/startup/AppRestarter.h"
#include "app/startup/OnboardingScreen.h"
#include "app/startup/RootApp.h"
#include "app/startup/WaitingPage.h"
#include "common/views/PasswordConfirmDialog.h"
#include "common/views/SideNavigationPanel.h"
#include "customers/CustomersScreen.h"
#include "installments/InvoicesDetailedView.h"
#include "installments/InvoicesSimpleView.h"
#include "settings/SettingsScreen.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace velto;
using namespace velto::app;
using velto::test::shoot;

namespace {

// Gives an empty string both when there is no overlay host and when no snack bar is showing, so a
// test can poll it before the message appears.
QString snackText(QWidget* anywhere)
{
    ui::OverlayHost* host = ui::OverlayHost::of(anywhere);
    return host && host->currentSnackBar() ? host->currentSnackBar()->text() : QString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// rows to the slot of the same name without the ending, which then runs once per row.
class AppViewsTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so the fonts are installed before any font size is compared
    // or screenshot taken.
    void initTestCase() { ui::Theme::installFonts(); }

    // The side panel takes over strictly above 900 pixels; crossing the line keeps the selected
    // tab and moves its screen, whole, to its new place (what the merchant typed, chose and
    // opened there stays).
    void theShellSwitchesLayoutAt901Pixels()
    {
        test::FakeContext f;
        test::TestWindow w(QSize(900, 800));
        auto* shell = new MainShell(f.context);
        w.navigator->push(shell);
        QTRY_VERIFY(shell->currentScreen());
        QVERIFY(!shell->sideNavigationShown());
        QVERIFY(shell->bottomBar());
        shell->selectTab(3);
        // Becomes null if the screen is deleted, so the checks below can tell a moved widget from
        // a new one of the same class.
        QPointer<QWidget> before = shell->currentScreen();
        QVERIFY(qobject_cast<customers::CustomersScreen*>(before));

        w.top.resize(901, 800);
        QTRY_VERIFY(shell->sideNavigationShown());
        QVERIFY(shell->sidePanel());
        QVERIFY(!shell->bottomBar());
        QCOMPARE(shell->sidePanel()->selectedIndex(), 3);
        QCOMPARE(shell->state()->selectedTab(), 3);
        QVERIFY(qobject_cast<customers::CustomersScreen*>(shell->currentScreen()));
        // Lets a deferred deletion happen; without the wait, a screen already queued for deletion
        // would still pass the next check.
        QTest::qWait(50);
        QVERIFY(before);
        QCOMPARE(shell->currentScreen(), before.data());
        QTRY_VERIFY(before->isVisible());

        w.top.resize(900, 800);
        QTRY_VERIFY(!shell->sideNavigationShown());
        QCOMPARE(shell->bottomBar()->selected(), 3);
        QCOMPARE(shell->currentScreen(), before.data());
        QTRY_VERIFY(before->isVisible());
    }

    void tabOneFollowsTheStoredView()
    {
        test::FakeContext f;
        test::TestWindow w;
        auto* shell = new MainShell(f.context);
        w.navigator->push(shell);
        // The default test window has to be wider than 900 pixels, since the rest of the test
        // works through the side panel.
        QTRY_VERIFY(shell->sidePanel());
        // Emitting the panel's signal takes the place of a click on its entry, so no mouse
        // position is needed.
        emit shell->sidePanel()->selected(1);
        QVERIFY(qobject_cast<installments::InvoicesDetailedView*>(shell->currentScreen()));
        (void)f.prefs.setText("installment_view", "simple");
        QPointer<QWidget> detailed = shell->currentScreen();
        // Tab 1 is already selected, so choosing it again must still read the preference and swap
        // the view at once. The old view may be deleted a little later, which is why its pointer
        // is polled.
        emit shell->sidePanel()->selected(1);
        QVERIFY(qobject_cast<installments::InvoicesSimpleView*>(shell->currentScreen()));
        QTRY_VERIFY(!detailed);
        QCOMPARE(shell->sidePanel()->items().size(), 5);
        QCOMPARE(shell->sidePanel()->items()[1]->objectName(), QStringLiteral("nav_item_1"));
        QVERIFY(shell->sidePanel()->items()[1]->isSelected());
    }

    // Onboarding is marked complete and isLoggedIn is not stored, so the root must pass over both
    // the onboarding and the shell and open on the login.
    void theStartScreenIsChosenFromThePreferences()
    {
        test::FakeContext f;
        (void)f.prefs.setBool("onboarding_complete", true);
        RootApp root(f.context);
        root.resize(1600, 1000);
        root.show();
        QTRY_VERIFY(qobject_cast<LoginScreen*>(root.navigator()->top()));
        QCOMPARE(root.navigator()->depth(), 1);
        // Nothing was stored under this preference, and that must stay distinct from a stored
        // false, because only false brings in the system's text size.
        QVERIFY(root.useAppFontSize() == std::nullopt);
    }

    // The system's text size counts only when the merchant switched the app's own size off.
    void textScale_data()
    {
        QTest::addColumn<QVariant>("useAppFontSize");
        QTest::addColumn<bool>("system");
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("true") << QVariant(true) << false;
        QTest::newRow("false") << QVariant(false) << true;
        // QVariant would convert the text "false" to the boolean false. The row makes sure that
        // the root does not: a text counts as no choice, and the app's own size stays.
        QTest::newRow("a text") << QVariant("false") << false;
    }

    void textScale()
    {
        QFETCH(QVariant, useAppFontSize);
        QFETCH(bool, system);
        const qreal systemSize = QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF();
        const qreal themeSize = ui::Theme::font().pointSizeF();
        // With equal sizes the last comparison would pass whichever font the root applied, so the
        // test insists on a difference first.
        QVERIFY(!qFuzzyCompare(systemSize, themeSize));
        test::FakeContext f;
        // The row's type picks the setter: a boolean is stored as a boolean, a text as a text, and
        // an invalid QVariant stores nothing, which is the "absent" case.
        if (useAppFontSize.metaType().id() == QMetaType::Bool)
            (void)f.prefs.setBool("useAppFontSize", useAppFontSize.toBool());
        else if (useAppFontSize.isValid())
            (void)f.prefs.setText("useAppFontSize", useAppFontSize.toString());
        RootApp root(f.context);
        QCOMPARE(QApplication::font().pointSizeF(), themeSize); // the first frame: fixed
        // The stored choice can be judged only once the waiting page has given way to the start
        // screen; until then the font is still the fixed one.
        QTRY_VERIFY(root.navigator()->depth() == 1 && !qobject_cast<WaitingPage*>(root.navigator()->top()));
        QCOMPARE(QApplication::font().pointSizeF(), system ? systemSize : themeSize);
    }

    // The text "true" is not accepted as the boolean, and the root does not fall back to the
    // onboarding either: it stays where it is.
    void aValueOfTheWrongTypeKeepsTheWaitingPage()
    {
        test::FakeContext f;
        (void)f.prefs.setText("onboarding_complete", "true");
        RootApp root(f.context);
        root.show();
        // Polling would succeed at once, because the waiting page is there from the beginning. The
        // fixed wait gives a wrong change of screen time to happen.
        QTest::qWait(50);
        QVERIFY(qobject_cast<WaitingPage*>(root.navigator()->top()));
    }

    // A restart discards the open dialog and the stack, and chooses the start screen again.
    void restartBuildsEverythingAnew()
    {
        test::FakeContext f;
        (void)f.prefs.setBool("onboarding_complete", true);
        // The factory holds the context by reference and is called again for a restart, so both
        // roots share one set of preferences. That is how the second root finds the isLoggedIn
        // value stored further down.
        AppRestarter restarter([&f](QWidget* parent) { return new RootApp(f.context, parent); });
        restarter.resize(1600, 1000);
        restarter.show();
        auto* first = qobject_cast<RootApp*>(restarter.child());
        QTRY_VERIFY(qobject_cast<LoginScreen*>(first->navigator()->top()));
        QPointer<QWidget> dialog = new QLabel("x");
        ui::showDialog(first->navigator()->top(), dialog);
        QTRY_COMPARE(ui::OverlayHost::of(first->navigator())->modalCount(), 1);

        (void)f.prefs.setBool("isLoggedIn", true);
        // The restart is asked for by the dialog, which is itself among the widgets the restart
        // destroys.
        restartApp(dialog);
        // Set up only after the restart, so the first root must still exist at this point: its
        // deletion has to be deferred to the event loop. This also makes the address comparison
        // below meaningful, as the new root cannot reuse the old one's memory.
        QPointer<RootApp> old(first);
        QCOMPARE(restarter.generation(), 2);
        auto* second = qobject_cast<RootApp*>(restarter.child());
        QVERIFY(second && second != first);
        QTRY_VERIFY(!old);
        QTRY_VERIFY(!dialog);
        QTRY_VERIFY(qobject_cast<MainShell*>(second->navigator()->top()));

        QLabel outside;
        restartApp(&outside); // nothing above it: nothing happens
        QCOMPARE(restarter.generation(), 2);
    }

    // The settings tab's text-size switch builds the application anew from its start screen: the
    // shell opens on its home tab, not on the tab that asked for the restart.
    void textSizeRestartStartsFromTheStartScreen()
    {
        test::FakeContext f;
        (void)f.prefs.setBool("onboarding_complete", true);
        (void)f.prefs.setBool("isLoggedIn", true);
        AppRestarter restarter([&f](QWidget* parent) { return new RootApp(f.context, parent); });
        restarter.resize(1600, 1000);
        restarter.show();
        auto* first = qobject_cast<RootApp*>(restarter.child());
        MainShell* shell = nullptr;
        // The assignment is repeated on each poll, so shell holds the screen found by the attempt
        // that succeeded and is null until then.
        QTRY_VERIFY((shell = qobject_cast<MainShell*>(first->navigator()->top())));
        // The settings tab is the last one, so its index follows from the size of the list and
        // stays right if tabs are added before it.
        shell->selectTab(int(shellTabs().size()) - 1);
        settings::SettingsScreen* tab = nullptr;
        QTRY_VERIFY((tab = qobject_cast<settings::SettingsScreen*>(shell->currentScreen())));

        // Sends the screen's signal directly instead of working the switch, so the test covers the
        // way from the signal to the restart, not the switch itself.
        Q_EMIT tab->restartRequested();
        QCOMPARE(restarter.generation(), 2);
        auto* second = qobject_cast<RootApp*>(restarter.child());
        MainShell* restarted = nullptr;
        QTRY_VERIFY((restarted = qobject_cast<MainShell*>(second->navigator()->top())));
        // A selection carried over from the old shell would show here as the last index instead of
        // 0.
        QCOMPARE(restarted->state()->selectedTab(), 0);
        QCOMPARE(restarted->state()->currentScreen(), ShellScreen::Home);
    }

    // The slides' colours as the screen paints them, where the pager stands.
    void onboardingBackgroundFollowsThePager_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<qreal>("position");
        QTest::addColumn<QColor>("color1");
        QTest::addColumn<QColor>("color2");
        QTest::newRow("at rest on the first")
            << 0 << 0.0 << QColor(0x21, 0x96, 0xF3) << QColor(0x00, 0xBC, 0xD4);
        // The current page is still 0 while the position is 0.5, so the colours must follow the
        // position. The first goes from 2196F3 towards 673AB7, the second from 00BCD4 towards
        // 9C27B0. As the expected values come from Theme::blend too, the row checks which colours
        // are mixed and how far, not the mixing.
        QTest::newRow("halfway to the second")
            << 0 << 0.5 << ui::Theme::blend(QColor(0x21, 0x96, 0xF3), QColor(0x67, 0x3A, 0xB7), 0.5)
            << ui::Theme::blend(QColor(0x00, 0xBC, 0xD4), QColor(0x9C, 0x27, 0xB0), 0.5);
        QTest::newRow("the white slide") << 2 << 2.0 << QColor(Qt::white) << QColor(Qt::white);
        // The second colour, 2196F3, is the first colour of slide 0, as in the first row.
        QTest::newRow("last wraps to the first")
            << 3 << 3.0 << QColor(0x00, 0x96, 0x88) << QColor(0x21, 0x96, 0xF3);
    }
    void onboardingBackgroundFollowsThePager()
    {
        QFETCH(int, page);
        QFETCH(qreal, position);
        QFETCH(QColor, color1);
        QFETCH(QColor, color2);
        test::FakeContext f;
        OnboardingState state(f.prefs);
        state.setPagePosition(position);
        state.setCurrentPage(page);
        const auto [c1, c2] = onboardingBackground(state);
        // Compares the packed 8-bit channels. QColor's own equality also looks at the colour model
        // and its 16-bit components, so it could tell apart colours that look the same on screen.
        QCOMPARE(c1.rgba(), color1.rgba());
        QCOMPARE(c2.rgba(), color2.rgba());
    }

    void onboardingEndsOnTheLogin()
    {
        test::FakeContext f;
        test::TestWindow w;
        auto* onboarding = new OnboardingScreen(f.context);
        w.navigator->push(onboarding);
        QVERIFY(!onboarding->startButton()->isVisible());
        QTest::qWait(100);
        shoot(&w.top, QStringLiteral("onboarding-1"));
        // Page 3 is the only one of the pages visited here that shows the start button; going back
        // to page 2 must hide it again.
        onboarding->goToPage(3, 0);
        QTRY_VERIFY(onboarding->startButton()->isVisible());
        QTest::qWait(600);
        shoot(&w.top, QStringLiteral("onboarding-4"));
        onboarding->goToPage(2, 0);
        QTRY_VERIFY(!onboarding->startButton()->isVisible());
        onboarding->goToPage(3, 0);
        QTRY_VERIFY(onboarding->startButton()->isVisible());
        QTest::mouseClick(onboarding->startButton(), Qt::LeftButton);
        // The flag must be stored by the time the click returns, whereas the login may appear
        // later.
        QVERIFY(f.prefs.flag("onboarding_complete"));
        QTRY_VERIFY(qobject_cast<LoginScreen*>(w.navigator->top()));
        // The login has replaced the onboarding rather than covering it, so there is no way back
        // to the slides.
        QCOMPARE(w.navigator->depth(), 1);
    }

    // The lock is switched on but the device does not support biometrics. The gate must then open,
    // or the merchant could never get in.
    void theGateLetsTheMerchantInWithoutBiometrics()
    {
        test::FakeContext f;
        (void)f.prefs.setBool("biometric_enabled", true);
        f.biometrics.supported = false;
        auto* child = new QLabel("app");
        BiometricLockGate gate(f.context, child, 60'000);
        gate.show();
        QTRY_VERIFY(gate.state()->ready());
        QVERIFY(child->isVisible());
        QVERIFY(!gate.overlay()->isVisible());
    }

    void theGateCoversTheApplicationWhileLocked()
    {
        test::FakeContext f;
        (void)f.prefs.setBool("biometric_enabled", true);
        f.biometrics.answer = test::FakeBiometrics::Answer::Fail;
        f.biometrics.kinds = {BiometricKind::Face};
        BiometricLockGate gate(f.context, new QLabel("app"), 60'000);
        gate.resize(800, 600);
        gate.show();
        QTRY_VERIFY(gate.overlay()->isVisible());
        // The title names Face ID because a face is the only kind the fake reports.
        QCOMPARE(gate.overlay()->titleText(), QStringLiteral("قفل Face ID مفعل"));
        // A check still under way must finish first. The fake reads its answer at the moment it
        // replies, so an early change to Pass could unlock the gate without the click.
        QTRY_VERIFY(!gate.state()->busy());
        f.biometrics.answer = test::FakeBiometrics::Answer::Pass;
        // The click goes to the overlay itself, aimed at the middle of its button's rectangle, not
        // to a separate button widget.
        QTest::mouseClick(gate.overlay(), Qt::LeftButton, {}, gate.overlay()->buttonRect().center());
        QTRY_VERIFY(!gate.overlay()->isVisible());
        // The fake records a reason for each check, so the last one belongs to the check started
        // by the click.
        QCOMPARE(f.biometrics.reasons.last(), QStringLiteral("التحقق بالبصمة"));
    }

    void invalidFieldsAskNothing()
    {
        test::FakeContext f;
        test::TestWindow w;
        auto* login = new LoginScreen(f.context);
        w.navigator->push(login);
        // The phone number is malformed and the password is left empty, so each field has to
        // report its own error under a shared snack bar message.
        login->phoneField()->setText("12345");
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTRY_COMPARE(snackText(login), QStringLiteral("تحقق من الحقول"));
        QCOMPARE(login->phoneErrorLabel()->text(), QStringLiteral("أدخل رقم هاتف عراقي صالح"));
        QCOMPARE(login->passwordErrorLabel()->text(), QStringLiteral("أدخل كلمة المرور"));
        // The fields are checked before the backend is asked: no call may have gone out.
        QVERIFY(f.backend.rpcCalls.isEmpty());
        shoot(&w.top, QStringLiteral("login-field-errors"));
    }

    // A successful sign-in leaves the shell alone on the stack; a failed one opens the error
    // dialog over the login, whose fields keep their text.
    void loginLeadsToTheShell()
    {
        test::StoreFixture store;
        // Built over the store's client, so that sign-in looks up the merchant added below.
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        QVERIFY(!store.addMerchant("7701234567", "secret-1").isEmpty());
        test::TestWindow w;
        auto* login = new LoginScreen(fx.context);
        w.navigator->push(login);
        // The merchant was added as 7701234567, without the leading zero typed here; sign-in has
        // to treat both forms as the same number.
        login->phoneField()->setText("07701234567");
        login->passwordField()->setText("wrong");
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        // Allows sign-in ten seconds instead of the five that QTRY_COMPARE gives by default.
        QTRY_COMPARE_WITH_TIMEOUT(ui::OverlayHost::of(login)->modalCount(), 1, 10000);
        QVERIFY(w.top.findChild<LoginErrorDialog*>());
        QCOMPARE(login->phoneField()->text(), QStringLiteral("07701234567"));
        // A disabled button ignores clicks, so the second attempt below depends on this one being
        // usable again.
        QTRY_VERIFY(login->loginButton()->isEnabled());
        QTest::qWait(600);
        shoot(&w.top, QStringLiteral("login-error-dialog"));
        QTest::mouseClick(w.top.findChild<QPushButton*>("loginErrorClose"), Qt::LeftButton);
        QTRY_COMPARE(ui::OverlayHost::of(login)->modalCount(), 0);

        // Only the password is replaced; the second attempt uses the phone number left from the
        // first.
        login->passwordField()->setText("secret-1");
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<MainShell*>(w.navigator->top()), 10000);
        QCOMPARE(w.navigator->depth(), 1);
        QTest::qWait(500);
        shoot(&w.top, QStringLiteral("shell"));
    }

    void thePasswordDialogRunsTheActionOnlyWhenConfirmed()
    {
        test::FakeContext f;
        (void)f.prefs.setText("UserID", "m-1");
        // The row's id matches the stored UserID, and it holds a digest, so the typed password
        // must be digested before the two are compared.
        f.backend.tables["users_full_profile"] = {
            RowMap{{"id", "m-1"}, {"password_hash", passwordDigest("Pass-1")}}};
        // Holds the answer back for 20 ms, long enough to see the dialog busy.
        f.backend.latencyMs = 20;
        test::TestWindow w;
        int ran = 0;
        auto* dialog = new PasswordConfirmDialog(f.context, [&ran] { ++ran; },
                                                 {"أدخل كلمة مرور حسابك لتعديل بيانات الحساب", true});
        ui::OverlayHost* host = ui::OverlayHost::of(w.navigator);
        ui::DialogOptions look;
        look.barrierDismissible = false;
        host->showDialog(dialog, look);
        QTRY_COMPARE(host->modalCount(), 1);

        dialog->passwordField()->setText("wrong");
        QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
        // Checked before the delayed answer can arrive. The button is already hidden, so it cannot
        // be clicked a second time during the check.
        QVERIFY(dialog->busy());
        QVERIFY(!dialog->checkButton()->isVisible());
        QTRY_COMPARE(snackText(dialog), QStringLiteral("كلمة المرور غير صحيحة"));
        QCOMPARE(dialog->passwordField()->text(), QStringLiteral("wrong"));
        QTest::qWait(400);
        shoot(&w.top, QStringLiteral("password-dialog-wrong"));
        QCOMPARE(ran, 0);

        QTest::mouseClick(dialog->forgotButton(), Qt::LeftButton);
        QCOMPARE(f.links.opened.size(), 1);
        // Asking for help with a forgotten password opens one link and leaves the dialog open, so
        // the merchant can still try again.
        QCOMPARE(host->modalCount(), 1);

        // The surrounding spaces must be stripped before the digest is made: "  Pass-1 " counts as
        // "Pass-1".
        dialog->passwordField()->setText("  Pass-1 ");
        QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
        QTRY_COMPARE(ran, 1);
        QTRY_COMPARE(host->modalCount(), 0);
    }

    void cancelDuringACheckDropsTheAnswer()
    {
        test::FakeContext f;
        (void)f.prefs.setText("UserID", "m-1");
        f.backend.tables["users_full_profile"] = {
            RowMap{{"id", "m-1"}, {"password_hash", passwordDigest("Pass-1")}}};
        f.backend.latencyMs = 50;
        test::TestWindow w;
        int ran = 0;
        auto* dialog = new PasswordConfirmDialog(f.context, [&ran] { ++ran; }, {"x"});
        ui::OverlayHost* host = ui::OverlayHost::of(w.navigator);
        host->showDialog(dialog);
        QTRY_COMPARE(host->modalCount(), 1);
        dialog->passwordField()->setText("Pass-1");
        QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
        // Follows the first click without a wait, so the check is still pending when the dialog is
        // cancelled. The password is correct, so only the cancelling can keep the action from
        // running.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(host->modalCount(), 0);
        QTest::qWait(100); // the answer (50 ms away) has come and gone
        QCOMPARE(ran, 0);
    }
};

// Supplies a main function with a QApplication, which widgets require. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(AppViewsTest)
#include "AppViewsTest.moc"
