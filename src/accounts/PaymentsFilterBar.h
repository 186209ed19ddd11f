#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace velto {
struct AppContext;
}

namespace velto::ui {
class LabelledField;
}

namespace velto::installments {
class GroupFilterDropdown;
class SearchColumnMenu;
} // namespace velto::installments

namespace velto::accounts {

class PaymentsLogState;

// The card of filters above the payments: the confirmed range when there is one; the search field,
// the column menu, "بحث بالتاريخ" and "التصفية"; the group choice while the log is searched by group.
class PaymentsFilterBar : public QWidget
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
    QLabel* m_range;
    ui::LabelledField* m_field;
    QLineEdit* m_search;
    installments::SearchColumnMenu* m_columns;
    QToolButton* m_rangeButton;
    QToolButton* m_filterButton;
    installments::GroupFilterDropdown* m_groups;
    bool m_groupsRequested = false;
};

} // namespace velto::accounts
