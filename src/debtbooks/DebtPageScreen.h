#pragma once

#include "debtbooks/DebtPageState.h"
#include "ui/Page.h"

#include <QCoro/QCoroTask>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velto::ui {
class BusyButton;
}

namespace velto::debtbooks {

class DebtEntryTile;

// One page of a book: the customer, the form that adds an item sold on credit (asking first when
// it takes the page past its credit limit), the items with their total, the deletion of an item
// behind the account password, and the sales invoice previewed, printed or sent by WhatsApp.
class DebtPageScreen : public ui::Page
{
    Q_OBJECT
public:
    DebtPageScreen(AppContext& context, DebtPageArgs args, QWidget* parent = nullptr);

    DebtPageState* state() const { return m_state; }
    QLineEdit* itemEdit() const { return m_item; }
    QLineEdit* priceEdit() const { return m_price; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* printButton() const { return m_print; }
    ui::BusyButton* sendButton() const { return m_send; }
    QLabel* customerLabel() const { return m_customer; }
    QLabel* totalLabel() const { return m_total; }
    QWidget* errorCard() const { return m_error; }
    QList<DebtEntryTile*> tiles() const;
    bool showsPlaceholder() const;
    bool isNarrow() const { return m_narrow; }

    // Either add button: the focus leaves the fields, the item is added, the focus returns.
    QCoro::Task<> addItem();
    // The password, then the item deleted and the items loaded again.
    QCoro::Task<> requestEntryDeletion(QString entryId);
    // "طباعة البيانات".
    QCoro::Task<> openDebtInvoicePreview();
    // "إرسال الفاتورة بالواتساب".
    QCoro::Task<> sendInvoice();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildAddCard();
    QWidget* buildPlaceholder();
    void arrangeAddCard();
    void render();

    AppContext& m_context;
    DebtPageState* m_state;
    QStackedWidget* m_body;
    QWidget* m_placeholder;
    QWidget* m_content;
    QWidget* m_error;
    QLabel* m_customer;
    QGridLayout* m_addGrid;
    QLineEdit* m_item;
    QLineEdit* m_price;
    QPushButton* m_add;
    QWidget* m_itemsBox;
    QVBoxLayout* m_itemsColumn;
    QWidget* m_empty;
    QLabel* m_total;
    QPushButton* m_print;
    ui::BusyButton* m_send;
    bool m_narrow = false;
};

} // namespace velto::debtbooks
