#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

class QLineEdit;
class QStackedWidget;

namespace velto::ui {
class VirtualColumn;
}

namespace velto::debtbooks {

class DebtCustomerPicker;

// The customer of a page, chosen from the merchant's customers: the search is the picker's (one per
// screen) and is kept between openings; a tap closes the dialog with {id, name}.
class CustomerSearchDialog : public QWidget
{
    Q_OBJECT
public:
    CustomerSearchDialog(DebtCustomerPicker& picker, QSize size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return minimumSize(); }
    QLineEdit* searchEdit() const { return m_search; }
    ui::VirtualColumn* list() const { return m_list; }
    bool showsNoResults() const;
    void choose(int row);

private:
    void render();

    QPointer<DebtCustomerPicker> m_picker;
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_area;
    ui::VirtualColumn* m_list;
    QWidget* m_empty;
};

} // namespace velto::debtbooks
