/*
 * Builds the frame that contract pages share and drives it from one InstallmentDetailsState. The
 * constructor only creates widgets; a derived page lays its parts into column() and then calls
 * begin(), which connects the state, draws once and starts the loads. From then on each `changed`
 * signal runs refresh(), which chooses between the placeholder and the body, updates the photo and
 * lets renderContent() draw the rest. Tapping the photo or the receipt button starts a coroutine
 * that ends by pushing a screen on the navigator.
 */
#include "installments/account/ContractPage.h"

#include "common/AppContext.h"
#include "common/views/PresentationPieces.h"
#include "installments/account/ContractPageParts.h"
#include "installments/account/ContractPhoto.h"
#include "installments/account/InstallmentDetailsState.h"
#include "installments/account/InstallmentImageViewer.h"
#include "receipts/print/MobileReceiptPrintScreen.h"
#include "ui/Animations.h"
#include "ui/FilledButton.h"
#include "ui/Navigator.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velto::installments {

ContractPage::ContractPage(AppContext& context, RowMap row, const QString& name, QWidget* parent)
    : ui::Page(parent), m_context(context),
      m_state(new InstallmentDetailsState(context, std::move(row), this))
{
    setObjectName(name);
    ui::setSurface(this, ui::Theme::background);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(contractPageBar(this, QStringLiteral("تفاصيل الفاتورة")));

    auto* holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);
    // The order of insertion matters: the placeholder becomes index 0 and the scroll area index 1,
    // the numbers refresh() switches between.
    m_stack->addWidget(views::detailsLoadingShimmer(holder));
    auto* scroll = new QScrollArea(holder);
    scroll->setObjectName(QStringLiteral("detailsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    ui::setSurface(content, ui::Theme::background);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(16, 16, 16, 16);
    m_body = new QWidget(content);
    outer->addLayout(ui::readableColumn(m_body));
    outer->addStretch();
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    scroll->setWidget(content);
    m_stack->addWidget(scroll);
    page->addWidget(holder, 1);

    // The photo and the button get m_body as parent but are placed in no layout here; the derived
    // page decides where they go.
    m_photo = new ContractPhoto(220, m_body);
    m_receipt = new ui::FilledButton(QStringLiteral("طباعة وصل التسديد الاخير"), ui::Theme::primary,
                                     QStringLiteral("print"), m_body);
    m_receipt->setObjectName(QStringLiteral("receiptButton"));
    connect(m_photo, &ContractPhoto::tapped, this, [this] { openImageViewer(); });
    connect(m_receipt, &QPushButton::clicked, this, [this] { printLastPaymentReceipt(); });
}

// Kept out of the constructor because refresh() can reach the pure virtual renderContent(), which
// has no implementation until the derived object exists.
void ContractPage::begin()
{
    connect(m_state, &InstallmentDetailsState::changed, this, &ContractPage::refresh);
    connect(m_state, &InstallmentDetailsState::message, this,
            [this](const QString& text, bool failure) { showDetailsSnack(this, text, failure); });
    // Both signals are connected before start(), so nothing the loads emit is missed, and the
    // first state is drawn before they begin.
    refresh();
    m_state->start();
}

void ContractPage::refresh()
{
    const bool loading = m_state->paymentsLoading();
    m_stack->setCurrentIndex(loading ? 0 : 1);
    if (loading)
        return;
    // refresh() runs on every change, so this flag keeps the entrance animation to the first time
    // the body appears.
    if (!m_entered) {
        m_entered = true;
        ui::fadeAndGrowIn(m_body, 800, 0.95, ui::easeOutBack(), QEasingCurve::InOutCubic);
    }
    // The extras may still be loading when the payments are in. A missing image becomes empty
    // text, which hides the photo.
    if (m_state->extrasLoading())
        m_photo->showLoading();
    else
        m_photo->showPhoto(m_state->itemImage().value_or(QString()));
    renderContent();
}

void ContractPage::swapIn(QVBoxLayout* holder, QWidget*& current, QWidget* next)
{
    if (current) {
        holder->replaceWidget(current, next);
        delete current;
    } else {
        holder->addWidget(next);
    }
    // `current` is a reference to the caller's pointer, so it stops pointing at the deleted
    // widget. A null `current` means first use, and `next` is appended instead.
    current = next;
}

QCoro::Task<> ContractPage::printLastPaymentReceipt()
{
    // The page may be destroyed while the receipt loads, so the guard is taken before the wait and
    // checked before any member is touched again.
    const ui::PageGuard guard(this);
    const std::optional<PaymentReceipt> receipt = co_await m_state->lastPaymentReceipt();
    if (guard.gone() || !receipt)
        co_return;
    co_await handReceipt(*receipt);
}

QCoro::Task<> ContractPage::handReceipt(PaymentReceipt receipt)
{
    if (!navigator())
        co_return;
    co_await navigator()->push(new receipts::MobileReceiptPrintScreen(m_context, std::move(receipt)));
}

QCoro::Task<> ContractPage::openImageViewer()
{
    // Without a decoded picture there is nothing to enlarge, so the viewer is not opened.
    if (!navigator() || m_photo->picture().isNull())
        co_return;
    co_await navigator()->push(
        new InstallmentImageViewer(m_photo->picture(), m_state->row().text(QStringLiteral("id"))));
}

} // namespace velto::installments
