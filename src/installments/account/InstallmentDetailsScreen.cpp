/*
 * Shows one contract together with the controls that change it. The type chooser, the photo and
 * the buttons are built once, while renderContent() replaces the facts and the payments from
 * InstallmentDetailsState, each in its own holder so that the heading between them stays put. User
 * actions go to the state or open a dialog and do not touch the drawn parts themselves. The edit
 * button leads to a password dialog first, and the action given to that dialog opens the edit
 * form.
 */
#include "installments/account/InstallmentDetailsScreen.h"

#include "common/AppContext.h"
#include "common/views/PasswordConfirmDialog.h"
#include "installments/account/ContractFactsCard.h"
#include "installments/account/ContractPageParts.h"
#include "installments/account/ContractPayments.h"
#include "installments/account/ContractPhoto.h"
#include "installments/account/InstallmentDetailsState.h"
#include "installments/account/InstallmentEditDialog.h"
#include "installments/account/InstallmentTypeChooser.h"
#include "installments/receive/PaymentSavedDialog.h"
#include "receipts/ReceiptPrinterLookup.h"
#include "receipts/print/ReceiptHandOff.h"
#include "ui/FilledButton.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

// Takes the state and not just its row, because the period counts follow the chosen type, which
// differs from the row's while a type change is being saved. The labels of the period and payment
// facts come from the counts too, so wording and numbers change together.
QList<ContractFact> detailFacts(const InstallmentDetailsState& state)
{
    const RowMap& row = state.row();
    const PeriodCounts counts = state.periodCounts();
    QList<ContractFact> facts = contractPartyFacts(row);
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
                          QStringLiteral("calendar_month")};
    facts << contractClosingFacts(row);
    return facts;
}

} // namespace

InstallmentDetailsScreen::InstallmentDetailsScreen(AppContext& context, RowMap row, QWidget* parent)
    : ContractPage(context, std::move(row), QStringLiteral("InstallmentDetailsScreen"), parent),
      m_chooser(new InstallmentTypeChooser(body())), m_factsHolder(new QVBoxLayout),
      m_paymentsHolder(new QVBoxLayout)
{
    QVBoxLayout* parts = column();
    parts->addWidget(m_chooser);
    parts->addWidget(photo());
    parts->addLayout(m_factsHolder);
    parts->addWidget(contractSectionHeading(QStringLiteral("التسديدات السابقة"), body()));
    parts->addLayout(m_paymentsHolder);
    m_edit = new ui::FilledButton(QStringLiteral("تعديل الفاتورة"), ui::Theme::orange, QStringLiteral("edit"),
                                  body());
    m_edit->setObjectName(QStringLiteral("editButton"));
    parts->addWidget(receiptButton());
    parts->addWidget(m_edit);

    // The returned task is dropped here: updateInstallmentType() reports its outcome through the
    // state's signals, so there is no result to wait for.
    connect(m_chooser, &InstallmentTypeChooser::chosen, this,
            [this](const QString& type) { state()->updateInstallmentType(type); });
    connect(m_edit, &QPushButton::clicked, this, [this] { openEdit(); });
    // The chooser and both holders must exist by now, as renderContent() uses them.
    begin();
}

void InstallmentDetailsScreen::renderContent()
{
    const InstallmentDetailsState& details = *state();
    // The chooser is updated in place and not rebuilt. After a refused save currentType() is the
    // earlier type again, so this call also puts the old choice back.
    m_chooser->show(details.currentType(), details.typeSaving());
    swapIn(m_factsHolder, m_facts, new ContractFactsCard(detailFacts(details), body()));

    auto* payments = new QWidget(body());
    auto* list = new QVBoxLayout(payments);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    addPaymentCards(list, details.payments(), true, payments);
    // With no payments the total box is left out, not shown as zero.
    if (!details.payments().isEmpty()) {
        auto* total = new QWidget(payments);
        total->setObjectName(QStringLiteral("paymentsTotal"));
        total->setAttribute(Qt::WA_StyledBackground);
        ui::setSurface(total, ui::Theme::tealMist, 12);
        auto* row = new QHBoxLayout(total);
        row->setContentsMargins(16, 12, 16, 12);
        row->addWidget(ui::textLabel(QStringLiteral("إجمالي التسديدات:"), 15, QFont::Bold, total));
        row->addStretch();
        // Summed from the same list as the cards above it, so the total and the cards agree within
        // one render.
        QLabel* sum =
            ui::textLabel(contractAmountText(paidTotal(details.payments())) + QStringLiteral(" د.ع"), 16,
                          QFont::Bold, total);
        sum->setObjectName(QStringLiteral("totalValue"));
        ui::setTextColour(sum, ui::Theme::primaryDark);
        row->addWidget(sum);
        list->addWidget(total);
    }
    swapIn(m_paymentsHolder, m_payments, payments);
}

QCoro::Task<> InstallmentDetailsScreen::openEdit()
{
    PasswordConfirmDialog::Options options;
    options.prompt = QStringLiteral("أدخل كلمة مرور حسابك لتعديل القسط");
    options.showMessage = [](QWidget* anchor, const QString& message) {
        showDetailsSnack(anchor, message, false);
    };
    // The password prompt can stay open for a long time, and the screen may be gone when the
    // action runs. The QPointer turns null once the screen is deleted, and isMounted() is asked
    // only when it has not.
    QPointer<InstallmentDetailsScreen> self(this);
    auto action = [self] {
        if (self && self->isMounted())
            self->openInstallmentEditDialog();
    };
    co_await PasswordConfirmDialog::open(this, context(), action, options);
}

QCoro::Task<> InstallmentDetailsScreen::handReceipt(PaymentReceipt receipt)
{
    receipts::ReceiptPrinterLookup& lookup = receipts::ReceiptPrinterLookup::heldBy(*state());
    // `receipt` is a by-value parameter, so it stays alive in this coroutine while the printing is
    // awaited.
    co_await receipts::printPaymentReceipt(this, context(), lookup, receipt);
}

QCoro::Task<> InstallmentDetailsScreen::openInstallmentEditDialog()
{
    // The dialog gets this screen's own state object, so both read the same photo and saving flag.
    co_await InstallmentEditDialog::showEditDialog(this, *state());
}

} // namespace velto::installments
