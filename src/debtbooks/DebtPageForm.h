#pragma once

#include "ui/BusyButton.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace velto::ui {
class LabelledField;
}

// The pieces the add-page and edit-page sheets share, so both forms look and read alike.
namespace velto::debtbooks {

// A labelled field added to `column`, without its message line.
ui::LabelledField* pageFormField(QVBoxLayout* column, QWidget* parent, const QString& label,
                                 const QString& icon);
// The outlined button beside a field that fills it ("الترقيم التلقائي", "تسمية تلقائية"); while
// busy, a small ring in the button's colour stands in place of its label.
ui::BusyButton* pageFormAutoButton(const QString& text, QWidget* parent);
// A field and its automatic button on one row added to `column`; gives the field's edit.
QLineEdit* pageFormFieldWithButton(QVBoxLayout* column, QWidget* parent, const QString& label,
                                   const QString& icon, QPushButton* button);
// The row that shows the due date and opens its picker.
QPushButton* pageDueDateButton(QWidget* parent);
void showPageDueDate(QPushButton* button, QDate due);
// The customer field once a customer is chosen: the name, dressed green.
void showChosenCustomer(ui::LabelledField* field, const QString& name);

class DebtCustomerPicker;
struct ChosenCustomer
{
    QString id;
    QString name;
};
// The customer search dialog over `anchor` on `picker`'s list; a choice is confirmed by a short
// green bar. Nothing when the dialog is dismissed.
QCoro::Task<std::optional<ChosenCustomer>> pickPageCustomer(QWidget* anchor, DebtCustomerPicker& picker);
// The due-date picker of the page sheets, from 2000-01-01 to 2100-01-01, opened at `initial`.
QCoro::Task<std::optional<QDate>> pickPageDueDate(const QWidget* anchor, QDate initial);

} // namespace velto::debtbooks
