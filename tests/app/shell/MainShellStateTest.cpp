/*
 * Exercises the shell's state without a window: the screen behind each tab, the agreement between
 * the stored invoice view and the backend row, and the order of the start-up steps. Each case
 * prepares the preferences and tables of its own FakeContext, lets the shell act on them and then
 * inspects the same context. A later sign-in is a second shell over one context, so only what was
 * stored carries over. Coroutines are run to their end before the results are read.
 */
#include "app/shell/MainShellState.h"

#include "support/FakeContext.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace velto;
using namespace velto::app;

// Lets ShellScreen travel through the QVariant-based test columns. The macro has to stand at
// global scope, hence the full name.
Q_DECLARE_METATYPE(velto::app::ShellScreen)

class MainShellStateTest : public QObject
{
    Q_OBJECT
private slots:
    void opensOnHome()
    {
        test::FakeContext f;
        MainShellState shell(f.context);
        QCOMPARE(shell.selectedTab(), 0);
        QCOMPARE(shell.currentScreen(), ShellScreen::Home);
        QCOMPARE(shellTabs().size(), 5);
        QCOMPARE(shellTabs()[3].label, QStringLiteral("الحسابات"));
        QVERIFY(shellTabs()[4].mirrorInRtl);
    }

    // Tab 1 reads the stored view at each selection: a view chosen elsewhere replaces the shown one,
    // the same view is kept.
    void tabOneReadsTheViewAtEachSelection()
    {
        test::FakeContext f;
        MainShellState shell(f.context);
        QVERIFY(shell.selectTab(1));
        QCOMPARE(shell.currentScreen(), ShellScreen::InvoicesDetailed); // absent: detailed
        // The stored view has not changed since the last selection, so there is nothing new to
        // show and the result is false.
        QVERIFY(!shell.selectTab(1));

        (void)f.prefs.setText("installment_view", "simple");
        // The tab number stays 1, yet the result is true: it reports a changed screen, not a
        // changed number.
        QVERIFY(shell.selectTab(1));
        QCOMPARE(shell.currentScreen(), ShellScreen::InvoicesSimple);
        QCOMPARE(shell.selectedTab(), 1);

        (void)f.prefs.setText("installment_view", "detailed");
        QVERIFY(shell.selectTab(1));
        QCOMPARE(shell.currentScreen(), ShellScreen::InvoicesDetailed);
    }

    void fixedTabs_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<ShellScreen>("screen");
        QTest::newRow("home") << 0 << ShellScreen::Home;
        QTest::newRow("payments") << 2 << ShellScreen::PaymentsLog;
        QTest::newRow("accounts") << 3 << ShellScreen::Customers;
        QTest::newRow("others") << 4 << ShellScreen::Settings;
    }

    void fixedTabs()
    {
        QFETCH(int, index);
        QFETCH(ShellScreen, screen);
        test::FakeContext f;
        MainShellState shell(f.context);
        // A new shell already shows tab 0, so selecting 0 would report no change. The home row
        // therefore leaves for tab 3 first; the other rows start from 0.
        shell.selectTab(index == 0 ? 3 : 0);
        QVERIFY(shell.selectTab(index));
        QCOMPARE(shell.currentScreen(), screen);
        QVERIFY(!shell.selectTab(index)); // the tab already shown keeps its screen
        // The tabs run from 0 to 4, so 7 is refused and the selection stays where it was.
        QVERIFY(!shell.selectTab(7));
        QCOMPARE(shell.selectedTab(), index);
    }

    // First sign-in on a device for a merchant without a backend row: "detailed" is stored and the
    // row inserted once; later shells find the stored choice and ask nothing.
    void theViewRowIsInsertedOnce()
    {
        test::FakeContext f;
        (void)f.prefs.setText("UserID", "m-1");
        {
            MainShellState shell(f.context);
            QVERIFY(test::run(shell.syncInstallmentViewPreference()).ok());
        }
        {
            // The first shell is gone by now, so this one can know the choice only from the
            // preferences.
            MainShellState shell(f.context);
            QVERIFY(test::run(shell.syncInstallmentViewPreference()).ok());
        }
        QCOMPARE(f.prefs.text("installment_view"), QStringLiteral("detailed"));
        const RowList rows = f.backend.tables.value("installment_view_preferences");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].text("user_id"), QStringLiteral("m-1"));
        QCOMPARE(rows[0].text("view_type"), QStringLiteral("detailed"));
        // The expected time is a literal, so this relies on the context's clock standing still.
        QCOMPARE(rows[0].text("created_at"), QStringLiteral("2025-07-15T10:00:00.000"));
        QCOMPARE(rows[0].text("updated_at"), rows[0].text("created_at"));
        // One select for two synchronisations: the second shell did not ask again.
        QCOMPARE(f.backend.queriesOn("installment_view_preferences", QueryKind::Select).size(), 1);
    }

    void theBackendRowDecidesOnANewDevice_data()
    {
        QTest::addColumn<QVariant>("viewType");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<ShellScreen>("tabOne");
        QTest::newRow("simple") << QVariant("simple") << "simple" << ShellScreen::InvoicesSimple;
        QTest::newRow("detailed") << QVariant("detailed") << "detailed" << ShellScreen::InvoicesDetailed;
        // The row exists but its view is null. That counts as "detailed" and, as for the other
        // rows, leads to no insert.
        QTest::newRow("empty") << QVariant() << "detailed" << ShellScreen::InvoicesDetailed;
    }

    void theBackendRowDecidesOnANewDevice()
    {
        QFETCH(QVariant, viewType);
        QFETCH(QString, stored);
        QFETCH(ShellScreen, tabOne);
        test::FakeContext f;
        (void)f.prefs.setText("UserID", "m-1");
        // The row is in place before the shell exists, while the preferences hold no view yet, as
        // on a new device.
        f.backend.tables["installment_view_preferences"].append(
            RowMap{{"user_id", "m-1"}, {"view_type", viewType}});
        MainShellState shell(f.context);
        QVERIFY(test::run(shell.syncInstallmentViewPreference()).ok());
        QCOMPARE(f.prefs.text("installment_view"), stored);
        QCOMPARE(f.backend.queriesOn("installment_view_preferences", QueryKind::Insert).size(), 0);
        shell.selectTab(1);
        QCOMPARE(shell.currentScreen(), tabOne);
    }

    void withoutAUserNothingIsAsked()
    {
        test::FakeContext f;
        MainShellState shell(f.context);
        QVERIFY(test::run(shell.syncInstallmentViewPreference()).ok());
        QVERIFY(f.backend.queries.isEmpty());
        // Absence matters here, not just an empty text: a default stored now would count as a
        // choice and keep a later synchronisation from asking the backend.
        QVERIFY(!f.prefs.contains("installment_view"));
    }

    // The steps run in order; the connectivity watch starts only after a good synchronisation.
    void startupSequence_data()
    {
        QTest::addColumn<bool>("queryFails");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("all good") << false << QStringList{"update", "connection", "sync", "watch"};
        QTest::newRow("sync fails") << true << QStringList{"update", "connection", "sync"};
    }

    void startupSequence()
    {
        QFETCH(bool, queryFails);
        QFETCH(QStringList, steps);
        test::FakeContext f;
        (void)f.prefs.setText("UserID", "m-1");
        QStringList ran;
        // A returned result takes the place of the backend's answer; nullopt lets the query go on
        // as usual. Each query leaves a "sync" in the list.
        f.backend.intercept = [&](const Query& q) -> std::optional<Result<RowList>> {
            ran << "sync";
            if (queryFails && q.table == "installment_view_preferences")
                return Result<RowList>(Error{"network", "offline", {}});
            return std::nullopt;
        };
        // The steps hold the list by reference, and the last of them runs when the shell is
        // destroyed. The list is therefore declared first, so that it outlives the shell even if a
        // check ends the case early.
        auto shell = std::make_unique<MainShellState>(f.context);
        shell->setStartupSteps({[&] { ran << "update"; },
                                [&]() -> QCoro::Task<void> {
                                    ran << "connection";
                                    // This makes the lambda a coroutine, so it yields a finished
                                    // task without awaiting anything.
                                    co_return;
                                },
                                [&] { ran << "watch"; }, [&] { ran << "stop"; }});
        QCoro::waitFor(shell->runStartupSequence());
        QCoro::waitFor(shell->runStartupSequence()); // once per shell
        // One synchronisation may send several queries. "update, connection, sync, sync, watch"
        // becomes "update, connection, sync, watch", each step at its first place.
        ran.removeDuplicates();
        QCOMPARE(ran, steps);
        // A failed query stores no default, so the next start can ask again.
        if (queryFails)
            QVERIFY(!f.prefs.contains("installment_view"));
        // Destroying the shell runs the stop step in both rows, even where the watch never
        // started.
        shell.reset();
        QCOMPARE(ran.last(), QStringLiteral("stop"));
    }
};

QTEST_GUILESS_MAIN(MainShellStateTest)
#include "MainShellStateTest.moc"
