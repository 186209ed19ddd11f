/*
 * Builds the fields of a page form and runs its two pickers. The building functions put widgets
 * into the caller's layout and keep no state; the functions that show a value find the inner edit
 * again and fill it. The pickers are coroutines that wait for a dialog and give an optional, empty
 * when there is no choice to use. Storing a choice and showing it in the form are left to the
 * caller.
 */
#include "debtbooks/DebtPageForm.h"

#include "debtbooks/CustomerSearchDialog.h"
#include "debtbooks/DebtCustomerPicker.h"
#include "installments/contracts/PickerDialogFrame.h"
#include "ui/BusyButton.h"
#include "ui/DatePicker.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::debtbooks {

// The parent is passed apart from the column because the column may be a layout not yet placed in
// any widget, as in pageFormFieldWithButton().
ui::LabelledField* pageFormField(QVBoxLayout* column, QWidget* parent, const QString& label,
                                 const QString& icon)
{
    auto* f = new ui::LabelledField(label, icon, parent);
    // With the message line hidden, the field ends at the lower edge of its box, which the bottom
    // alignment of the button beside it relies on.
    f->errorLabel()->hide();
    column->addWidget(f);
    return f;
}

ui::BusyButton* pageFormAutoButton(const QString& text, QWidget* parent)
{
    auto* b = new ui::BusyButton(text, 20, ui::Theme::blueAccent, parent);
    b->setCursor(Qt::PointingHandCursor);
    // As high as the field's box beside it.
    b->setMinimumHeight(52);
    ui::makeOutlined(b, ui::Theme::blueAccent, 12);
    return b;
}

QLineEdit* pageFormFieldWithButton(QVBoxLayout* column, QWidget* parent, const QString& label,
                                   const QString& icon, QPushButton* button)
{
    // Both layouts start without a parent; addLayout() hands each to the one around it.
    auto* row = new QHBoxLayout;
    auto* box = new QVBoxLayout;
    QLineEdit* edit = pageFormField(box, parent, label, icon)->edit();
    // The field takes all the spare width and the button keeps its own. Aligned to the bottom, the
    // button stands beside the box and not beside the label above it.
    row->addLayout(box, 1);
    row->addWidget(button, 0, Qt::AlignBottom);
    column->addLayout(row);
    return edit;
}

QPushButton* pageDueDateButton(QWidget* parent)
{
    // Drawn as the form's other fields are, its label above and the date in a box after its icon,
    // so that it lines up with them; the whole of it is one button that opens the picker.
    auto* b = new QPushButton(parent);
    b->setObjectName(QStringLiteral("dueDate"));
    b->setCursor(Qt::PointingHandCursor);
    ui::makeBare(b);
    auto* layout = new QVBoxLayout(b);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* field = new ui::LabelledField(QStringLiteral("تاريخ الاستحقاق"), QStringLiteral("event"), b);
    field->errorLabel()->hide();
    // Mouse events pass through the field and its children to the button beneath; without this a
    // click on the date would land in the line edit and not open anything.
    field->setAttribute(Qt::WA_TransparentForMouseEvents);
    // showPageDueDate() finds the edit by this name, so the two must change together.
    field->edit()->setObjectName(QStringLiteral("dueDateText"));
    field->edit()->setReadOnly(true);
    // Keyboard focus stops at the button itself and not also at the read-only text inside it.
    field->edit()->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(field);
    // A QPushButton works out its size from its own text and icon, not from a layout set on it.
    // This one has neither, so without a minimum it would be too low for the field.
    b->setMinimumHeight(field->sizeHint().height());
    return b;
}

// Works on a button made by pageDueDateButton(); on another button without that inner edit it does
// nothing. An invalid date gives an empty text.
void showPageDueDate(QPushButton* button, QDate due)
{
    if (auto* text = button->findChild<QLineEdit*>(QStringLiteral("dueDateText")))
        text->setText(due.toString(QStringLiteral("yyyy-MM-dd")));
}

// The margins are set outright and not added to the old ones, so choosing a second customer does
// not make the frame grow.
void showChosenCustomer(ui::LabelledField* field, const QString& name)
{
    installments::showFieldText(field->edit(), name);
    ui::setSurface(field, ui::Theme::tint(ui::Theme::green, 20), 12, ui::Theme::green);
    // The label and the box stand inside the green frame, clear of its line.
    if (QLayout* inside = field->layout())
        inside->setContentsMargins(8, 6, 8, 8);
}

// The picker is held by reference for as long as the dialog is open, so it must outlive it.
QCoro::Task<std::optional<ChosenCustomer>> pickPageCustomer(QWidget* anchor, DebtCustomerPicker& picker)
{
    const ui::PageGuard guard(anchor);
    auto* dialog = new CustomerSearchDialog(picker, installments::pickerDialogSize(anchor, 900, 0.7));
    const QVariant answer = co_await ui::showDialog(anchor, dialog, installments::pickerDialogOptions());
    // The anchor may have closed while the dialog was open. Leaving here also keeps the snack bar
    // from being shown over a widget that is gone.
    if (guard.gone() || !answer.isValid())
        co_return std::nullopt;
    // The dialog answers with a map under "id" and "name". A missing key would read as an empty
    // string and is not checked here.
    const QVariantMap choice = answer.toMap();
    const ChosenCustomer chosen{choice.value(QStringLiteral("id")).toString(),
                                choice.value(QStringLiteral("name")).toString()};
    ui::SnackBarOptions snack;
    snack.text = QStringLiteral("تم اختيار: ") + chosen.name;
    snack.style = ui::SnackBarOptions::Style::Green;
    snack.icon = QStringLiteral("check_circle");
    snack.durationSeconds = 2;
    ui::showSnackBar(anchor, snack);
    co_return chosen;
}

// The options live in the coroutine's frame until the picker closes. The anchor is not used after
// the await, so a caller that goes on to touch its own widgets has to check that they still exist.
QCoro::Task<std::optional<QDate>> pickPageDueDate(const QWidget* anchor, QDate initial)
{
    ui::DatePickerOptions options;
    options.initial = initial;
    options.first = QDate(2000, 1, 1);
    options.last = QDate(2100, 1, 1);
    options.locale = QLocale(QLocale::English);
    options.accent = ui::Theme::blueAccent;
    co_return co_await ui::showDatePicker(anchor, options);
}

} // namespace velto::debtbooks
