#include "installments/account/InstallmentDetailsReadOnlyScreen.h"

#include "common/AppContext.h"
#include "common/views/PresentationPieces.h"
#include "installments/account/ContractFactsCard.h"
#include "installments/account/ContractPageParts.h"
#include "installments/account/ContractPayments.h"
#include "installments/account/ContractPhoto.h"
#include "installments/account/InstallmentDetailsState.h"
#include "installments/account/InstallmentImageViewer.h"
#include "ui/Animations.h"
#include "ui/FilledButton.h"
#include "ui/Navigator.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

QList<ContractFact> readOnlyFacts(const RowMap& row, qsizetype paymentCount)
{
    const PeriodCounts months = readOnlyMonthCounts(row, paymentCount);
    const QString notes = row.text(QStringLiteral("notes"));
    QList<ContractFact> facts = contractPartyFacts(row);
    facts << ContractFact{QStringLiteral("المبلغ الكلي"),
                          storedAmountText(row, QStringLiteral("total_with_interest")),
                          QStringLiteral("payments"),
                          QStringLiteral("المبلغ المتبقي"),
                          storedAmountText(row, QStringLiteral("remaining_amount")),
                          QStringLiteral("account_balance_wallet")}
          << ContractFact{QStringLiteral("عدد الأشهر الكلي"),
                          months.totalText(),
                          QStringLiteral("event_repeat"),
                          QStringLiteral("الأشهر المتبقية"),
                          months.remainingText(),
                          QStringLiteral("hourglass_bottom")}
          << ContractFact{QStringLiteral("القسط الشهري"),
                          storedAmountText(row, QStringLiteral("monthly_payment")),
                          QStringLiteral("calendar_month")}
          << ContractFact{QStringLiteral("تاريخ البدء"),
                          orUnavailable(row.text(QStringLiteral("start_date"))),
                          QStringLiteral("event"),
                          QStringLiteral("تاريخ الاستحقاق"),
                          orUnavailable(row.text(QStringLiteral("due_date"))),
                          QStringLiteral("event_available")}
          << ContractFact{QStringLiteral("الملاحظات"),
                          notes.trimmed().isEmpty() ? QStringLiteral("لا توجد ملاحظات") : notes,
                          QStringLiteral("notes")};
    return facts;
}

} // namespace

InstallmentDetailsReadOnlyScreen::InstallmentDetailsReadOnlyScreen(AppContext& context, RowMap row,
                                                                   QWidget* parent)
    : ui::Page(parent), m_context(context),
      m_state(new InstallmentDetailsState(context, std::move(row), this))
{
    setObjectName(QStringLiteral("InstallmentDetailsReadOnlyScreen"));
    ui::setSurface(this, ui::Theme::background);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(contractPageBar(this, QStringLiteral("تفاصيل الفاتورة")));

    auto* holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);
    m_stack->addWidget(views::detailsLoadingShimmer(holder));
    auto* scroll = new QScrollArea(holder);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    ui::setSurface(content, ui::Theme::background);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(16, 16, 16, 16);
    m_body = new QWidget(content);
    outer->addLayout(ui::readableColumn(m_body));
    outer->addStretch();
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    m_photo = new ContractPhoto(220, m_body);
    column->addWidget(m_photo);
    m_dynamicHolder = new QVBoxLayout;
    column->addLayout(m_dynamicHolder);
    m_receipt = new ui::FilledButton(QStringLiteral("طباعة وصل التسديد الاخير"), ui::Theme::primary,
                                     QStringLiteral("print"), m_body);
    m_receipt->setObjectName(QStringLiteral("receiptButton"));
    column->addWidget(m_receipt, 0, Qt::AlignHCenter);
    scroll->setWidget(content);
    m_stack->addWidget(scroll);
    page->addWidget(holder, 1);

    connect(m_photo, &ContractPhoto::tapped, this, [this] {
        if (navigator())
            navigator()->push(
                new InstallmentImageViewer(m_photo->picture(), m_state->row().text(QStringLiteral("id"))));
    });
    connect(m_receipt, &QPushButton::clicked, this, [this] { openLastPaymentReceipt(); });
    connect(m_state, &InstallmentDetailsState::changed, this, &InstallmentDetailsReadOnlyScreen::render);
    render();
    m_state->start();
}

void InstallmentDetailsReadOnlyScreen::render()
{
    const bool loading = m_state->paymentsLoading();
    m_stack->setCurrentIndex(loading ? 0 : 1);
    if (loading)
        return;
    if (!m_entered) {
        m_entered = true;
        ui::fadeAndGrowIn(m_body, 800, 0.95, ui::easeOutBack(), QEasingCurve::InOutCubic);
    }
    if (m_state->extrasLoading())
        m_photo->showLoading();
    else
        m_photo->showPhoto(m_state->itemImage().value_or(QString()));

    auto* dynamic = new QWidget(m_body);
    auto* list = new QVBoxLayout(dynamic);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    list->addWidget(
        new ContractFactsCard(readOnlyFacts(m_state->row(), m_state->payments().size()), dynamic));
    list->addSpacing(14);
    list->addWidget(contractSectionHeading(QStringLiteral("التسديدات السابقة"), dynamic));
    // Newest recorded first, as the delegate's receipt takes them.
    addPaymentCards(list, newestRecordedFirst(m_state->payments()), false, dynamic);
    if (m_dynamic) {
        m_dynamicHolder->replaceWidget(m_dynamic, dynamic);
        delete m_dynamic;
    } else {
        m_dynamicHolder->addWidget(dynamic);
    }
    m_dynamic = dynamic;
}

QCoro::Task<> InstallmentDetailsReadOnlyScreen::openLastPaymentReceipt()
{
    const ui::PageGuard guard(this);
    const std::optional<PaymentReceipt> receipt = co_await m_state->lastPaymentReceipt();
    if (guard.gone() || !receipt)
        co_return;
    // The handheld receipt screen lands with the receipts; until then the delegate is told so.
    showDetailsSnack(this, InstallmentDetailsState::receiptComingMessage(), false);
}

} // namespace velto::installments
