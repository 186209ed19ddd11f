/*
 * Builds a contract's card by giving the base card its badge and item text, then adding the lines
 * of its own below. The badge comes from the function the sheet also uses for its card shape, so
 * the two agree.
 */
#include "home/lists/TodaysInvoicesCard.h"

#include "common/views/ListPieces.h"
#include "receipts/lists/DailyListState.h"

#include <QVBoxLayout>

namespace velto::home {

receipts::DayBadge invoiceDayBadge(const RowMap& row, const QDate& today)
{
    return receipts::dayBadge(row.value(QStringLiteral("start_date")), today, QStringLiteral("قسط اليوم"));
}

TodaysInvoicesCard::TodaysInvoicesCard(const RowMap& row, const QDate& today, bool selected, QWidget* parent)
    : receipts::DailyListCard(row, invoiceDayBadge(row, today), row.text(QStringLiteral("item_type")),
                              selected, parent)
{
    setObjectName(QStringLiteral("todaysInvoiceCard"));
    const QVariant start = row.value(QStringLiteral("start_date"));
    // The date line is added even without a date, with nullopt for the missing value; a stored
    // date is shown unparsed.
    lines()->addWidget(views::iconLabelValueRow(
        QStringLiteral("calendar_today"), QStringLiteral("تاريخ القسط:"),
        start.isNull() || !start.isValid() ? std::nullopt : std::optional<QString>(start.toString()), this));
    const QVariant remaining = row.value(QStringLiteral("remaining_amount"));
    // Only a missing amount drops the line, a stored 0 keeps it. The sheet's cardShape tests the
    // same condition.
    if (!remaining.isNull() && remaining.isValid()) {
        QWidget* money =
            views::iconLabelValueRow(QStringLiteral("payments"), QStringLiteral("المبلغ المتبقي:"),
                                     views::listMoneyText(remaining), this);
        money->setObjectName(QStringLiteral("remainingLine"));
        lines()->addWidget(money);
    }
}

} // namespace velto::home
