#include "installments/account/InstallmentDetailsScreen.h"

#include "common/AppContext.h"
#include "common/views/PasswordConfirmDialog.h"
#include "common/views/PresentationPieces.h"
#include "installments/account/ContractFactsCard.h"
#include "installments/account/ContractPageParts.h"
#include "installments/account/ContractPayments.h"
#include "installments/account/ContractPhoto.h"
#include "installments/account/InstallmentDetailsState.h"
#include "installments/account/InstallmentEditDialog.h"
#include "installments/account/InstallmentImageViewer.h"
#include "installments/account/InstallmentTypeChooser.h"
#include "ui/Animations.h"
#include "ui/FilledButton.h"
#include "ui/Navigator.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

QList<ContractFact> detailFacts(const InstallmentDetailsState& state)
{
    const RowMap& row = state.row();
    const PeriodCounts counts = state.periodCounts();
    QList<ContractFact> facts = contractPartyFacts(row);
    const QString notes = row.text(QStringLiteral("notes"));
    facts << ContractFact{QStringLiteral("سعر الشراء"),
                          storedAmountText(row, QStringLiteral("sale_price")),
                          QStringLiteral("sell"),
                          QStringLiteral("المبلغ المتبقي"),
                          storedAmountText(row, QStringLiteral("remaining_amount")),
                          QStringLiteral("account_balance_wallet")}
          << ContractFact{counts.totalLabel,     counts.totalText(),     QStringLiteral("event_repeat"),
                          counts.remainingLabel, counts.remainingText(), QStringLiteral("hourglass_bottom")}
          << ContractFact{QStringLiteral("نسبة الربح"),
                          contractAmountText(storedAmount(row.value(QStringLiteral("interest_rate")))) +
                              QLatin1Char('%'),
                          QStringLiteral("percent")}
          << ContractFact{QStringLiteral("المبلغ الكلي مع الفائدة"),
                          storedAmountText(row, QStringLiteral("total_with_interest")),
                          QStringLiteral("payments")}
          << ContractFact{counts.paymentLabel, storedAmountText(row, QStringLiteral("monthly_payment")),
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

InstallmentDetailsScreen::InstallmentDetailsScreen(AppContext& context, RowMap row, QWidget* parent)
    : ui::Page(parent), m_context(context),
      m_state(new InstallmentDetailsState(context, std::move(row), this))
{
    setObjectName(QStringLiteral("InstallmentDetailsScreen"));
    ui::setSurface(this, ui::Theme::background);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(contractPageBar(this, QStringLiteral("تفاصيل الفاتورة")));

    auto* holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);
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
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_chooser = new InstallmentTypeChooser(m_body);
    column->addWidget(m_chooser);
    m_photo = new ContractPhoto(220, m_body);
    column->addWidget(m_photo);
    m_factsHolder = new QVBoxLayout;
    m_facts = new QWidget(m_body);
    m_factsHolder->addWidget(m_facts);
    column->addLayout(m_factsHolder);
    column->addWidget(contractSectionHeading(QStringLiteral("التسديدات السابقة"), m_body));
    m_paymentsHolder = new QVBoxLayout;
    column->addLayout(m_paymentsHolder);

    m_receipt = new ui::FilledButton(QStringLiteral("طباعة وصل التسديد الاخير"), ui::Theme::primary,
                                     QStringLiteral("print"), m_body);
    m_receipt->setObjectName(QStringLiteral("receiptButton"));
    m_edit = new ui::FilledButton(QStringLiteral("تعديل الفاتورة"), ui::Theme::orange, QStringLiteral("edit"),
                                  m_body);
    m_edit->setObjectName(QStringLiteral("editButton"));
    column->addWidget(m_receipt);
    column->addWidget(m_edit);
    scroll->setWidget(content);
    m_stack->addWidget(scroll);
    page->addWidget(holder, 1);

    connect(m_chooser, &InstallmentTypeChooser::chosen, this,
            [this](const QString& type) { m_state->updateInstallmentType(type); });
    connect(m_photo, &ContractPhoto::tapped, this, [this] { openImageViewer(); });
    connect(m_receipt, &QPushButton::clicked, this, [this] { printLastPaymentReceipt(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { openEdit(); });
    connect(m_state, &InstallmentDetailsState::changed, this, &InstallmentDetailsScreen::render);
    connect(m_state, &InstallmentDetailsState::message, this,
            [this](const QString& text, bool failure) { showDetailsSnack(this, text, failure); });
    render();
    m_state->start();
}

void InstallmentDetailsScreen::render()
{
    const bool loading = m_state->paymentsLoading();
    m_stack->setCurrentIndex(loading ? 0 : 1);
    if (loading)
        return;
    if (!m_entered) {
        m_entered = true;
        ui::fadeAndGrowIn(m_body, 800, 0.95, ui::easeOutBack(), QEasingCurve::InOutCubic);
    }
    m_chooser->show(m_state->currentType(), m_state->typeSaving());
    if (m_state->extrasLoading())
        m_photo->showLoading();
    else
        m_photo->showPhoto(m_state->itemImage().value_or(QString()));

    auto* facts = new ContractFactsCard(detailFacts(*m_state), m_body);
    m_factsHolder->replaceWidget(m_facts, facts);
    delete m_facts;
    m_facts = facts;

    auto* payments = new QWidget(m_body);
    auto* list = new QVBoxLayout(payments);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    addPaymentCards(list, m_state->payments(), true, payments);
    if (!m_state->payments().isEmpty()) {
        auto* total = new QWidget(payments);
        total->setObjectName(QStringLiteral("paymentsTotal"));
        total->setAttribute(Qt::WA_StyledBackground);
        ui::setSurface(total, ui::Theme::tealMist, 12);
        auto* row = new QHBoxLayout(total);
        row->setContentsMargins(16, 12, 16, 12);
        row->addWidget(ui::textLabel(QStringLiteral("إجمالي التسديدات:"), 15, QFont::Bold, total));
        row->addStretch();
        QLabel* sum =
            ui::textLabel(contractAmountText(paidTotal(m_state->payments())) + QStringLiteral(" د.ع"), 16,
                          QFont::Bold, total);
        sum->setObjectName(QStringLiteral("totalValue"));
        ui::setTextColour(sum, ui::Theme::primaryDark);
        row->addWidget(sum);
        list->addWidget(total);
    }
    if (m_payments) {
        m_paymentsHolder->replaceWidget(m_payments, payments);
        delete m_payments;
    } else {
        m_paymentsHolder->addWidget(payments);
    }
    m_payments = payments;
}

QCoro::Task<> InstallmentDetailsScreen::printLastPaymentReceipt()
{
    const ui::PageGuard guard(this);
    const std::optional<PaymentReceipt> receipt = co_await m_state->lastPaymentReceipt();
    if (guard.gone() || !receipt)
        co_return;
    // The receipt printing lands with its own screens; until then the merchant is told so.
    showDetailsSnack(this, InstallmentDetailsState::receiptComingMessage(), false);
}

QCoro::Task<> InstallmentDetailsScreen::openEdit()
{
    PasswordConfirmDialog::Options options;
    options.prompt = QStringLiteral("أدخل كلمة مرور حسابك لتعديل القسط");
    options.showMessage = [](QWidget* anchor, const QString& message) {
        showDetailsSnack(anchor, message, false);
    };
    QPointer<InstallmentDetailsScreen> self(this);
    auto action = [self] {
        if (self && self->isMounted())
            self->openInstallmentEditDialog();
    };
    co_await PasswordConfirmDialog::open(this, m_context, action, options);
}

QCoro::Task<> InstallmentDetailsScreen::openInstallmentEditDialog()
{
    co_await InstallmentEditDialog::showEditDialog(this, *m_state);
}

QCoro::Task<> InstallmentDetailsScreen::openImageViewer()
{
    if (!navigator() || m_photo->picture().isNull())
        co_return;
    co_await navigator()->push(
        new InstallmentImageViewer(m_photo->picture(), m_state->row().text(QStringLiteral("id"))));
}

} // namespace velto::installments
