#pragma once

#include "core/RowMap.h"
#include "ui/Page.h"

#include <QCoro/QCoroTask>
#include <QSet>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace velto {
struct AppContext;
}

namespace velto::ui {
class RowEntrance;
class VirtualColumn;
} // namespace velto::ui

namespace velto::installments {

class InstallmentCard;
class InstallmentsFilterCard;
class InstallmentsSummaryBar;
class InstallmentsWindowState;

// The installments tab, one card per contract: the bar with the view choice and the add button, the
// filter card, then the list of contracts with the summary bar under it (or the loading figure, or
// the empty text). Only the cards in view exist as widgets. It draws the window's state: the rows
// that state shows, in its order, with its sums; the state loads and stays current by itself.
class InvoicesDetailedView : public ui::Page
{
    Q_OBJECT
public:
    explicit InvoicesDetailedView(AppContext& context, QWidget* parent = nullptr);

    InstallmentsWindowState* state() const { return m_state; }

    // The contracts to list, in their order, with the sums of their remaining amounts and of their
    // periodic payments. Each drawing of the state comes through here.
    void showContracts(RowList rows, double remainingSum, double periodicSum);
    void showLoading();
    void setSummaryVisible(bool visible);

    QPushButton* viewButton() const { return m_viewButton; }
    QPushButton* addButton() const { return m_addButton; }
    InstallmentsFilterCard* filterCard() const { return m_filterCard; }
    ui::VirtualColumn* list() const { return m_list; }
    InstallmentsSummaryBar* summaryBar() const { return m_summary; }
    QWidget* currentBody() const;
    QWidget* loadingView() const { return m_loadingView; }
    QWidget* emptyView() const { return m_emptyView; }
    QWidget* listView() const { return m_listView; }
    // Under the cards while the rest of the first load is read.
    QWidget* arrivingNote() const;
    InstallmentCard* cardAt(int row) const;
    bool isExpanded(const QString& contractId) const { return m_expanded.contains(contractId); }

private:
    void render();
    void draw(double remainingSum, double periodicSum);
    void bindCard(QWidget* widget, int row);
    QWidget* makeCard(QWidget* parent);
    void toggle(const QString& contractId);
    void refreshExpandedRows();
    void openDetails(const RowMap& row);
    void startEntrance();

    AppContext& m_context;
    InstallmentsWindowState* m_state;
    // The rows drawn from, and the positions among them the list shows, in its order.
    RowList m_rows;
    QList<qsizetype> m_shown;
    QSet<QString> m_expanded;
    bool m_cardsEntered = false;      // the first filled list has been drawn
    ui::RowEntrance* m_cardsEntrance; // the first filled list's cards fading in
    QPushButton* m_viewButton;
    QPushButton* m_addButton;
    // The filter card stands in an area of its own, so that the entrance moves the area and the
    // card keeps its shadow.
    QWidget* m_filterArea;
    InstallmentsFilterCard* m_filterCard;
    QStackedWidget* m_body;
    QWidget* m_loadingView;
    QWidget* m_emptyView;
    QWidget* m_listView;
    ui::VirtualColumn* m_list;
    InstallmentsSummaryBar* m_summary;
    QLabel* m_arriving;
};

} // namespace velto::installments
