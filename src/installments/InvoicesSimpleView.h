#pragma once

#include "installments/SimpleViewRows.h"
#include "ui/Page.h"

class QPushButton;
class QStackedWidget;

namespace velto {
struct AppContext;
}

namespace velto::ui {
class VirtualColumn;
}

namespace velto::installments {

class CustomerGroupCard;
class InstallmentsFilterCard;
class InstallmentsSummaryBar;
class InstallmentsWindowState;

// The installments window listing one line per customer with open contracts: the bar (title,
// view choice, add button), the filter card, then the customers with the summary bar under them
// (or the loading figure, or the empty state). It neither receives payments nor deletes contracts;
// it loads when it opens and on a filter or group choice, never on a change made elsewhere.
class InvoicesSimpleView : public ui::Page
{
    Q_OBJECT
public:
    explicit InvoicesSimpleView(AppContext& context, QWidget* parent = nullptr);

    InstallmentsWindowState* state() const { return m_state; }
    InstallmentsFilterCard* filterCard() const { return m_filterCard; }
    QPushButton* viewButton() const { return m_viewButton; }
    QPushButton* addButton() const { return m_addButton; }
    ui::VirtualColumn* list() const { return m_list; }
    InstallmentsSummaryBar* summaryBar() const { return m_summary; }
    QWidget* currentBody() const;
    QWidget* loadingView() const { return m_loadingView; }
    QWidget* emptyView() const { return m_emptyView; }
    QWidget* listView() const { return m_listView; }
    const QList<CustomerGroup>& customers() const { return m_customers; }
    CustomerGroupCard* cardAt(int row) const;

private:
    void render();
    QWidget* makeCard(QWidget* parent);
    void bindCard(QWidget* widget, int row);
    void openCustomer(const QString& customerId);
    void startEntrance();

    AppContext& m_context;
    InstallmentsWindowState* m_state;
    QList<CustomerGroup> m_customers;
    QPushButton* m_viewButton;
    QPushButton* m_addButton;
    InstallmentsFilterCard* m_filterCard;
    QStackedWidget* m_body;
    QWidget* m_loadingView;
    QWidget* m_emptyView;
    QWidget* m_listView;
    ui::VirtualColumn* m_list;
    InstallmentsSummaryBar* m_summary;
};

} // namespace velto::installments
