/*
 * Holds one tab's screen in a card and puts the navigation around it, choosing its form by the
 * window's width. A resize across the limit swaps the navigation but leaves the card and its
 * screen alone. A press in either form ends in selectTab, which asks the state first and then
 * replaces the screen. Subclasses supply the screens and must call start once they can.
 */
#include "debtbooks/DebtShellFrame.h"

#include "common/AppContext.h"
#include "common/views/SideNavigationPanel.h"
#include "debtbooks/DebtShellBottomBar.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace velto::debtbooks {

DebtShellFrame::DebtShellFrame(AppContext& context, DebtShellState state, QWidget* parent)
    : ui::Page(parent), m_context(context), m_state(std::move(state))
{
    setLayoutDirection(Qt::RightToLeft);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_column->addLayout(m_row, 1);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("debtShellCard"));
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_row->addWidget(m_card, 1);
}

// Kept out of the constructor because showScreen calls the pure virtual buildScreen, which cannot
// reach the subclass while the base is being constructed.
void DebtShellFrame::start()
{
    applyLayout(DebtShellState::useSideNavigation(width()));
    showScreen();
}

void DebtShellFrame::resizeEvent(QResizeEvent* event)
{
    ui::Page::resizeEvent(event);
    applyLayout(DebtShellState::useSideNavigation(event->size().width()));
}

void DebtShellFrame::applyLayout(bool wide)
{
    // The initial -1 matches neither form, so the first call builds one. After that, going from
    // 1000 to 950 pixels returns here, while 901 to 900 swaps the panel for the bar.
    if (m_layoutWide == int(wide))
        return;
    m_layoutWide = int(wide);
    // Both are guarded pointers that turn null on deletion, so usesSidePanel and selectTab see
    // just the form in place.
    delete m_panel;
    delete m_bar;
    QList<SideNavDestination> items;
    for (const DebtShellTab& tab : m_state.tabs())
        items.append({tab.icon, tab.label});
    if (wide) {
        m_panel = new SideNavigationPanel(m_context, m_state.selected(), items, this);
        connect(m_panel, &SideNavigationPanel::selected, this, &DebtShellFrame::selectTab);
        m_row->insertWidget(0, m_panel);
        m_panel->show();
        m_cardLayout->setContentsMargins(12, 12, 12, 12);
        ui::setSurface(m_card, ui::Theme::mutedSurface);
    } else {
        m_bar = new DebtShellBottomBar(m_state.tabs(), m_state.selected(), this);
        connect(m_bar, &DebtShellBottomBar::tabSelected, this, &DebtShellFrame::selectTab);
        m_column->addWidget(m_bar);
        m_bar->show();
        m_cardLayout->setContentsMargins(0, 0, 0, 0);
        ui::setSurface(m_card, ui::Theme::background);
    }
}

void DebtShellFrame::selectTab(int index)
{
    if (!m_state.select(index))
        return;
    if (m_panel)
        m_panel->setSelectedIndex(index);
    if (m_bar)
        m_bar->setSelected(index);
    showScreen();
}

void DebtShellFrame::showScreen()
{
    if (m_screen) {
        // Out of the card at once: the next screen takes its place before this one is deleted.
        m_cardLayout->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_screen = buildScreen(m_state.selected());
    m_cardLayout->addWidget(m_screen);
    m_screen->show();
}

} // namespace velto::debtbooks
