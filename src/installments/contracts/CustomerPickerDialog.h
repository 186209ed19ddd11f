#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace velto::ui {
class VirtualColumn;
}

namespace velto::installments {

class NewInvoiceFormState;

// Chooses the contract's customer from the merchant's customers: a search kept between openings,
// one row per match with the name green for a customer who has a contract and red for one who has
// none. A tap on a row writes the choice into the form and closes the dialog.
class CustomerPickerDialog : public QWidget
{
    Q_OBJECT
public:
    CustomerPickerDialog(NewInvoiceFormState& form, QSize size, QWidget* parent = nullptr);

    // The size it was given for the window it opens over.
    QSize sizeHint() const override { return minimumSize(); }

    QLineEdit* searchEdit() const { return m_search; }
    ui::VirtualColumn* list() const { return m_list; }
    bool showsNoResults() const;
    // The name label of a row in view.
    QLabel* nameLabelOf(int row) const;
    void choose(int row);

private:
    void render();

    QPointer<NewInvoiceFormState> m_form;
    QLineEdit* m_search;
    QStackedWidget* m_area;
    ui::VirtualColumn* m_list;
    QWidget* m_empty;
    int m_shownCount = -1;
};

} // namespace velto::installments
