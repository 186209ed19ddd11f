#pragma once

#include "app/shell/ShellTabs.h"
#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace velto {
struct AppContext;
}

namespace velto::app {

// The signed-in merchant's frame: which tab is selected, which screen the content shows, and the
// checks run once after the shell is first shown.
class MainShellState : public QObject
{
    Q_OBJECT
public:
    // Windows wider than this show the side panel instead of the bottom bar.
    static constexpr int sideNavigationMinWidth = 900;
    static bool useSideNavigation(int width) { return width > sideNavigationMinWidth; }

    // The steps of the start-up sequence owned by other parts of the shell (the update check and
    // the connectivity guard). Each is optional; a missing one does nothing.
    struct StartupSteps
    {
        std::function<void()> checkForAppUpdate;                   // started, not awaited
        std::function<QCoro::Task<void>()> checkConnectionAndShow; // awaited
        std::function<void()> watchConnectivity;
        std::function<void()> stopConnectivityWatch; // when the shell goes
    };

    explicit MainShellState(AppContext& context, QObject* parent = nullptr);
    ~MainShellState() override;

    int selectedTab() const { return m_selectedTab; }
    ShellScreen currentScreen() const { return m_currentScreen; }

    // Selects a tab. Tab 1 reads `installment_view` at every selection. Returns true when the
    // current screen was replaced (the view then builds the new one); selecting the tab already
    // shown keeps its screen.
    bool selectTab(int index);

    void setStartupSteps(StartupSteps steps) { m_steps = std::move(steps); }
    // Runs once, after the first frame. A failing view-preference synchronisation ends the
    // sequence there (logged), and the connectivity watch is then not started.
    QCoro::Task<void> runStartupSequence();
    QCoro::Task<Status> syncInstallmentViewPreference();

    // The stored installments view: "simple" or "detailed" (absent or unreadable: "detailed").
    ShellScreen storedInstallmentsView() const;

Q_SIGNALS:
    void currentScreenChanged();

private:
    AppContext& m_context;
    StartupSteps m_steps;
    int m_selectedTab = 0;
    ShellScreen m_currentScreen = ShellScreen::Home;
    bool m_startupRan = false;
};

} // namespace velto::app
