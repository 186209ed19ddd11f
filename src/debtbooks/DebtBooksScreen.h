#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace velto {
struct AppContext;
}
namespace velto::ui {
class Page;
class PullToRefresh;
class RowEntrance;
class VirtualColumn;
} // namespace velto::ui

namespace velto::debtbooks {

class DebtBooksState;

// The list of the merchant's debt books with their totals: search by name and note, the colour
// filter, a tap opens the book, a slide deletes it behind the password and the countdown.
class DebtBooksScreen : public QWidget
{
    Q_OBJECT
public:
    // `shell` is the page the screen stands on: its back button closes it.
    DebtBooksScreen(AppContext& context, ui::Page* shell, QWidget* parent = nullptr);

    DebtBooksState* state() const { return m_state; }
    QLineEdit* searchEdit() const { return m_search; }
    ui::VirtualColumn* list() const { return m_list; }
    ui::RowEntrance* cardsEntrance() const { return m_cardsEntrance; }
    QWidget* currentBody() const;
    QLabel* emptyLabel() const { return m_emptyText; }
    QLabel* countLabel() const { return m_count; }
    // The floating add button over the list's end.
    QAbstractButton* addButton() const { return m_add; }
    // Pulling the list down reloads the books without the loading view, the search kept.
    ui::PullToRefresh* pull() const { return m_pull; }

    QCoro::Task<void> openDebtBook(int shownIndex);
    QCoro::Task<void> requestDeletion(int shownIndex);
    QCoro::Task<void> openAddSheet();
    QCoro::Task<void> openColourFilter();

private:
    void render();

    AppContext& m_context;
    ui::Page* m_shell;
    DebtBooksState* m_state;
    QLineEdit* m_search;
    QStackedWidget* m_body;
    QWidget* m_loadingView;
    QWidget* m_emptyView;
    QLabel* m_emptyText;
    QPushButton* m_showAll;
    QWidget* m_listView;
    QLabel* m_count;
    ui::VirtualColumn* m_list;
    ui::RowEntrance* m_cardsEntrance;
    ui::PullToRefresh* m_pull;
    QAbstractButton* m_add;
};

} // namespace velto::debtbooks
