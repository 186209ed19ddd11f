#pragma once

#include <QList>
#include <QString>

namespace velto::debtbooks {

// One destination of a debt-book shell: the side panel and the bottom bar list the same ones.
struct DebtShellTab
{
    QString label;
    QString icon; // a Material icon name
};

// A debt-book shell's only state: its two tabs and the one shown. Choosing the other tab builds
// that tab's screen afresh; choosing the shown one keeps it.
class DebtShellState
{
public:
    DebtShellState(QList<DebtShellTab> tabs, int selected) : m_tabs(std::move(tabs)), m_selected(selected) {}

    const QList<DebtShellTab>& tabs() const { return m_tabs; }
    int selected() const { return m_selected; }
    // True when the shown tab changed (its screen is then built anew).
    bool select(int index);

    // Above 900 pixels the side panel stands beside the screen; 900 itself has the bottom bar.
    static constexpr int sideNavigationMinWidth = 900;
    static bool useSideNavigation(int width) { return width > sideNavigationMinWidth; }

private:
    QList<DebtShellTab> m_tabs;
    int m_selected;
};

// The books' shell: "قائمة الدفاتر" and "القائمة الرئيسية", opening on the overview.
DebtShellState initDebtBooksHomeShellState();
// One book's shell: "صفحات الدفتر" and "التسديدات", opening on the pages.
DebtShellState initDebtBookShellState();

} // namespace velto::debtbooks
