#pragma once

#include "core/RowMap.h"
#include "installments/InstallmentCardTexts.h"
#include "installments/account/CustomerCardFigures.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velto::ui {
class BusyIndicator;
class ElidedLabel;
} // namespace velto::ui

namespace velto::installments {

class InstallmentStatusChip;
class InstallmentTypeChip;
class PaymentHistoryTable;

// One contract on the customer's page. Its head shows a badge, the item, the periodic amount, the
// period and status chips and the due date; a tap on the head opens or closes it. Open, it shows
// the contract's lines, the overdue lines while a whole month is overdue, the payments table and
// the statement button. The actions "استلام قسط", "تفاصيل" and "حذف" stand under the head.
class CustomerInstallmentCard : public QWidget
{
    Q_OBJECT
public:
    CustomerInstallmentCard(const RowMap& row, const CustomerCardFigures& figures, const QDate& today,
                            QWidget* parent = nullptr);

    const RowMap& row() const { return m_row; }
    const CustomerCardFigures& figures() const { return m_figures; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // The tint of the card: finished, due or late, or neither.
    enum class Tint
    {
        Plain,
        Finished,
        DueOrLate,
    };
    Tint tint() const;

    QString titleText() const;
    QString requiredText() const;
    QString dueText() const;
    InstallmentStatusChip* statusChip() const { return m_status; }
    InstallmentTypeChip* typeChip() const { return m_type; }
    PaymentHistoryTable* history() const { return m_history; }
    // The label-value texts of the open card, "label: value", in their order.
    QStringList detailTexts() const { return m_detailTexts; }
    QPushButton* receiveButton() const { return m_receive; }
    QPushButton* detailsButton() const { return m_details; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* statementButton() const { return m_statement; }
    // While a statement is being made: the button reads so, with a small ring, and takes no taps.
    void setStatementPrinting(bool printing);
    QWidget* head() const { return m_head; }

signals:
    // The card was opened: its payments are to be read.
    void opened();
    void receiveRequested();
    void detailsRequested();
    void deleteRequested();
    void statementRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBody();

    RowMap m_row;
    CustomerCardFigures m_figures;
    bool m_expanded = false;
    QWidget* m_head;
    ui::ElidedLabel* m_title;
    QLabel* m_required;
    QLabel* m_due;
    InstallmentTypeChip* m_type;
    InstallmentStatusChip* m_status;
    QPushButton* m_receive;
    QPushButton* m_details;
    QPushButton* m_delete;
    QWidget* m_body;
    PaymentHistoryTable* m_history;
    QPushButton* m_statement;
    ui::BusyIndicator* m_statementBusy;
    QStringList m_detailTexts;
};

} // namespace velto::installments
