#pragma once

#include "debtbooks/DuePagesState.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QGridLayout;
class QLabel;
class QStackedWidget;

namespace velto {
struct AppContext;
}
namespace velto::ui {
class Page;
class PressScale;
class PullToRefresh;
} // namespace velto::ui

namespace velto::debtbooks {

class DebtOverviewState;
class DebtShareBar;

// The overview of every debt book for today: the amount received today and four tiles (due
// today, overdue, books, pages), with the error view and its retry.
class DebtOverviewScreen : public QWidget
{
    Q_OBJECT
public:
    DebtOverviewScreen(AppContext& context, ui::Page* shell, QWidget* parent = nullptr);

    DebtOverviewState* state() const { return m_state; }
    QWidget* currentBody() const;
    QLabel* receivedLabel() const { return m_received; }
    int gridColumns() const { return m_columns; }
    QLabel* tileValue(int index) const { return m_tileValues.value(index); }
    QWidget* placeholderView() const { return m_loadingView; }
    QWidget* contentView() const { return m_content; }
    QWidget* receivedCard() const { return m_card; }
    ui::PressScale* receivedCardPress() const { return m_cardPress; }
    // Pulling the content down reloads the figures, the content staying until they come.
    ui::PullToRefresh* pull() const { return m_pull; }

    // The received-today card's release: the day's payments.
    QCoro::Task<> openDailyDebtPayments();
    // A figure tile's tap: the overdue or the due-today pages.
    QCoro::Task<> openDuePages(DuePagesKind kind);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    // Shows one of the body's views, cross-fading from the one shown.
    void showView(QWidget* view);
    void placeTiles();
    QWidget* buildPlaceholder();
    QWidget* buildContent();

    AppContext& m_context;
    DebtOverviewState* m_state;
    QStackedWidget* m_body;
    QWidget* m_loadingView;
    QWidget* m_errorView;
    QLabel* m_errorText;
    QWidget* m_content;
    QWidget* m_card = nullptr;
    ui::PressScale* m_cardPress = nullptr;
    QLabel* m_received;
    DebtShareBar* m_bar;
    QGridLayout* m_grid;
    QList<QWidget*> m_tiles;
    QList<QLabel*> m_tileValues;
    ui::PullToRefresh* m_pull = nullptr;
    int m_columns = 0;
    // The content grows into place after the first figures only.
    bool m_entered = false;
};

} // namespace velto::debtbooks
