/*
 * A form that edits a private draft of a debt page, copied from the details state when the sheet
 * is built. The chosen customer and due date go into m_draft at once, while number, name and limit
 * stay in their line edits until save() reads them. Since render() touches neither those edits nor
 * the customer field, a change in the details state does not wipe what was typed. The coroutines
 * take a PageGuard before they first wait and test it afterwards, because the sheet can be gone
 * when they resume.
 */
#include "debtbooks/EditDebtPageSheet.h"

#include "debtbooks/AddDebtPageSheet.h"
#include "debtbooks/DebtPageForm.h"
#include "installments/contracts/PickerDialogFrame.h"
#include "ui/BusyButton.h"
#include "ui/FadingDivider.h"
#include "ui/FilledButton.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace velto::debtbooks {

EditDebtPageSheet::EditDebtPageSheet(DebtPageDetailsState& details, QWidget* parent)
    : QWidget(parent), m_details(&details), m_draft(details.editDraft())
{
    setObjectName(QStringLiteral("EditDebtPageSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 20);
    column->setSpacing(10);
    column->addWidget(ui::centredLabel(QStringLiteral("تعديل الصفحة الحالية"), 22, QFont::ExtraBold, this));
    // Under the title a line 80 % of the sheet's width, fading out at both ends.
    auto* rule = new QHBoxLayout;
    // The stretches 1 : 8 : 1 share the width inside the side margins: a 400 px sheet leaves 352,
    // and the line takes 8/10 of that, about 282.
    rule->addStretch(1);
    rule->addWidget(ui::fadingDivider(ui::Theme::blueAccent, this), 8);
    rule->addStretch(1);
    column->addLayout(rule);

    m_customerField = pageFormField(column, this, QStringLiteral("اسم الزبون"), QStringLiteral("person"));
    customerEdit()->setObjectName(QStringLiteral("pageCustomer"));
    customerEdit()->setPlaceholderText(QStringLiteral("اضغط لاختيار الزبون"));
    // Works together with isTapOn() in eventFilter(), which opens the customer picker.
    installments::makeTappable(m_customerField, this);

    m_autoNumber = pageFormAutoButton(QStringLiteral("الترقيم التلقائي"), this);
    m_number = pageFormFieldWithButton(column, this, QStringLiteral("رقم الصفحة"), QStringLiteral("tag"),
                                       m_autoNumber);
    m_number->setObjectName(QStringLiteral("pageNumber"));
    // Only a hint to on-screen keyboards; it filters nothing, so the text reaches updateDebtPage()
    // as typed.
    m_number->setInputMethodHints(Qt::ImhDigitsOnly);
    m_number->setText(m_draft.numberText);

    m_autoName = pageFormAutoButton(QStringLiteral("تسمية تلقائية"), this);
    m_name = pageFormFieldWithButton(column, this, QStringLiteral("اسم الصفحة"),
                                     QStringLiteral("description"), m_autoName);
    m_name->setObjectName(QStringLiteral("pageName"));
    m_name->setText(m_draft.nameText);

    m_limit =
        pageFormField(column, this, QStringLiteral("السقف المالي"), QStringLiteral("account_balance_wallet"))
            ->edit();
    m_limit->setObjectName(QStringLiteral("creditLimit"));
    m_limit->setPlaceholderText(QStringLiteral("0"));
    m_limit->setText(m_draft.creditLimitText);

    m_dueButton = pageDueDateButton(this);
    column->addWidget(m_dueButton);

    m_save = new ui::FilledButton(QStringLiteral("حفظ التعديلات"), ui::Theme::primary, QStringLiteral("save"),
                                  this);
    m_save->setObjectName(QStringLiteral("saveEdit"));
    m_save->setMinimumHeight(48);
    column->addWidget(m_save);
    QPushButton* cancel = ui::dialogTextButton(QStringLiteral("إلغاء"), this);
    column->addWidget(cancel, 0, Qt::AlignHCenter);

    // Without a customer in the draft the field keeps its placeholder.
    if (!m_draft.customerName.isEmpty())
        showChosenCustomer(m_customerField, m_draft.customerName);
    // The returned task is dropped here and in the handlers below: a QCoro task starts at once and
    // runs on by itself after its first wait.
    connect(m_autoNumber, &QPushButton::clicked, this, [this] { fillNumber(); });
    // The name is built from the page held by the details state, so a number typed here but not
    // yet saved does not enter into it.
    connect(m_autoName, &QPushButton::clicked, this, [this] {
        if (m_details)
            m_name->setText(autoNameFromOwnNumber(m_details->page()));
    });
    connect(m_dueButton, &QPushButton::clicked, this, [this] { pickDebtPageDueDate(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    connect(&details, &DebtPageDetailsState::changed, this, &EditDebtPageSheet::render);
    // The due-date button has shown nothing from the draft until this first call.
    render();
}

QLineEdit* EditDebtPageSheet::customerEdit() const
{
    return m_customerField->edit();
}

bool EditDebtPageSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the tap, so the line edit inside does not handle it as well.
    if (installments::isTapOn(m_customerField, watched, event)) {
        pickDebtPageCustomer();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EditDebtPageSheet::render()
{
    // The number lookup's busy mark lives in the details state, so it is read again at each
    // change; with that state gone the button counts as idle.
    const bool busy = m_details && m_details->numberingBusy();
    m_autoNumber->setBusy(busy);
    showPageDueDate(m_dueButton, m_draft.dueDate);
}

// Id and name are set together so that the draft cannot pair one customer's id with another's
// name.
void EditDebtPageSheet::chooseCustomer(const QString& id, const QString& name)
{
    m_draft.customerId = id;
    m_draft.customerName = name;
    showChosenCustomer(m_customerField, name);
}

QCoro::Task<void> EditDebtPageSheet::pickDebtPageCustomer()
{
    if (!m_details)
        co_return;
    const ui::PageGuard guard(this);
    const bool signedIn = co_await m_details->loadCustomersForPicker();
    // The sheet and the details state can each vanish during the wait, so both are tested again
    // before customerPicker() is used.
    if (guard.gone() || !signedIn || !m_details)
        co_return;
    const std::optional<ChosenCustomer> chosen = co_await pickPageCustomer(this, m_details->customerPicker());
    // Leaving the picker without a choice keeps the earlier customer.
    if (!guard.gone() && chosen)
        chooseCustomer(chosen->id, chosen->name);
}

QCoro::Task<void> EditDebtPageSheet::pickDebtPageDueDate()
{
    const ui::PageGuard guard(this);
    const auto picked = co_await pickPageDueDate(this, m_draft.dueDate);
    if (guard.gone() || !picked)
        co_return;
    // The draft sends no signal of its own, so the button is redrawn by hand.
    m_draft.dueDate = *picked;
    render();
}

QCoro::Task<void> EditDebtPageSheet::fillNumber()
{
    if (!m_details)
        co_return;
    const ui::PageGuard guard(this);
    const auto text = co_await m_details->nextDebtPageNumber();
    // The number goes into the field, not the draft, replacing what was typed; save() picks it up
    // from there. With no result the typed text stays.
    if (!guard.gone() && text)
        m_number->setText(*text);
}

QCoro::Task<void> EditDebtPageSheet::save()
{
    // The disabled button doubles as the mark of a running save: a second call during the write
    // ends here, even when it does not come from a click.
    if (!m_details || !m_save->isEnabled())
        co_return;
    const ui::PageGuard guard(this);
    const ui::WriteHold hold(this);
    m_draft.numberText = m_number->text();
    m_draft.nameText = m_name->text();
    m_draft.creditLimitText = m_limit->text();
    m_save->setEnabled(false);
    // The sheet stays covered while the edit is written.
    auto spinner = std::make_unique<SavingSpinner>(this);
    const DebtPageDetailsState::UpdateOutcome outcome = co_await m_details->updateDebtPage(m_draft);
    // Taken off before the outcome is handled, since the duplicate-number dialog is awaited below
    // and the cover would otherwise last until that closes.
    spinner.reset();
    // The sheet may still exist in an overlay that has already closed. Leaving here only skips the
    // feedback; it does not take back the edit.
    if (guard.gone() || ui::isInClosedOverlay(this))
        co_return;
    m_save->setEnabled(true);
    // A taken number keeps the sheet open with the typed values, so it can be changed and saved
    // again. Any other outcome only gives the button back.
    if (outcome == DebtPageDetailsState::UpdateOutcome::Saved)
        ui::closeOverlay(this, true);
    else if (outcome == DebtPageDetailsState::UpdateOutcome::NumberTaken)
        co_await showDuplicatePageNumberDialog(
            this, QStringLiteral("فشل في تعديل البيانات !"),
            QStringLiteral("رقم الصفحة هذا مستخدم في صفحة اخرى قم بتغييره لكي تتمكن من تعديل البيانات"));
}

} // namespace velto::debtbooks
