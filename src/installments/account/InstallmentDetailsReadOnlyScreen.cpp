/*
 * Shows one contract's facts and payments for reading. The constructor lays out the fixed parts
 * once, with an empty holder between the photo and the receipt button. renderContent() then builds
 * the facts and payment cards anew from the state and swaps them into that holder, so the photo
 * and the button are left alone when the content is drawn again.
 */
#include "installments/account/InstallmentDetailsReadOnlyScreen.h"

#include "installments/account/ContractFactsCard.h"
#include "installments/account/ContractPageParts.h"
#include "installments/account/ContractPayments.h"
#include "installments/account/ContractPhoto.h"
#include "installments/account/InstallmentDetailsState.h"

#include <QVBoxLayout>

namespace velto::installments {

namespace {

// `paymentCount` is the number of payments loaded so far. It is 0 before the first load ends, so
// month counts drawn at that point are worked out from no payments.
QList<ContractFact> readOnlyFacts(const RowMap& row, qsizetype paymentCount)
{
    const PeriodCounts months = readOnlyMonthCounts(row, paymentCount);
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
                          QStringLiteral("calendar_month")};
    facts << contractClosingFacts(row);
    return facts;
}

} // namespace

InstallmentDetailsReadOnlyScreen::InstallmentDetailsReadOnlyScreen(AppContext& context, RowMap row,
                                                                   QWidget* parent)
    : ContractPage(context, std::move(row), QStringLiteral("InstallmentDetailsReadOnlyScreen"), parent),
      m_contentHolder(new QVBoxLayout)
{
    QVBoxLayout* parts = column();
    parts->setSpacing(24);
    parts->addWidget(photo());
    parts->addLayout(m_contentHolder);
    parts->addWidget(receiptButton(), 0, Qt::AlignHCenter);
    // Stands last, since renderContent() needs m_contentHolder in its place on the page.
    begin();
}

void InstallmentDetailsReadOnlyScreen::renderContent()
{
    const InstallmentDetailsState& details = *state();
    auto* content = new QWidget(body());
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    list->addWidget(new ContractFactsCard(readOnlyFacts(details.row(), details.payments().size()), content));
    // Comes on top of the list's own spacing of 10, which makes 24 between the card and the
    // heading, the same gap the page column uses.
    list->addSpacing(14);
    list->addWidget(contractSectionHeading(QStringLiteral("التسديدات السابقة"), content));
    // Newest recorded first, as the delegate's receipt takes them.
    addPaymentCards(list, newestRecordedFirst(details.payments()), false, content);
    // m_content is null before the first render, so the first swap has no earlier widget to
    // replace.
    swapIn(m_contentHolder, m_content, content);
}

} // namespace velto::installments
