#pragma once

#include "core/RowMap.h"
#include "ui/Page.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velto {
struct AppContext;
}

namespace velto::installments {

class CustomerInstallmentCard;
class CustomerInstallmentsState;

// The merchant's page of one customer's installment contracts: a header with the customer's name,
// phone and call button, a search over the items and one card per contract. From a card the
// merchant receives a payment, opens the contract's details or deletes a finished contract.
class CustomerInstallmentsScreen : public ui::Page
{
    Q_OBJECT
public:
    CustomerInstallmentsScreen(AppContext& context, QString customerId, QWidget* parent = nullptr);

    CustomerInstallmentsState* state() const { return m_state; }

    // What the body shows.
    enum class Body
    {
        Loading,
        Failed,
        NoCustomer,
        Contracts,
    };
    Body body() const;

    // For what a merchant reads and presses.
    QString errorText() const;
    QString nameText() const;
    QString phoneText() const;
    QPushButton* callButton() const { return m_call; }
    QPushButton* retryButton() const { return m_retry; }
    QLineEdit* searchField() const { return m_search; }
    QString countText() const;
    // The empty list's text and its clear button, shown while no card is.
    QWidget* emptyView() const { return m_empty; }
    QPushButton* clearSearchButton() const { return m_clearSearch; }
    // Every card of the load, and those the search shows.
    const QList<CustomerInstallmentCard*>& cards() const { return m_cards; }
    QList<CustomerInstallmentCard*> shownCards() const;

private:
    QWidget* buildBar();
    QWidget* buildStatusPage(const QString& icon, QLabel*& text, QPushButton* action);
    QWidget* buildContractsPage();
    void render();
    void rebuildCards();
    void applySearch();
    void callCustomer();
    void bindCard(CustomerInstallmentCard* card);
    QCoro::Task<> loadHistory(QPointer<CustomerInstallmentCard> card);
    QCoro::Task<> receive(CustomerInstallmentCard* card);
    QCoro::Task<> remove(CustomerInstallmentCard* card);
    // The contract's statement as a PDF opened in the system's viewer; one at a time.
    QCoro::Task<> printStatement(RowMap contract);
    void showStatementPrinting(bool printing);
    void openDetails(CustomerInstallmentCard* card);

    AppContext& m_context;
    CustomerInstallmentsState* m_state;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QWidget* m_failedPage;
    QWidget* m_noCustomerPage;
    QWidget* m_contractsPage;
    QLabel* m_error = nullptr;
    QLabel* m_noCustomerText = nullptr;
    QPushButton* m_retry;
    QLabel* m_name = nullptr;
    QLabel* m_phone = nullptr;
    QPushButton* m_call = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_count = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_clearSearch = nullptr;
    QList<CustomerInstallmentCard*> m_cards;
};

} // namespace velto::installments
