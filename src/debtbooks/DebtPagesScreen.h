#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QWidget>

class QAbstractButton;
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

class DebtPagesState;

// The pages of one book as cards with their badges; search by customer, page name or number, the
// state filter, adding a page, and the deletion of a page that owes nothing. A page's own screens
// (its items, receiving a payment, its details) open from here.
class DebtPagesScreen : public QWidget
{
    Q_OBJECT
public:
    DebtPagesScreen(AppContext& context, ui::Page* shell, QString bookId, QString bookName, QString colour,
                    QWidget* parent = nullptr);

    DebtPagesState* state() const { return m_state; }
    QLineEdit* searchEdit() const { return m_search; }
    ui::VirtualColumn* list() const { return m_list; }
    ui::RowEntrance* cardsEntrance() const { return m_cardsEntrance; }
    QWidget* currentBody() const;
    QLabel* countLabel() const { return m_count; }
    const QColor& bookColour() const { return m_colour; }
    // The floating add button on the book's colour, over the list's end.
    QAbstractButton* addButton() const { return m_add; }

    QCoro::Task<void> openAddDebtPageSheet();
    QCoro::Task<void> openPageFilterSheet();
    QCoro::Task<void> requestDeletion(int shownIndex);
    // The ways into a page's own screens, each in one place.
    QCoro::Task<void> openDebtPage(int shownIndex);
    QCoro::Task<void> openReceiveDebtPayment(int shownIndex);
    QCoro::Task<void> openDebtPageDetails(int shownIndex);

private:
    void render();

    AppContext& m_context;
    DebtPagesState* m_state;
    QColor m_colour;
    QLineEdit* m_search;
    QToolButton* m_searchKey;
    QLabel* m_count;
    QStackedWidget* m_body;
    QWidget* m_loadingView;
    QWidget* m_emptyView;
    ui::VirtualColumn* m_list;
    ui::RowEntrance* m_cardsEntrance;
    QAbstractButton* m_add;
};

} // namespace velto::debtbooks
