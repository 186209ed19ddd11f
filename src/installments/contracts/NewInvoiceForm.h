#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace velto::ui {
class BusyButton;
}

namespace velto::installments {

class NewInvoiceFirstStep;
class NewInvoiceFormState;
class NewInvoiceSecondStep;

// The add button's action: opens the two-step new-contract sheet over `screen`.
QCoro::Task<> openNewInvoiceForm(QWidget* screen, NewInvoiceFormState& form);

// The add button follows the loading of the picker's customers: "جاري التحميل..." with a small
// ring, and no press, while they load.
void followCustomersLoading(QPushButton* addButton, NewInvoiceFormState& form);

// The new-contract sheet: a title, a progress bar of the two steps, the step's fields in a
// scrolling area and the row of "رجوع" and the main button. The values live in the form's state,
// so closing the sheet keeps them; only the step is the sheet's own and starts at the first.
class NewInvoiceForm : public QWidget
{
    Q_OBJECT
public:
    // Messages of a save that outlives the sheet are shown over `screen`.
    NewInvoiceForm(QWidget* screen, NewInvoiceFormState& form, QWidget* parent = nullptr);

    int step() const { return m_step; }
    NewInvoiceFirstStep* firstStep() const { return m_first; }
    NewInvoiceSecondStep* secondStep() const { return m_second; }
    ui::BusyButton* mainButton() const { return m_main; }
    QPushButton* backButton() const { return m_back; }
    QProgressBar* progress() const { return m_progress; }

    // The main button: on to the second step, or the save.
    QCoro::Task<> advanceOrSaveInvoice();

private:
    void render();
    QCoro::Task<> pickCustomer();
    QCoro::Task<> pickGroup();
    QCoro::Task<> pickPhoto();
    QCoro::Task<> pickDate(bool start);

    QPointer<QWidget> m_screen;
    QPointer<NewInvoiceFormState> m_form;
    int m_step = 0;
    QProgressBar* m_progress;
    QStackedWidget* m_steps;
    NewInvoiceFirstStep* m_first;
    NewInvoiceSecondStep* m_second;
    QPushButton* m_back;
    QWidget* m_backSpace;
    ui::BusyButton* m_main;
};

} // namespace velto::installments
