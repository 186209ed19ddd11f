/*
 * Builds the card of one payment. The constructor hands the base card the row, the day pill and
 * the item text, then appends a line with the amount paid when the row holds one. The sheet's
 * cardShape tests that same condition to describe a card, so the two have to change together.
 */
#include "home/lists/DailyPaymentCard.h"

#include "common/views/ListPieces.h"
#include "home/lists/DailyPaymentsState.h"
#include "ui/Icons.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::home {

receipts::DayBadge paymentDayBadge(const RowMap& row, const QDate& today)
{
    return receipts::dayBadge(row.value(QStringLiteral("payment_date")), today,
                              QStringLiteral("تسديد اليوم"));
}

DailyPaymentCard::DailyPaymentCard(const RowMap& row, const QDate& today, bool selected, QWidget* parent)
    : receipts::DailyListCard(row, paymentDayBadge(row, today), paymentItem(row), selected, parent)
{
    setObjectName(QStringLiteral("dailyPaymentCard"));
    const QVariant paid = row.value(QStringLiteral("amount_paid"));
    // An amount of 0 still gets its line; a null or absent one leaves the line out.
    if (!paid.isNull() && paid.isValid()) {
        auto* line = new QWidget(this);
        line->setObjectName(QStringLiteral("paidLine"));
        auto* paidLayout = new QHBoxLayout(line);
        paidLayout->setContentsMargins(0, 0, 0, 0);
        paidLayout->setSpacing(8);
        paidLayout->addWidget(
            ui::iconLabel(QStringLiteral("attach_money"), ui::Theme::secondaryText, 18, line));
        paidLayout->addWidget(ui::textLabel(QStringLiteral("المبلغ المسدد:"), 14, QFont::Normal, line));
        QLabel* amount = ui::textLabel(views::listMoneyText(paid), 14, QFont::Bold, line);
        amount->setObjectName(QStringLiteral("paidAmount"));
        // The stretch of 1 gives the amount the width left over by the icon and the label.
        paidLayout->addWidget(amount, 1);
        lines()->addWidget(line);
    }
}

} // namespace velto::home
