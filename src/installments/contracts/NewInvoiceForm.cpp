/*
 * Runs the two-step sheet that adds a contract, from the button that opens it to the message that
 * ends it. The values live in NewInvoiceFormState, which belongs to the window; the sheet itself
 * keeps only the current step. Each change of the state calls render, which refreshes the buttons,
 * the progress bar and both pages. Pickers are opened from here, and what they change comes back
 * by the same signal. Much of the work is awaited, and the sheet, the window or the state may go
 * meanwhile, so each is checked again before it is used.
 */
#include "installments/contracts/NewInvoiceForm.h"

#include "common/AppContext.h"
#include "common/views/ProgressRing.h"
#include "core/Clock.h"
#include "installments/contracts/ContractRefusalDialog.h"
#include "installments/contracts/CustomerPickerDialog.h"
#include "installments/contracts/GroupPickerDialog.h"
#include "installments/contracts/ItemImageSourceSheet.h"
#include "installments/contracts/NewInvoiceFirstStep.h"
#include "installments/contracts/NewInvoiceFormState.h"
#include "installments/contracts/NewInvoiceSecondStep.h"
#include "installments/contracts/PickerDialogFrame.h"
#include "ui/BusyButton.h"
#include "ui/DatePicker.h"
#include "ui/FittedScrollArea.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/PushButton.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

const QString kAddText = QStringLiteral("إضافة فاتورة جديد");
const QString kLoadingText = QStringLiteral("جاري التحميل...");

ui::SnackBarOptions snack(const QString& text, int durationMs, bool floating)
{
    ui::SnackBarOptions options;
    options.text = text;
    // Outcomes carry milliseconds while the snack bar takes seconds; dividing by 1000.0 keeps
    // fractions, so 2500 gives 2.5 and not 2.
    options.durationSeconds = durationMs / 1000.0;
    options.floating = floating;
    return options;
}

} // namespace

// Prepares the state first and builds the sheet only afterwards, so the sheet's first render
// already shows the prepared values. Nothing opens while the customers are still loading.
QCoro::Task<> openNewInvoiceForm(QWidget* screen, NewInvoiceFormState& form)
{
    if (form.customersLoading())
        co_return;
    // The window or the state can be destroyed during the preparation; the raw references must not
    // be used after the await until these pointers have been checked.
    const QPointer<QWidget> shown(screen);
    const QPointer<NewInvoiceFormState> held(&form);
    co_await form.prepareOpening();
    if (!shown || !held)
        co_return;
    auto* sheet = new NewInvoiceForm(screen, form);
    co_await ui::showBottomSheet(screen, sheet, formSheetOptions());
}

void followCustomersLoading(QPushButton* addButton, NewInvoiceFormState& form)
{
    auto* ring = new ProgressRing(16, 2, ui::Theme::white, addButton);
    ring->hide();
    const auto follow = [addButton, ring, &form] {
        const bool loading = form.customersLoading();
        addButton->setText(loading ? kLoadingText : kAddText);
        addButton->setEnabled(!loading);
        ring->setVisible(loading);
        // The ring stands before the words, at the button's leading (right) side.
        ring->move(addButton->width() - ring->width() - 12, (addButton->height() - ring->height()) / 2);
    };
    // The button is the connection's context object, so the connection ends when either the button
    // or the form is destroyed, and the references captured by the lambda are not used after that.
    QObject::connect(&form, &NewInvoiceFormState::changed, addButton, follow);
    // The signal tells only of later changes; this call sets the button for the state as it is
    // now.
    follow();
}

NewInvoiceForm::NewInvoiceForm(QWidget* screen, NewInvoiceFormState& form, QWidget* parent)
    : QWidget(parent), m_screen(screen), m_form(&form), m_progress(new QProgressBar(this)),
      m_steps(new QStackedWidget), m_first(new NewInvoiceFirstStep(form)),
      m_second(new NewInvoiceSecondStep(form)), m_back(new ui::PushButton(QStringLiteral("رجوع"), this)),
      m_backSpace(new QWidget(this)), m_main(new ui::BusyButton(QStringLiteral("التالي"), this))
{
    setObjectName(QStringLiteral("NewInvoiceForm"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 16);
    layout->setSpacing(12);
    auto* title = ui::centredLabel(QStringLiteral("إضافة فاتورة جديدة"), 20, QFont::Bold, this);
    ui::setTextColour(title, ui::Theme::textColor);
    layout->addWidget(title);
    // The bar shows step + 1 out of 2: half full on the first page, full on the second.
    m_progress->setRange(0, 2);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    QPalette bar = m_progress->palette();
    bar.setColor(QPalette::Highlight, ui::Theme::primary);
    bar.setColor(QPalette::Base, ui::Theme::lightGrey);
    m_progress->setPalette(bar);
    layout->addWidget(m_progress);

    // Both pages and the stack are created without a parent; adding them here and to the layout
    // below hands them to the sheet, which then deletes them with itself.
    m_steps->addWidget(m_first);
    m_steps->addWidget(m_second);
    auto* scroll = new ui::FittedScrollArea(this);
    auto* content = new QWidget;
    ui::setSurface(content, ui::Theme::background);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(2, 4, 2, 4);
    inner->addWidget(m_steps);
    scroll->setContent(content);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_back->setMinimumHeight(48);
    ui::makeOutlined(m_back, ui::Theme::primary, 12);
    buttons->addWidget(m_back, 1);
    buttons->addWidget(m_backSpace, 1);
    m_main->setMinimumHeight(48);
    ui::makeFilled(m_main, ui::Theme::primary, 12, ui::Theme::secondaryText);
    buttons->addWidget(m_main, 2);
    layout->addLayout(buttons);

    // Going back changes only the step; what was entered on the second page stays in the state.
    connect(m_back, &QPushButton::clicked, this, [this] {
        m_step = 0;
        render();
    });
    connect(m_main, &QPushButton::clicked, this, [this] { advanceOrSaveInvoice(); });
    connect(m_first, &NewInvoiceFirstStep::customerTapped, this, [this] { pickCustomer(); });
    connect(m_first, &NewInvoiceFirstStep::groupTapped, this, [this] { pickGroup(); });
    connect(m_first, &NewInvoiceFirstStep::photoTapped, this, [this] { pickPhoto(); });
    connect(m_second, &NewInvoiceSecondStep::startDateTapped, this, [this] { pickDate(true); });
    connect(m_second, &NewInvoiceSecondStep::dueDateTapped, this, [this] { pickDate(false); });
    connect(&form, &NewInvoiceFormState::changed, this, &NewInvoiceForm::render);
    // The window went (and its form with it): the sheet goes too.
    connect(&form, &QObject::destroyed, this, [this] { ui::closeOverlay(this); });
    render();
}

// Derives the whole look from m_step and the state, so it can be called at any time and as often
// as needed. Code that changes m_step has to call it itself, because the step is not part of the
// state and sends no signal.
void NewInvoiceForm::render()
{
    if (!m_form)
        return;
    m_progress->setValue(m_step + 1);
    m_steps->setCurrentIndex(m_step);
    m_back->setVisible(m_step == 1);
    m_backSpace->setVisible(m_step == 0);
    m_main->setText(m_step == 0 ? QStringLiteral("التالي") : QStringLiteral("حفظ القسط"));
    m_main->setBusy(m_form->isSaving());
    // The same condition guards advanceOrSaveInvoice, so a press that arrives before the button is
    // redrawn has no effect either.
    m_main->setEnabled(m_form->invoiceFormReady() && !m_form->isSaving());
    m_first->render();
    m_second->render();
}

QCoro::Task<> NewInvoiceForm::advanceOrSaveInvoice()
{
    if (!m_form || !m_form->invoiceFormReady() || m_form->isSaving())
        co_return;
    // On the first page the button only turns to the second one; nothing is saved.
    if (m_step == 0) {
        m_step = 1;
        render();
        co_return;
    }
    // Asked here before the save starts, so the message appears over the open sheet and no request
    // is made. saveInstallment tests the type again for itself.
    if (!m_form->installmentType()) {
        ui::showSnackBar(this,
                         snack(QStringLiteral("يرجى اختيار نوع القسط (يومي / أسبوعي / شهري)"), 4000, true));
        co_return;
    }
    // The save goes on when the sheet is dismissed meanwhile; its messages then go to the window.
    const QPointer<QWidget> screen = m_screen;
    // After the await the code works with these local copies and no longer with members, since the
    // sheet may have been deleted while the save went on.
    const QPointer<NewInvoiceForm> sheet(this);
    // Stays in force until the coroutine ends, which includes the time the refusal dialog is open.
    const ui::WriteHold hold(this);
    const std::optional<InstallmentSaveOutcome> outcome = co_await m_form->save();
    if (!outcome || !screen)
        co_return;
    switch (outcome->kind) {
    case InstallmentSaveOutcome::Kind::Saved:
        // The merchant may have dismissed the sheet during the save; it is closed here only when
        // it still exists and is still open.
        if (sheet && !ui::isInClosedOverlay(sheet))
            ui::closeOverlay(sheet);
        ui::showSnackBar(screen, snack(outcome->text, outcome->durationMs, false));
        break;
    case InstallmentSaveOutcome::Kind::Snack:
        ui::showSnackBar(screen, snack(outcome->text, outcome->durationMs, false));
        break;
    case InstallmentSaveOutcome::Kind::Refusal:
        // As with a snack, the sheet is not closed after a refusal, so the entries can be
        // corrected and saved again.
        co_await showContractRefusal(screen, outcome->text);
        break;
    }
}

QCoro::Task<> NewInvoiceForm::pickCustomer()
{
    if (!m_form)
        co_return;
    // The dialog's result is not read: it works on the state it is given, and a choice reaches the
    // page through the state's changed signal and render.
    co_await ui::showDialog(this, new CustomerPickerDialog(*m_form, pickerDialogSize(this, 900, 0.7)),
                            pickerDialogOptions());
}

QCoro::Task<> NewInvoiceForm::pickGroup()
{
    if (!m_form)
        co_return;
    co_await ui::showDialog(this, new GroupPickerDialog(*m_form, pickerDialogSize(this, 700, 0.6)),
                            pickerDialogOptions());
}

QCoro::Task<> NewInvoiceForm::pickPhoto()
{
    if (!m_form)
        co_return;
    // A copy of the pointer on the coroutine's own frame, because this sheet and its m_form may be
    // gone when the photo sheet closes.
    const QPointer<NewInvoiceFormState> form = m_form;
    auto* sheet = new ItemImageSourceSheet(form->context().imagePicker);
    const QVariant picked = co_await ui::showBottomSheet(this, sheet, formSheetOptions());
    // Any way of leaving the sheet without a new photo leaves the form without one.
    if (form)
        form->setPickedItemImage(picked.isValid() ? std::optional<QString>(picked.toString()) : std::nullopt);
}

QCoro::Task<> NewInvoiceForm::pickDate(bool start)
{
    if (!m_form)
        co_return;
    const ui::PageGuard guard(this);
    // A reference into the state, so it is read only before the await; the state may have changed
    // or gone by the time a day is picked.
    const std::optional<QDateTime>& current = start ? m_form->startDate() : m_form->dueDate();
    ui::DatePickerOptions options;
    // The picker opens on the date already chosen, or on today's date from the application's clock
    // when there is none.
    options.initial = current ? current->date() : m_form->context().clock.today();
    options.first = QDate(2000, 1, 1);
    options.last = QDate(2100, 1, 1);
    options.accent = ui::Theme::primary;
    // The detailed view asks in English (United States), the simple view in the application's own.
    if (m_form->viewKind() == InstallmentsViewKind::Detailed)
        options.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    const std::optional<QDate> day = co_await ui::showDatePicker(this, options);
    // Leaving the picker without a day keeps the earlier date, unlike the photo sheet, where
    // leaving clears the photo.
    if (guard.gone() || !m_form || !day)
        co_return;
    if (start)
        m_form->pickStartDate(*day);
    else
        m_form->pickDueDate(*day);
}

} // namespace velto::installments
