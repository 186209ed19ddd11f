#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace velto {
struct AppContext;
}
namespace velto::ui {
class Page;
class RowEntrance;
class VirtualColumn;
} // namespace velto::ui

namespace velto::debtbooks {

class DebtPaymentsReportState;
class PaymentsSummaryBar;

// "نافذة التسديدات", the payments tab of a book: the range in force, the search with its key, the
// range and filter sheets, the column titles over one card per payment, and the summary bar with
// the total received and the count. Today's payments load 300 ms after it opens. For the first
// 800 ms the header comes down from above while the body and the cards rise from half their
// heights, all fading in.
class DebtPaymentsReportScreen : public QWidget
{
    Q_OBJECT
public:
    DebtPaymentsReportScreen(AppContext& context, ui::Page* shell, QString bookId, QWidget* parent = nullptr);

    DebtPaymentsReportState* state() const { return m_state; }
    QLineEdit* searchEdit() const { return m_search; }
    ui::VirtualColumn* list() const { return m_list; }
    QWidget* currentBody() const;
    QLabel* rangeLabel() const { return m_range; }
    PaymentsSummaryBar* summaryBar() const { return m_summary; }
    QLabel* totalLabel() const;
    QLabel* countLabel() const;

    QCoro::Task<> openPaymentsFilterSheet();
    QCoro::Task<> openPaymentsRangeSheet();

private:
    void render();

    AppContext& m_context;
    DebtPaymentsReportState* m_state;
    QLabel* m_range;
    QLineEdit* m_search;
    QToolButton* m_searchKey;
    QStackedWidget* m_body;
    QWidget* m_loadingView;
    QWidget* m_emptyView;
    QWidget* m_listView;
    ui::VirtualColumn* m_list;
    PaymentsSummaryBar* m_summary = nullptr;
    RowList m_shown;
    // The opening: one clock each for the header, the body and the cards, started together.
    ui::RowEntrance* m_headerEntrance;
    ui::RowEntrance* m_bodyEntrance;
    ui::RowEntrance* m_cardsEntrance;
    // The payment whose card was just opened or closed, while the list shows it anew.
    QString m_turning;
};

} // namespace velto::debtbooks
