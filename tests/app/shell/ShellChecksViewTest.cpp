#include "app/shell/ConnectivityChecks.h"
#include "app/shell/ConnectivityGuard.h"
#include "app/shell/MainShell.h"
#include "app/shell/UpdateAvailableDialog.h"
#include "app/shell/UpdateCheck.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/Theme.h"

#include <QPushButton>
#include <QTest>

using namespace velto;
using namespace velto::app;

// The shell's start-up checks in a window, against the process-wide flags the application uses.
// The cases run in order and each leaves no dialog and no watch behind.
class ShellChecksViewTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::Theme::installFonts(); }

    // Offline at start the dialog opens once after the first frame and closes by itself when the
    // network is back; later the watch opens it once per loss and it closes again; the shell's
    // end stops the watch.
    void goingOfflineShowsTheDialogOnce()
    {
        test::FakeContext f;
        // A store elsewhere: the dialog holds the window until the internet is back.
        f.context.settings.configBackendUrl = QStringLiteral("https://config.example.invalid");
        test::FakeConnectivity net;
        net.goOffline();
        f.context.connectivity = &net;
        test::TestWindow w;
        ui::OverlayHost* host = w.host;
        QPointer<MainShell> shell = new MainShell(f.context);
        w.navigator->push(shell);
        QTRY_COMPARE(host->modalCount(), 1);
        QVERIFY(w.top.findChild<ConnectivityGuard*>());
        QTest::keyClick(w.top.findChild<ConnectivityGuard*>(), Qt::Key_Escape);
        QTest::qWait(30);
        QCOMPARE(host->modalCount(), 1);
        QTest::qWait(300);
        test::shoot(&w.top, QStringLiteral("offline-1600"));
        w.top.resize(900, 1000);
        QTest::qWait(200);
        test::shoot(&w.top, QStringLiteral("offline-900"));

        // Retrying offline leaves it; the cable back in closes it.
        QTest::mouseClick(w.top.findChild<QPushButton*>("connectivityRetry"), Qt::LeftButton);
        QTest::qWait(30);
        QCOMPARE(host->modalCount(), 1);
        net.goOnline();
        QTRY_COMPARE(host->modalCount(), 0);
        QTRY_VERIFY(processConnectivityFlags().watching());

        net.goOffline();
        QTRY_COMPARE(host->modalCount(), 1);
        net.goOffline();
        QTest::qWait(30);
        QCOMPARE(host->modalCount(), 1);
        net.goOnline();
        QTRY_COMPARE(host->modalCount(), 0);
        QTRY_VERIFY(!processConnectivityFlags().offlineDialogShowing);

        delete shell;
        QVERIFY(!processConnectivityFlags().watching());
    }

    // With the data on this computer (the embedded store) nothing waits for the internet: no
    // dialog at the start offline, none when the network goes later, and no watch at all.
    void offlineOverTheEmbeddedStoreLetsTheMerchantWork()
    {
        test::FakeContext f;
        QVERIFY(f.context.settings.configBackendUrl.startsWith(QLatin1String("local:")));
        test::FakeConnectivity net;
        net.goOffline();
        f.context.connectivity = &net;
        test::TestWindow w;
        ui::OverlayHost* host = w.host;
        QPointer<MainShell> shell = new MainShell(f.context);
        w.navigator->push(shell);
        QTest::qWait(400);
        QCOMPARE(host->modalCount(), 0);
        QVERIFY(!w.top.findChild<ConnectivityGuard*>());
        QVERIFY(!processConnectivityFlags().watching());
        net.goOnline();
        net.goOffline();
        QTest::qWait(100);
        QCOMPARE(host->modalCount(), 0);
        delete shell;
    }

    // A newer row in the store opens the update page over the shell; once closed, no later shell
    // of the process shows it again.
    void theUpdatePageShowsOncePerProcess()
    {
        test::StoreFixture store;
        store.seed("app_updates", RowMap{{"platform", "windows"},
                                         {"latest_version", "1.0.10"},
                                         {"changelog", "• تحسين سرعة تحميل الأقساط\n• إصلاح طباعة الوصل"},
                                         {"download_url", "https://velto.app/download"},
                                         {"created_at", "2025-06-01T10:00:00"}});
        test::FakeContext f(store.client(), store.prefs, store.clock);
        f.appInfo.m_version = "1.0.5";
        test::TestWindow w;
        w.navigator->push(new MainShell(f.context));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<UpdateAvailableDialog*>(w.navigator->top()), 10000);
        auto* page = qobject_cast<UpdateAvailableDialog*>(w.navigator->top());
        QVERIFY(page->twoColumns());
        QCOMPARE(page->link(), QStringLiteral("https://velto.app/download"));
        QTest::qWait(900);
        test::shoot(&w.top, QStringLiteral("update-1600"));

        QTest::mouseClick(page->findChild<QPushButton*>("updateOpenLink"), Qt::LeftButton);
        QCOMPARE(f.links.opened, QList<QUrl>{QUrl("https://velto.app/download")});
        QCOMPARE(w.navigator->top(), page); // the page stays while the link opens outside
        f.links.accept = false;
        QTest::mouseClick(page->findChild<QPushButton*>("updateOpenLink"), Qt::LeftButton);
        QVERIFY(w.host->currentSnackBar());

        w.top.resize(900, 1000);
        QTRY_VERIFY(!page->twoColumns());
        QTest::qWait(900);
        test::shoot(&w.top, QStringLiteral("update-900"));

        QTest::mouseClick(page->findChild<QPushButton*>("updateLater"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<MainShell*>(w.navigator->top()));
        QTRY_VERIFY(processUpdatePromptDismissed());

        // Signed out and in again: a new shell, no page.
        w.navigator->replaceAll(new MainShell(f.context));
        QTest::qWait(300);
        QVERIFY(qobject_cast<MainShell*>(w.navigator->top()));
        QCOMPARE(w.navigator->depth(), 1);
    }
};

QTEST_MAIN(ShellChecksViewTest)
#include "ShellChecksViewTest.moc"
