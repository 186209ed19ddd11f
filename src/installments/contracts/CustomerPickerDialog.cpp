/*
 * Lets the merchant search and pick a customer, with the form holding both the search text and the
 * filtered matches. Typing writes the text into the form, then render() reads the new match count,
 * sizes the virtual list and switches between it and the empty view. The list makes row widgets
 * through a factory and fills them by index through a binder, and a tap passes the bound index to
 * choose(). The form is held by a QPointer, so each use first checks that it still exists.
 */
#include "installments/contracts/CustomerPickerDialog.h"

#include "installments/contracts/NewInvoiceFormState.h"
#include "installments/contracts/PickerDialogFrame.h"
#include "ui/Animations.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

// Names the dynamic property that links the binder, which writes a row's current index, to the
// click handler, which reads it.
const char* const kRowProperty = "pickerRow";

// One customer: a round avatar, the name, an arrow at the end, a thin line under it.
QWidget* customerRow(QWidget* parent)
{
    auto* row = new QPushButton(parent);
    row->setCursor(Qt::PointingHandCursor);
    ui::makeLightButton(row, ui::Theme::textColor, 0);
    row->setMinimumHeight(56);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(12);
    line->addWidget(ui::iconLabel(QStringLiteral("account_circle"), ui::Theme::primary, 40, row));
    auto* name = ui::textLabel(QString(), 16, QFont::DemiBold, row);
    name->setObjectName(QStringLiteral("customerName"));
    line->addWidget(name, 1);
    line->addWidget(ui::iconLabel(QStringLiteral("chevron_left"), ui::Theme::grey, 22, row));
    column->addLayout(line);
    column->addWidget(ui::horizontalDivider(row));
    // The avatar, labels and divider lie over the button and would take the clicks themselves;
    // making them transparent lets the whole row react. This has to run after the last child is
    // added, since it only reaches children that exist by then.
    for (QWidget* child : row->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

} // namespace

CustomerPickerDialog::CustomerPickerDialog(NewInvoiceFormState& form, QSize size, QWidget* parent)
    : QWidget(parent), m_form(&form), m_area(new QStackedWidget(this)), m_list(new ui::VirtualColumn(m_area)),
      m_empty(new QWidget(m_area))
{
    setObjectName(QStringLiteral("CustomerPickerDialog"));
    setFixedSize(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    addPickerHeading(layout, this, QStringLiteral("أختر العميل من القائمة"),
                     QStringLiteral("البحث عن العملاء"), m_search);
    // The kept search is restored before textChanged is connected, so it is not written back to
    // the form; the render() at the end of the constructor does the first fill.
    m_search->setText(form.pickerSearch());

    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFactory([this](QWidget* parentWidget) {
        QWidget* row = customerRow(parentWidget);
        // The factory is given no index, so the handler reads the property at the moment of the
        // tap and gets the customer the row shows then.
        connect(static_cast<QPushButton*>(row), &QPushButton::clicked, this,
                [this, row] { choose(row->property(kRowProperty).toInt()); });
        return row;
    });
    m_list->setBinder([this](QWidget* widget, int index) {
        widget->setProperty(kRowProperty, index);
        if (!m_form)
            return;
        // Relies on the row count set in render(): the index must lie within the form's current
        // matches, as it is not checked here.
        const RowMap& customer = m_form->filteredPickerCustomers().at(index);
        auto* name = widget->findChild<QLabel*>(QStringLiteral("customerName"));
        name->setText(customer.text(QStringLiteral("cust_name")));
        ui::setTextColour(name, m_form->customerHasContracts(customer.text(QStringLiteral("id")))
                                    ? ui::Theme::green
                                    : ui::Theme::cancelRed);
    });
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(ui::iconLabel(QStringLiteral("person_off"), ui::Theme::outline, 72, m_empty), 0,
                           Qt::AlignHCenter);
    auto* none = ui::centredLabel(QStringLiteral("لا توجد نتائج"), 16, QFont::Normal, m_empty);
    ui::setTextColour(none, ui::Theme::secondaryText);
    emptyLayout->addWidget(none);
    emptyLayout->addStretch(1);
    m_area->addWidget(m_list);
    m_area->addWidget(m_empty);
    layout->addWidget(m_area, 1);

    // The form is updated first because render() counts the matches from it.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_form)
            m_form->setPickerSearch(text);
        render();
    });
    render();
}

bool CustomerPickerDialog::showsNoResults() const
{
    return m_area->currentWidget() == m_empty;
}

// Returns null when the list has no widget for that row.
QLabel* CustomerPickerDialog::nameLabelOf(int row) const
{
    QWidget* widget = m_list->widgetFor(row);
    return widget ? widget->findChild<QLabel*>(QStringLiteral("customerName")) : nullptr;
}

// Ignores an index outside the current matches or a form that is gone, and the dialog then stays
// open. The customer is copied out first, so the choice does not depend on the list staying
// unchanged while the form takes it.
void CustomerPickerDialog::choose(int row)
{
    if (!m_form || row < 0 || row >= m_form->filteredPickerCustomers().size())
        return;
    const RowMap customer = m_form->filteredPickerCustomers().at(row);
    m_form->chooseCustomer(customer);
    ui::closeOverlay(this);
}

// Brings the view in line with the form; a form that is gone counts as no matches. m_shownCount
// starts at -1, so the first call never fades. After that, going from 5 matches to 3 fades, while
// 5 different matches in place of 5 do not.
void CustomerPickerDialog::render()
{
    const int count = m_form ? int(m_form->filteredPickerCustomers().size()) : 0;
    m_list->setRowCount(count);
    m_area->setCurrentWidget(count > 0 ? static_cast<QWidget*>(m_list) : m_empty);
    // The list cross-fades when the number of matches changes.
    if (m_shownCount >= 0 && count != m_shownCount)
        ui::fadeIn(m_area, 300);
    m_shownCount = count;
}

} // namespace velto::installments
