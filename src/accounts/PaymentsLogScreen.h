#pragma once

#include "core/RowMap.h"
#include "ui/Page.h"

class QStackedWidget;

class QLabel;
class QPushButton;

namespace velto {
struct AppContext;
}

namespace velto::ui {
class VirtualColumn;
}

namespace velto::installments {
class InstallmentsSummaryBar;
}

namespace velto::accounts {

class PaymentCard;
class PaymentsFilterBar;
class PaymentsLogState;

// The payments tab "نافذة التسديدات": the filter bar over the merchant's payments, one card per
// payment shown with its profit and capital, and the sums of what is shown under the list.
class PaymentsLogScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit PaymentsLogScreen(AppContext& context, QWidget* parent = nullptr);

    PaymentsLogState* state() const { return m_state; }
    PaymentsFilterBar* filterBar() const { return m_filterBar; }
    // What the entrance moves: the bar's area and the log area.
    QWidget* filterArea() const { return m_filterArea; }
    QWidget* logArea() const;
    QWidget* currentBody() const;
    QWidget* listView() const { return m_listView; }
    QWidget* emptyView() const { return m_emptyView; }
    QWidget* failedView() const { return m_failedView; }
    ui::VirtualColumn* list() const { return m_list; }
    PaymentCard* cardAt(int row) const;
    installments::InstallmentsSummaryBar* summaryBar() const { return m_summary; }
    QLabel* countLine() const { return m_count; }
    // "جاري تحميل البيانات..." over the cards while the rest of a load arrives.
    QLabel* arrivingLine() const { return m_arriving; }
    QPushButton* delegatesButton() const { return m_delegates; }

private:
    void render();
    QWidget* makeCard(QWidget* parent);
    void bindCard(QWidget* widget, int row);
    void refreshOpenRows();
    QWidget* tableHeader();
    QWidget* buildFailedView();

    AppContext& m_context;
    PaymentsLogState* m_state;
    QPushButton* m_delegates;
    PaymentsFilterBar* m_filterBar;
    QWidget* m_filterArea = nullptr;
    QStackedWidget* m_body;
    QWidget* m_loadingView;
    QWidget* m_emptyView;
    QWidget* m_failedView;
    QWidget* m_listView;
    ui::VirtualColumn* m_list;
    installments::InstallmentsSummaryBar* m_summary;
    QLabel* m_count;
    QLabel* m_arriving;
    QList<int> m_openRows; // the list's rows of their own height: the open cards
};

} // namespace velto::accounts
