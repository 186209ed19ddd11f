/*
 * Lays out the frame and swaps the screen in it. A tab pressed in the panel or the bar goes
 * through selectTab() to the state, whose currentScreenChanged signal makes buildCurrentScreen()
 * replace the screen. Crossing the width limit rebuilds the frame through applyLayout(), which
 * carries the screen over. Scroll positions pass through m_pageStorage whenever a screen is
 * replaced.
 */
#include "app/shell/MainShell.h"

#include "app/shell/ShellBottomBar.h"
#include "app/startup/StartScreens.h"
#include "common/AppContext.h"
#include "common/views/SideNavigationPanel.h"
#include "ui/Icons.h"
#include "ui/RoundedSurface.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto::app {

namespace {

// The five tabs as the side panel lists them.
QList<SideNavDestination> shellDestinations()
{
    // Matched to shellTabs() by index, so a tab added there needs an icon here at the same
    // position.
    static const char* icons[] = {"home", "receipt_long", "payments", "people", "more_horiz"};
    QList<SideNavDestination> out;
    for (int i = 0; i < shellTabs().size(); ++i)
        out.append({QString::fromLatin1(icons[i]), shellTabs()[i].label, shellTabs()[i].mirrorInRtl});
    return out;
}

} // namespace

MainShell::MainShell(AppContext& context, QWidget* parent)
    : ui::Page(parent), m_context(context), m_state(new MainShellState(context, this))
{
    setObjectName(QStringLiteral("MainShell"));
    // The update check and the connectivity guard join the sequence through these steps.
    m_state->setStartupSteps(shellStartupSteps(this, context));
    connect(m_state, &MainShellState::currentScreenChanged, this, &MainShell::buildCurrentScreen);
}

void MainShell::selectTab(int index)
{
    // The signal from the state replaces the screen during this call. The panel and bar then take
    // the index from the state, so a refused index leaves the old tab marked.
    m_state->selectTab(index);
    if (m_panel)
        m_panel->setSelectedIndex(m_state->selectedTab());
    if (m_bottomBar)
        m_bottomBar->setSelected(m_state->selectedTab());
}

void MainShell::showEvent(QShowEvent*)
{
    if (!m_laidOut)
        applyLayout(MainShellState::useSideNavigation(width()));
    if (m_started)
        return;
    // A window can be shown again after being hidden; the flag keeps the sequence to the first
    // show. With m_state as the timer's context, nothing runs if it is destroyed first.
    m_started = true;
    // After the first frame.
    QTimer::singleShot(0, m_state, [state = m_state] { state->runStartupSequence(); });
}

void MainShell::resizeEvent(QResizeEvent*)
{
    // A width of 900 still gets the bottom bar and 901 gets the side panel. Resizes on the same
    // side of the limit rebuild nothing.
    const bool wide = MainShellState::useSideNavigation(width());
    if (!m_laidOut || wide != m_wide)
        applyLayout(wide);
}

void MainShell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_wide ? ui::Theme::mutedSurface : ui::Theme::background);
}

void MainShell::applyLayout(bool wide)
{
    m_laidOut = true;
    m_wide = wide;
    // The frame is rebuilt around the selected tab's screen: it moves to its new place whole, so
    // what the merchant typed, chose and opened in it stays when the window crosses the width.
    QPointer<QWidget> kept = m_current;
    // Deleting m_content deletes its children, so the screen is first moved out to the shell
    // itself.
    if (kept) {
        kept->hide();
        kept->setParent(this);
    }
    delete m_panel;
    delete m_bottomBar;
    delete m_content;
    // A widget holds one layout at a time; the old one must go before a new one can be installed.
    delete layout();

    if (wide) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_panel = new SideNavigationPanel(m_context, m_state->selectedTab(), shellDestinations(), this);
        connect(m_panel, &SideNavigationPanel::selected, this, &MainShell::selectTab);
        row->addWidget(m_panel);
        auto* margin = new QVBoxLayout;
        margin->setContentsMargins(16, 16, 16, 16);
        m_content = new ui::RoundedSurface(20, this);
        margin->addWidget(m_content);
        row->addLayout(margin, 1);
    } else {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        m_content = new QWidget(this);
        column->addWidget(m_content, 1);
        m_bottomBar = new ShellBottomBar(m_state->selectedTab(), this);
        connect(m_bottomBar, &ShellBottomBar::tabSelected, this, &MainShell::selectTab);
        auto* barRow = new QHBoxLayout;
        barRow->setContentsMargins(12, 0, 12, 12);
        barRow->addWidget(m_bottomBar);
        column->addLayout(barRow);
    }
    auto* contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    // On the first layout there is no screen to keep, so one is built.
    if (kept && m_currentKind == m_state->currentScreen()) {
        kept->setParent(m_content);
        contentLayout->addWidget(kept);
        kept->show();
    } else {
        buildCurrentScreen();
    }
    update();
}

void MainShell::buildCurrentScreen()
{
    // A tab may be selected before the first layout; applyLayout() then builds the screen.
    if (!m_content)
        return;
    // Must precede the change of m_currentKind, under which the old screen's scroll positions are
    // saved.
    dropCurrentScreen();
    m_currentKind = m_state->currentScreen();
    m_current = makeShellScreen(m_currentKind, m_context);
    m_current->setParent(m_content);
    m_content->layout()->addWidget(m_current);
    m_current->show();
    m_pageStorage.restore(int(m_currentKind), m_current);
}

void MainShell::dropCurrentScreen()
{
    if (!m_current)
        return;
    m_pageStorage.save(int(m_currentKind), m_current);
    // The QPointer becomes null by itself, so a second call returns at the check above.
    delete m_current;
}

// --- bottom bar ---

} // namespace velto::app
