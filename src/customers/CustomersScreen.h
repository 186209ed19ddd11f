#pragma once

#include "ui/Page.h"

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace velto {
struct AppContext;
}

namespace velto::ui {
class ChoiceChipGroup;
class VirtualColumn;
} // namespace velto::ui

namespace velto::customers {

class CustomerCard;
class CustomersState;

// The tab "الحسابات": the merchant's customer or supplier accounts as cards, searched by name,
// with the way to open a new account and every action on one.
class CustomersScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit CustomersScreen(AppContext& context, QWidget* parent = nullptr);

    CustomersState* state() const { return m_state; }
    QLabel* titleLabel() const { return m_title; }
    QPushButton* newAccountButton() const { return m_newAccount; }
    QLineEdit* searchEdit() const { return m_search; }
    ui::ChoiceChipGroup* kindChips() const { return m_chips; }
    ui::VirtualColumn* list() const { return m_list; }
    // What the body shows now: the loading figure, the empty text or the list.
    QWidget* currentBody() const;
    QWidget* loadingView() const { return m_loadingView; }
    QWidget* emptyView() const { return m_emptyView; }
    QLabel* emptyLabel() const { return m_emptyText; }
    // The card of the shown row `row`, while it is in view.
    CustomerCard* cardAt(int row) const;

private:
    void render();
    QWidget* buildLoadingView();
    QWidget* buildEmptyView();
    QWidget* makeCard(QWidget* parent);
    void bindCard(QWidget* widget, int row);
    QCoro::Task<> openNewAccount();
    QCoro::Task<> openEdit(QString customerId);
    QCoro::Task<> openAttachments(QString customerId);

    AppContext& m_context;
    CustomersState* m_state;
    QLabel* m_title = nullptr;
    QPushButton* m_newAccount = nullptr;
    QLineEdit* m_search = nullptr;
    ui::ChoiceChipGroup* m_chips = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_emptyView = nullptr;
    QLabel* m_emptyText = nullptr;
    ui::VirtualColumn* m_list = nullptr;
    QString m_shownTitle;
};

} // namespace velto::customers
