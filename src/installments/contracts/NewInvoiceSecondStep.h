#pragma once

#include "installments/contracts/PriceCalculator.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velto::ui {
class LabelledField;
}

namespace velto::installments {

class NewInvoiceFormState;

// The second step of the new-contract form: the installment type, the prices kept consistent by
// the price calculator, the periodic payment held at the sale price, and the two dates (a tap
// opens the date picker). Each of the sale, profit and rate fields runs its handler on every
// change of its text or caret and when it takes the focus.
class NewInvoiceSecondStep : public QWidget
{
    Q_OBJECT
public:
    NewInvoiceSecondStep(NewInvoiceFormState& form, QWidget* parent = nullptr);

    // The three tiles: daily, weekly, monthly.
    const QList<QPushButton*>& typeTiles() const { return m_tiles; }
    QLineEdit* priceEdit(PriceField field) const;
    ui::LabelledField* saleField() const { return m_sale; }
    ui::LabelledField* periodicField() const { return m_periodic; }
    ui::LabelledField* startField() const { return m_start; }
    ui::LabelledField* dueField() const { return m_due; }
    QLabel* saleSuffix() const { return m_saleSuffix; }

    // Shows the form's values.
    void render();

Q_SIGNALS:
    void startDateTapped();
    void dueDateTapped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runHandler(PriceField field);
    void showSaleMark();
    void showWritten(PriceField field);

    QPointer<NewInvoiceFormState> m_form;
    QList<QPushButton*> m_tiles;
    ui::LabelledField* m_purchase;
    ui::LabelledField* m_sale;
    ui::LabelledField* m_rate;
    ui::LabelledField* m_profit;
    ui::LabelledField* m_periodic;
    ui::LabelledField* m_start;
    ui::LabelledField* m_due;
    QLabel* m_saleIcon;
    QLabel* m_saleSuffix;
};

} // namespace velto::installments
