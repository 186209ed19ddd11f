/*
 * Shows two AccountTypeChoice buttons in a card and highlights the one whose name equals the type
 * it is given. A click updates both buttons before accountTypeChosen goes out, so a listener finds
 * the card already changed. Calling setAccountType from outside changes the look without emitting
 * the signal.
 */
#include "customers/AccountTypeSelector.h"

#include "customers/AccountTypeChoice.h"
#include "customers/CustomerRecord.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::customers {

AccountTypeSelector::AccountTypeSelector(QWidget* parent)
    : QWidget(parent), m_customer(new AccountTypeChoice(kCustomerAccount, this)),
      m_supplier(new AccountTypeChoice(kSupplierAccount, this))
{
    setObjectName(QStringLiteral("accountTypeSelector"));
    ui::setSurface(this, ui::Theme::background, 15);
    ui::dropShadow(this, 12, 30, 2);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->addWidget(ui::textLabel(QStringLiteral("نوع الحساب"), 16, QFont::Bold, this));
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    row->addStretch();
    for (AccountTypeChoice* choice : {m_customer, m_supplier}) {
        choice->setMinimumWidth(150);
        row->addWidget(choice);
        connect(choice, &AccountTypeChoice::clicked, this, [this, choice] {
            // The button's text doubles as the type's value, so rewording a label also changes
            // what is compared and emitted.
            setAccountType(choice->text());
            emit accountTypeChosen(choice->text());
        });
    }
    row->addStretch();
    column->addLayout(row);
}

void AccountTypeSelector::setAccountType(const QString& type)
{
    // Text that equals neither name clears both buttons, just as an empty type does.
    m_customer->setChosen(type == kCustomerAccount);
    m_supplier->setChosen(type == kSupplierAccount);
}

} // namespace velto::customers
