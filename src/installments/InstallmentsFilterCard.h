#pragma once

#include "installments/SearchFilterCard.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace velto {
struct AppContext;
}

namespace velto::installments {

class InstallmentsWindowState;

// The card at the top of the installments window, over the window's state: the confirmed period,
// the search field with its column menu, the period and filter buttons, and the group choice
// while the list is searched by group. The simple view's card has no period button.
class InstallmentsFilterCard : public SearchFilterCard
{
    Q_OBJECT
public:
    InstallmentsFilterCard(AppContext& context, InstallmentsWindowState* state, QWidget* parent = nullptr);

    QLabel* periodText() const { return m_range; }
    QLineEdit* searchField() const { return m_search; }
    SearchColumnMenu* columnMenu() const { return m_columns; }
    // Null in the simple view.
    QToolButton* periodButton() const { return m_periodButton; }
    QToolButton* filterButton() const { return m_filterButton; }
    GroupFilterDropdown* groupChoice() const { return m_groups; }

    // What the buttons open; each completes when its sheet has closed.
    QCoro::Task<> openInstallmentsFilterSheet();
    QCoro::Task<> openInstallmentsPeriodSheet();

private:
    void render();

    AppContext& m_context;
    QPointer<InstallmentsWindowState> m_state;
    QToolButton* m_periodButton = nullptr;
    QToolButton* m_filterButton;
};

} // namespace velto::installments
