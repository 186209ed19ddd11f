/*
 * Runs the form for a new debt page, along with the waiting cover and the duplicate-number dialog
 * that its save uses. Taps start coroutines that ask DebtPagesState or a picker for a value and,
 * if one comes back, put it into the form. save() gathers the fields into a DebtPageDraft, covers
 * the sheet with a SavingSpinner and acts on the outcome. After each wait that is followed by more
 * work on the sheet, a PageGuard is asked whether the sheet still exists.
 */
#include "debtbooks/AddDebtPageSheet.h"

#include "debtbooks/CustomerSearchDialog.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPageForm.h"
#include "debtbooks/DebtPagesState.h"
#include "installments/contracts/PickerDialogFrame.h"
#include "ui/BusyIndicator.h"
#include "ui/DatePicker.h"
#include "ui/DialogContent.h"
#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace velto::debtbooks {

AddDebtPageSheet::AddDebtPageSheet(DebtPagesState& pages, QWidget* parent)
    : QWidget(parent), m_pages(pages), m_due(pages.defaultDueDate())
{
    setObjectName(QStringLiteral("AddDebtPageSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 20);
    column->setSpacing(10);
    column->addWidget(ui::centredLabel(QStringLiteral("إضافة صفحة جديدة"), 20, QFont::Bold, this));

    m_customerField = pageFormField(column, this, QStringLiteral("اسم الزبون"), QStringLiteral("person"));
    m_customer = m_customerField->edit();
    m_customer->setObjectName(QStringLiteral("pageCustomer"));
    m_customer->setPlaceholderText(QStringLiteral("اضغط لاختيار الزبون"));
    installments::makeTappable(m_customerField, this);

    m_autoNumber = pageFormAutoButton(QStringLiteral("الترقيم التلقائي"), this);
    m_number = pageFormFieldWithButton(column, this, QStringLiteral("رقم الصفحة"), QStringLiteral("tag"),
                                       m_autoNumber);
    m_number->setObjectName(QStringLiteral("pageNumber"));
    m_number->setInputMethodHints(Qt::ImhDigitsOnly);

    m_autoName = pageFormAutoButton(QStringLiteral("تسمية تلقائية"), this);
    m_name = pageFormFieldWithButton(column, this, QStringLiteral("اسم الصفحة"),
                                     QStringLiteral("description"), m_autoName);
    m_name->setObjectName(QStringLiteral("pageName"));

    ui::LabelledField* limit =
        pageFormField(column, this, QStringLiteral("السقف المالي"), QStringLiteral("account_balance_wallet"));
    m_limit = limit->edit();
    m_limit->setObjectName(QStringLiteral("creditLimit"));
    // Only a placeholder: a field left empty goes into the draft as an empty string, not as "0".
    m_limit->setPlaceholderText(QStringLiteral("0"));

    m_dueButton = pageDueDateButton(this);
    column->addWidget(m_dueButton);

    m_save =
        new ui::FilledButton(QStringLiteral("حفظ الصفحة"), ui::Theme::primary, QStringLiteral("save"), this);
    m_save->setObjectName(QStringLiteral("savePage"));
    m_save->setMinimumHeight(48);
    column->addWidget(m_save);
    QPushButton* cancel = ui::dialogTextButton(QStringLiteral("إلغاء"), this);
    column->addWidget(cancel, 0, Qt::AlignHCenter);

    connect(m_autoNumber, &QPushButton::clicked, this, [this] { fillNumber(); });
    connect(m_autoName, &QPushButton::clicked, this, [this] { fillName(); });
    connect(m_dueButton, &QPushButton::clicked, this, [this] { pickDueDate(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    // The numbering and naming flags belong to DebtPagesState, so the automatic buttons follow its
    // signal. The direct call below sets the first state, before any signal has come.
    connect(&m_pages, &DebtPagesState::changed, this, &AddDebtPageSheet::render);
    render();
}

// Starts the customer picker on a tap and consumes the event, so the field does not handle it as
// well. pickCustomer() is not awaited: the filter returns at its first suspension and the picking
// goes on by itself.
bool AddDebtPageSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (installments::isTapOn(m_customerField, watched, event)) {
        pickCustomer();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Derives the look from the flags every time, so a changed() signal arriving in the middle of a
// save can't enable the save button again.
void AddDebtPageSheet::render()
{
    m_autoNumber->setEnabled(!m_pages.numberingBusy());
    m_autoName->setEnabled(!m_pages.namingBusy());
    showPageDueDate(m_dueButton, m_due);
    m_save->setEnabled(!m_saving);
}

// Keeps the id for the draft and shows only the name. Until the first choice m_customerId is
// nullopt, and the draft carries that as it is.
void AddDebtPageSheet::chooseCustomer(const QString& id, const QString& name)
{
    m_customerId = id;
    showChosenCustomer(m_customerField, name);
}

QCoro::Task<void> AddDebtPageSheet::pickCustomer()
{
    const ui::PageGuard guard(this);
    co_await m_pages.loadCustomersForPicker();
    // The sheet is the anchor of the picker opened next, so it must still exist after the
    // customers have loaded.
    if (guard.gone())
        co_return;
    const std::optional<ChosenCustomer> chosen = co_await pickPageCustomer(this, m_pages.customerPicker());
    if (!guard.gone() && chosen)
        chooseCustomer(chosen->id, chosen->name);
}

QCoro::Task<void> AddDebtPageSheet::pickDueDate()
{
    const ui::PageGuard guard(this);
    const auto picked = co_await pickPageDueDate(this, m_due);
    // A picker left without a date keeps the earlier m_due.
    if (guard.gone() || !picked)
        co_return;
    m_due = *picked;
    render();
}

QCoro::Task<void> AddDebtPageSheet::fillNumber()
{
    const ui::PageGuard guard(this);
    const auto text = co_await m_pages.nextDebtPageNumber();
    // Replaces whatever was typed; when no number comes back, the field keeps its text.
    if (!guard.gone() && text)
        m_number->setText(*text);
}

QCoro::Task<void> AddDebtPageSheet::fillName()
{
    const ui::PageGuard guard(this);
    const auto text = co_await m_pages.autoDebtPageName();
    if (!guard.gone() && text)
        m_name->setText(*text);
}

QCoro::Task<void> AddDebtPageSheet::save()
{
    // This test and the assignment below have no suspension between them, so a second call made
    // during a save ends here.
    if (m_saving)
        co_return;
    const ui::PageGuard guard(this);
    const ui::WriteHold hold(this);
    m_saving = true;
    render();
    // A snapshot taken before the wait; the coroutine frame keeps it alive until addDebtPage() has
    // finished.
    DebtPageDraft draft{m_customerId, m_number->text(), m_name->text(), m_limit->text(), m_due};
    auto spinner = std::make_unique<SavingSpinner>(this);
    const auto outcome = co_await m_pages.addDebtPage(draft);
    // Closed before the outcome is looked at, so the cover is gone when the duplicate-number
    // dialog opens. It also goes when the sheet itself no longer exists, as it touches only its
    // own widget.
    spinner.reset();
    if (guard.gone() || ui::isInClosedOverlay(this))
        co_return;
    // Cleared before the outcome is handled: after a taken number the sheet is ready for another
    // save once the dialog is closed.
    m_saving = false;
    render();
    if (outcome == DebtPagesState::AddOutcome::Saved)
        ui::closeOverlay(this);
    else if (outcome == DebtPagesState::AddOutcome::NumberTaken)
        co_await showDuplicatePageNumberDialog(this);
}

// Shows the cover without awaiting the dialog, so the constructor returns at once and the object's
// lifetime decides how long the cover stays.
SavingSpinner::SavingSpinner(QWidget* sheet)
{
    auto* spinner = new ui::BusyIndicator;
    spinner->setFixedSize(48, 48);
    m_spinner = spinner;
    ui::DialogOptions cover;
    cover.barrierDismissible = false;
    ui::showDialog(sheet, spinner, cover);
}

SavingSpinner::~SavingSpinner()
{
    // m_spinner is a QPointer and turns null if the widget was destroyed earlier, in which case
    // there is nothing left to close.
    if (m_spinner)
        ui::closeOverlay(m_spinner);
}

// Completes when the dialog has closed, so a caller that awaits it goes on only after the message
// was dismissed.
QCoro::Task<void> showDuplicatePageNumberDialog(const QWidget* anchor, QString title, QString message)
{
    auto* content = new ui::DialogContent(400);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 16);
    column->addWidget(new ui::IconFigure(QStringLiteral("error"), ui::Theme::red, 120,
                                         ui::IconFigure::Motion::Once, content),
                      0, Qt::AlignHCenter);
    column->addWidget(ui::centredLabel(title, 18, QFont::Bold, content));
    QLabel* text = ui::centredLabel(message, 14, QFont::Normal, content);
    text->setWordWrap(true);
    column->addWidget(text);
    QPushButton* close = ui::dialogTextButton(QStringLiteral("إغلاق"), content);
    QObject::connect(close, &QPushButton::clicked, content, [content] { ui::closeOverlay(content); });
    column->addWidget(close, 0, Qt::AlignHCenter);
    ui::DialogOptions options;
    options.barrierDismissible = false;
    // Escape works here although a tap on the barrier does not, unlike the spinner, which has to
    // outlast the write.
    options.escapeDismissible = true;
    options.durationMs = 700;
    co_await ui::showDialog(anchor, content, options);
}

} // namespace velto::debtbooks
