/*
 * Lets the user pick one customer from a searchable list and hands the choice back as the result
 * of closing the overlay. Typed text goes to the picker, whose shown customers the dialog then
 * reads again to decide between the list and the "no results" face. One callback builds a row and
 * another fills it, so a row knows its customer by an index property and not by captured data. The
 * picker is held through a weak pointer, which is tested before the picker is used in a callback,
 * in rendering or in choosing.
 */
#include "debtbooks/CustomerSearchDialog.h"

#include "debtbooks/DebtCustomerPicker.h"
#include "installments/contracts/PickerDialogFrame.h"
#include "ui/CrossFade.h"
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
#include <QVariantMap>

namespace velto::debtbooks {

CustomerSearchDialog::CustomerSearchDialog(DebtCustomerPicker& picker, QSize size, QWidget* parent)
    : QWidget(parent), m_picker(&picker), m_area(new QStackedWidget(this)),
      m_list(new ui::VirtualColumn(m_area)), m_empty(new QWidget(m_area))
{
    setObjectName(QStringLiteral("CustomerSearchDialog"));
    setFixedSize(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    installments::addPickerHeading(layout, this, QStringLiteral("أختر الزبون من القائمة"),
                                   QStringLiteral("البحث عن العملاء"), m_search);
    // The kept search is put back before textChanged is connected further down, so restoring it
    // neither writes to the picker nor renders early.
    m_search->setText(picker.search());
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFactory([this](QWidget* parentWidget) {
        auto* row = new QPushButton(parentWidget);
        row->setCursor(Qt::PointingHandCursor);
        ui::makeLightButton(row, ui::Theme::textColor, 0);
        row->setMinimumHeight(52);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(12, 6, 12, 6);
        line->addWidget(ui::iconLabel(QStringLiteral("person"), ui::Theme::primary, 28, row));
        auto* name = ui::textLabel(QString(), 15, QFont::DemiBold, row);
        name->setObjectName(QStringLiteral("customerName"));
        // The label inside a styled button takes no colour from it: the name is drawn in the text
        // colour of its own.
        ui::setTextColour(name, ui::Theme::textColor);
        line->addWidget(name, 1);
        line->addWidget(ui::iconLabel(QStringLiteral("chevron_left"), ui::Theme::grey, 20, row));
        column->addLayout(line);
        column->addWidget(ui::horizontalDivider(row));
        // The children let mouse events through, so a press on the name or an icon lands on the
        // button itself. This has to come after the children are added, since findChildren sees
        // just those that exist by then.
        for (QWidget* child : row->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The index is read at the click, not when the row is built, so a row bound again to
        // another customer chooses the one it shows now.
        connect(row, &QPushButton::clicked, this,
                [this, row] { choose(row->property("pickerRow").toInt()); });
        return row;
    });
    m_list->setBinder([this](QWidget* widget, int index) {
        widget->setProperty("pickerRow", index);
        if (m_picker)
            widget->findChild<QLabel*>(QStringLiteral("customerName"))
                ->setText(m_picker->shownCustomers().value(index).text(QStringLiteral("cust_name")));
    });
    auto* empty = new QVBoxLayout(m_empty);
    empty->addStretch();
    empty->addWidget(ui::iconLabel(QStringLiteral("person_search"), ui::Theme::grey, 64, m_empty), 0,
                     Qt::AlignHCenter);
    empty->addWidget(ui::centredLabel(QStringLiteral("لا توجد نتائج"), 16, QFont::Bold, m_empty));
    empty->addStretch();
    m_area->addWidget(m_list);
    m_area->addWidget(m_empty);
    layout->addWidget(m_area, 1);
    // The picker must have the new text before render reads its customers; otherwise the list
    // would show the result of the previous search.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_picker)
            m_picker->setSearch(text);
        render();
    });
    render();
}

bool CustomerSearchDialog::showsNoResults() const
{
    return m_area->currentWidget() == m_empty;
}

void CustomerSearchDialog::render()
{
    // A picker that is gone counts as no customers, which leads to the "no results" face.
    const int count = m_picker ? int(m_picker->shownCustomers().size()) : 0;
    QWidget* face = count == 0 ? m_empty : static_cast<QWidget*>(m_list);
    // Between the list and "no results" the area cross-fades.
    if (face != m_area->currentWidget())
        ui::crossFade(m_area, 300);
    m_area->setCurrentWidget(face);
    m_list->setRowCount(count);
}

void CustomerSearchDialog::choose(int row)
{
    // An index is valid from 0 to size - 1. With 3 customers shown, row 3 is refused and the
    // dialog stays open.
    if (!m_picker || row < 0 || row >= m_picker->shownCustomers().size())
        return;
    const RowMap& c = m_picker->shownCustomers().at(row);
    QVariantMap choice;
    choice.insert(QStringLiteral("id"), c.text(QStringLiteral("id")));
    choice.insert(QStringLiteral("name"), c.text(QStringLiteral("cust_name")));
    ui::closeOverlay(this, choice);
}

} // namespace velto::debtbooks
