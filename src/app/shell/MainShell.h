#pragma once

#include "app/shell/MainShellState.h"
#include "app/shell/ShellBottomBar.h"
#include "app/shell/ShellPageStorage.h"
#include "common/views/SideNavigationPanel.h"
#include "ui/Page.h"

#include <QPointer>

class QStackedLayout;

namespace velto {
struct AppContext;
}

namespace velto::app {

// The signed-in merchant's frame: five tabs, the side panel in windows wider than 900 pixels and
// the bottom bar otherwise, and the start-up checks after the first frame.
class MainShell : public ui::Page
{
    Q_OBJECT
public:
    explicit MainShell(AppContext& context, QWidget* parent = nullptr);

    MainShellState* state() const { return m_state; }
    bool sideNavigationShown() const { return m_wide; }
    QWidget* currentScreen() const { return m_current; }
    SideNavigationPanel* sidePanel() const { return m_panel; }
    ShellBottomBar* bottomBar() const { return m_bottomBar; }

    void selectTab(int index);

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void applyLayout(bool wide);
    void buildCurrentScreen();
    // Disposes of the current screen, keeping its scroll positions.
    void dropCurrentScreen();

    AppContext& m_context;
    MainShellState* m_state;
    bool m_wide = false;
    bool m_laidOut = false;
    bool m_started = false;
    QWidget* m_content = nullptr; // where the current screen sits
    QPointer<QWidget> m_current;
    ShellScreen m_currentKind = ShellScreen::Home;
    ShellPageStorage m_pageStorage;
    QPointer<SideNavigationPanel> m_panel;
    QPointer<ShellBottomBar> m_bottomBar;
};

} // namespace velto::app
