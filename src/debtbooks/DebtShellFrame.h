#pragma once

#include "common/views/SideNavigationPanel.h"
#include "debtbooks/DebtShellBottomBar.h"
#include "debtbooks/DebtShellState.h"
#include "ui/Page.h"

#include <QPointer>

class QHBoxLayout;
class QVBoxLayout;

namespace velto {
struct AppContext;
}

namespace velto::debtbooks {

// The frame of a debt-book shell: the merchant's side panel beside the tab's screen on a window
// wider than 900 pixels, a bottom bar of the two tabs under it otherwise. Only the shown tab has a
// screen; choosing the other tab builds its screen anew. The shell has no back control of its own:
// a hosted screen's back button closes the whole shell (this page).
class DebtShellFrame : public ui::Page
{
    Q_OBJECT
public:
    DebtShellFrame(AppContext& context, DebtShellState state, QWidget* parent = nullptr);

    const DebtShellState& state() const { return m_state; }
    void selectTab(int index);
    QWidget* currentScreen() const { return m_screen; }
    bool usesSidePanel() const { return m_panel != nullptr; }
    SideNavigationPanel* sidePanel() const { return m_panel; }
    DebtShellBottomBar* bottomBar() const { return m_bar; }

protected:
    // The screen of tab `index`, made for this shell.
    virtual QWidget* buildScreen(int index) = 0;
    // Call once the subclass can build screens.
    void start();
    void resizeEvent(QResizeEvent* event) override;

    AppContext& m_context;

private:
    void applyLayout(bool wide);
    void showScreen();

    DebtShellState m_state;
    QHBoxLayout* m_row;
    QVBoxLayout* m_column;
    QWidget* m_card;
    QVBoxLayout* m_cardLayout;
    QPointer<QWidget> m_screen;
    QPointer<SideNavigationPanel> m_panel;
    QPointer<DebtShellBottomBar> m_bar;
    int m_layoutWide = -1;
};

} // namespace velto::debtbooks
