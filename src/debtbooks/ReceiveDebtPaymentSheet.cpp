/*
 * Takes a cash payment on one debt page in a bottom sheet and tells the caller whether it was
 * saved. The sheet's widgets write their edits straight into the fields of a state object, so
 * saving reads nothing back from the widgets. Confirming hands over to that state and turns its
 * outcome into a refusal dialog, an error message or the closing of the sheet with true. The
 * state's change signal drives the busy look of the confirm button. Picking a date and saving both
 * suspend, and the sheet may be gone when they resume, so they check guarded pointers before they
 * touch a member.
 */
#include "debtbooks/ReceiveDebtPaymentSheet.h"

#include "common/AppContext.h"
#include "common/views/PresentationPieces.h"
#include "core/Clock.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPageRules.h"
#include "debtbooks/DebtPaymentSavedDialog.h"
#include "debtbooks/DebtViews.h"
#include "debtbooks/ReceiveDebtPaymentState.h"
#include "installments/receive/PaymentRefusalDialog.h"
#include "installments/receive/ReceiveAmountCard.h"
#include "installments/receive/ReceiveDateField.h"
#include "installments/receive/ReceiveDatePicking.h"
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "installments/receive/ReceiveInstallmentSheet.h"
#include "installments/receive/ReceiveNoteFields.h"
#include "ui/BusyButton.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace velto::debtbooks {

namespace {

using installments::ReceiveHost;

// The sheet's date field and picker are those of the installments window: "YYYY-MM-DD", English,
// up to 2100-12-31.
constexpr ReceiveHost kHost = ReceiveHost::InstallmentsWindow;

// Shown for an amount the state refuses before sending and for one the store refuses, so both
// cases read the same to the merchant.
const QString kRefusal =
    QStringLiteral("هنالك مشكله في المبلغ المستلم من الزبون قم بالتحقق من المبلغ المدخل و أعد المحاولة...");

} // namespace

QCoro::Task<bool> showReceiveDebtPaymentSheet(QWidget* screen, AppContext& context, RowMap page)
{
    // Created without a parent: it is handed to showBottomSheet, which puts it over the screen. It
    // must not be used after the wait below, when the sheet has closed.
    auto* sheet = new ReceiveDebtPaymentSheet(screen, context, std::move(page));
    const QVariant saved =
        co_await ui::showBottomSheet(screen, sheet, installments::receiveSheetOptions(kHost));
    // The value is the one given to closeOverlay, which confirm sets to true after a save. A sheet
    // closed without a value yields an invalid QVariant, which reads as false.
    co_return saved.toBool();
}

// The state is built in the initialiser list because the title, the sums and the proposed amount
// below are read from it. It is a child of the sheet and dies with it.
ReceiveDebtPaymentSheet::ReceiveDebtPaymentSheet(QWidget* screen, AppContext& context, RowMap page,
                                                 QWidget* parent)
    : QWidget(parent), m_screen(screen), m_state(new ReceiveDebtPaymentState(context, std::move(page), this))
{
    setObjectName(QStringLiteral("ReceiveDebtPaymentSheet"));
    m_title = ui::centredLabel(QStringLiteral("استلام دفعة — ") + m_state->pageName(), 20, QFont::Bold, this);
    m_title->setObjectName(QStringLiteral("receiveTitle"));
    m_title->setWordWrap(true);
    m_title->setContentsMargins(16, 0, 16, 0);
    QWidget* body = nullptr;
    QVBoxLayout* column = installments::receiveSheetColumn(this, m_title, body);

    m_date =
        new installments::ReceiveDateField(kHost, QStringLiteral("تاريخ الدفع"), m_state->paymentDate, body);
    m_date->setObjectName(QStringLiteral("paymentDateField"));
    connect(m_date, &installments::ReceiveDateField::tapped, this, [this] { pickDebtPaymentDate(); });
    // The card starts with the state's proposed amount. From then on each edit is copied back as
    // raw text, and parsing waits until the save, so half-typed numbers cause no error here.
    m_amount =
        new installments::ReceiveAmountCard(m_state->amountText, nullptr, QStringLiteral("المبلغ المدفوع"));
    connect(m_amount, &installments::ReceiveAmountCard::textChanged, this,
            [this](const QString& text) { m_state->amountText = text; });

    m_notes = new installments::ReceiveNoteFields(this);
    connect(m_notes, &installments::ReceiveNoteFields::noteChanged, this,
            [this](const QString& note) { m_state->noteText = note; });
    // The order of this list is the order handed on for the column. The note supplies two separate
    // widgets, its row and its field.
    const QList<QWidget*> sections{buildParties(), buildSums(),    m_date,
                                   m_amount,       m_notes->row(), m_notes->field()};
    installments::addReceiveSections(column, m_screen, sections, m_amount);

    m_confirm = installments::receiveConfirmButton(QStringLiteral("تأكيد استلام المبلغ"), body);
    m_confirm->setObjectName(QStringLiteral("confirmDebtPayment"));
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    column->addWidget(m_confirm);
    column->addStretch();

    // The note starts hidden, and is set so only after its widgets have been placed in the column.
    m_notes->setShown(false);
    // The same slot serves the start and the end of a save, since it reads isSaving afresh. It
    // needs m_confirm, so the connection and the first call come after the button exists.
    connect(m_state, &ReceiveDebtPaymentState::changed, this, &ReceiveDebtPaymentSheet::showBusy);
    showBusy();
}

QWidget* ReceiveDebtPaymentSheet::buildParties()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("receiveParties"));
    ui::setSurface(box, ui::Theme::mutedSurface, 14, ui::Theme::divider);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(views::labelValueRow(QStringLiteral("اسم الزبون"), m_state->customerName(),
                                           QStringLiteral("person"), box));
    layout->addWidget(views::labelValueRow(QStringLiteral("اسم الصفحة"), m_state->pageName(),
                                           QStringLiteral("description"), box));
    return box;
}

// Both figures are read once, from values the state fixed when it was built, so they don't follow
// what is typed as the amount. The equal stretch of 1 shares the width between the two cards.
QWidget* ReceiveDebtPaymentSheet::buildSums()
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(views::statCard(leftToRight(formatSheetAmount(m_state->totalDebt())),
                                      ui::Theme::deepPurple, QStringLiteral("account_balance_wallet"),
                                      QStringLiteral("المبلغ الكلي"), box),
                      1);
    layout->addWidget(views::statCard(leftToRight(formatSheetAmount(m_state->remaining())), ui::Theme::orange,
                                      QStringLiteral("hourglass_bottom"), QStringLiteral("المتبقي"), box),
                      1);
    return box;
}

void ReceiveDebtPaymentSheet::showBusy()
{
    m_confirm->setBusy(m_state->isSaving());
}

// Runs as a detached coroutine when the date field is tapped. A cancelled picker leaves the field
// and the state as they were.
QCoro::Task<> ReceiveDebtPaymentSheet::pickDebtPaymentDate()
{
    // Focus leaves the text field first, so that typing doesn't go on into it behind the picker.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    const QPointer<ReceiveDebtPaymentSheet> self(this);
    const std::optional<QString> picked =
        co_await installments::pickReceiveDate(m_screen, kHost, m_state->today());
    // The sheet may have been destroyed while the picker was open, so self is tested before any
    // member is used.
    if (!self || !picked)
        co_return;
    // The field and the state hold separate copies of the date. The save sends the state's copy,
    // so both must change together or the sheet would show one day and store another.
    m_date->setText(*picked);
    m_state->paymentDate = *picked;
}

// Saves through the state, then acts on the outcome. Outcomes other than Saved leave the sheet
// open with its entries, so the merchant can correct the amount or try again.
QCoro::Task<> ReceiveDebtPaymentSheet::confirm()
{
    // A local copy lives in the coroutine's frame, so the saved dialog can still find its screen
    // after the sheet has been closed.
    const QPointer<QWidget> screen = m_screen;
    const QPointer<ReceiveDebtPaymentSheet> self(this);
    // The hold is a local of the coroutine, so it lasts through the save and also through the
    // refusal dialog awaited below.
    const ui::WriteHold hold(this);
    const ReceiveDebtPaymentState::SaveOutcome outcome = co_await m_state->saveDebtPayment();
    // A closed sheet may not be deleted yet, so a live pointer alone is not enough. With the sheet
    // closed or the screen gone there is nowhere to tell the outcome.
    if (!self || !screen || ui::isInClosedOverlay(self))
        co_return;
    switch (outcome) {
    // An earlier press is still saving and will report its own outcome, so this one stays silent.
    case ReceiveDebtPaymentState::SaveOutcome::Busy:
        co_return;
    case ReceiveDebtPaymentState::SaveOutcome::Refused:
        co_await installments::PaymentRefusalDialog::show(this, kRefusal);
        co_return;
    case ReceiveDebtPaymentState::SaveOutcome::NoUser:
        showDebtPageError(this, QStringLiteral("تعذر تحديد المستخدم"));
        co_return;
    case ReceiveDebtPaymentState::SaveOutcome::Failed:
        showDebtPageError(this, QStringLiteral("حدث خطأ أثناء الحفظ"));
        co_return;
    case ReceiveDebtPaymentState::SaveOutcome::Saved:
        // The sheet is closed before the dialog opens, and the dialog hangs on the screen rather
        // than on the sheet that is going away.
        ui::closeOverlay(this, true);
        DebtPaymentSavedDialog::show(screen);
        co_return;
    }
}

void ReceiveDebtPaymentSheet::mousePressEvent(QMouseEvent* event)
{
    // A tap on the sheet outside a field takes the keyboard focus away.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // The base handler ignores a plain press, so it travels on to the parent widget.
    QWidget::mousePressEvent(event);
}

} // namespace velto::debtbooks
