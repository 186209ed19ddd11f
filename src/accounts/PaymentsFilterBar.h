#pragma once

#include "installments/SearchFilterCard.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace velto {
struct AppContext;
}

namespace velto::accounts {

class PaymentsLogState;

// The card of filters above the payments: the confirmed range when there is one; the search field,
// the column menu, "بحث بالتاريخ" and "التصفية"; the group choice while the log is searched by group.
class PaymentsFilterBar : public installments::SearchFilterCard
{
    Q_OBJECT
public:
    PaymentsFilterBar(AppContext& context, PaymentsLogState* state, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    installments::SearchColumnMenu* columnMenu() const { return m_columns; }
    QToolButton* rangeButton() const { return m_rangeButton; }
    QToolButton* filterButton() const { return m_filterButton; }
    installments::GroupFilterDropdown* groupChoice() const { return m_groups; }
    QLabel* rangeText() const { return m_range; }

    QCoro::Task<> openPaymentsFilterSheet();
    QCoro::Task<> openPaymentsDateRangeSheet();

private:
    void render();

    AppContext& m_context;
    QPointer<PaymentsLogState> m_state;
    QToolButton* m_rangeButton;
    QToolButton* m_filterButton;
};

} // namespace velto::accounts
