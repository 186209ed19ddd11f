#pragma once

#include "core/RowMap.h"
#include "ui/Overlays.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace velto::ui {
class BusyButton;
}

namespace velto::installments {

class ReceiveInstallmentFlow;
enum class ReceiveHost;
class ReceiveAmountCard;
class ReceiveDateField;
class ReceiveNoteFields;
struct PaymentOutcome;

class ReceiveAmountCard;

// What the receive sheets build alike on `sheet`: the pulsing handle that closes the sheet on a
// flick, `title` over a divider, and under them a scrolling white column that the sections go into
// (returned); the column's widget is `body`.
QVBoxLayout* receiveSheetColumn(QWidget* sheet, QLabel* title, QWidget*& body);
// The sections in the column, each entering after the one before as the screen opens; the amount
// card's shake turns its slot.
void addReceiveSections(QVBoxLayout* column, QWidget* screen, const QList<QWidget*>& sections,
                        ReceiveAmountCard* amount);
// The confirm button under the sections: large, in the primary colour, grey while busy.
ui::BusyButton* receiveConfirmButton(const QString& text, QWidget* body);

// The receive sheet's frame for the screen that hosts it: it opens at 85 % of the window, moves
// between 50 % and 95 % and rests where the host lets it.
ui::SheetOptions receiveSheetOptions(ReceiveHost host);

// Receives one payment on `row` over `screen`: prepares the flow's field map and opens the receive
// sheet; completes once the sheet is open. Every outcome is shown by the flow's own dialogs; a
// sheet that cannot open says why.
QCoro::Task<> showReceiveInstallmentSheet(QWidget* screen, ReceiveInstallmentFlow& flow, RowMap row);

// The receive sheet: the customer and item, the two sums, the two dates, the amount, an optional
// note and the confirm button. Its fields edit the flow's field map directly; the confirm button
// is busy while the flow saves, also in a sheet opened again during a save.
class ReceiveInstallmentSheet : public QWidget
{
    Q_OBJECT
public:
    ReceiveInstallmentSheet(QWidget* screen, ReceiveInstallmentFlow& flow, QWidget* parent = nullptr);

    ReceiveDateField* paymentDateField() const { return m_paymentDate; }
    ReceiveDateField* dueDateField() const { return m_dueDate; }
    ReceiveAmountCard* amountCard() const { return m_amount; }
    QCheckBox* noteCheck() const;
    QPlainTextEdit* noteEdit() const;
    ui::BusyButton* confirmButton() const { return m_confirm; }

    // Runs the save and shows its outcome over the screen; completes when the outcome is shown.
    QCoro::Task<> confirm();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildParties();
    QWidget* buildSums();
    QWidget* buildDates();
    QCoro::Task<> pickDate(ReceiveDateField* field, bool paymentDate);
    void showBusy();

    QPointer<QWidget> m_screen;
    QPointer<ReceiveInstallmentFlow> m_flow;
    ReceiveDateField* m_paymentDate = nullptr;
    ReceiveDateField* m_dueDate = nullptr;
    ReceiveAmountCard* m_amount = nullptr;
    ReceiveNoteFields* m_notes = nullptr;
    ui::BusyButton* m_confirm = nullptr;
};

// Shows a save's outcome over `screen`; `sheet` is closed first for a saved payment.
void showPaymentOutcome(QWidget* screen, ReceiveInstallmentFlow& flow, QWidget* sheet,
                        const PaymentOutcome& outcome);

} // namespace velto::installments
