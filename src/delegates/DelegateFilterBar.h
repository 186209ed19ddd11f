#pragma once

#include "installments/SearchFilterCard.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace velto::delegates {

class DelegateInstallmentsState;

// The filter bar of the delegate's window, over its state: the confirmed range, the search field
// with its column menu, the buttons "بحث بالتاريخ" and "تصفية الأقساط", and the group choice
// while the list is searched by group.
class DelegateFilterBar : public installments::SearchFilterCard
{
    Q_OBJECT
public:
    explicit DelegateFilterBar(DelegateInstallmentsState* state, QWidget* parent = nullptr);

    QLabel* rangeText() const { return m_range; }
    QLineEdit* searchField() const { return m_search; }
    installments::SearchColumnMenu* columnMenu() const { return m_columns; }
    QToolButton* rangeButton() const { return m_rangeButton; }
    QToolButton* filterButton() const { return m_filterButton; }
    installments::GroupFilterDropdown* groupChoice() const { return m_groups; }

    // What the buttons open; each completes when its sheet has closed.
    QCoro::Task<> openFilterSheet();
    QCoro::Task<> openRangeSheet();

private:
    void render();

    QPointer<DelegateInstallmentsState> m_state;
    QToolButton* m_rangeButton;
    QToolButton* m_filterButton;
};

} // namespace velto::delegates
