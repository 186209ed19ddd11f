#include "home/lists/TodaysInvoicesSheet.h"

#include "home/lists/TodaysInvoicesCard.h"
#include "home/lists/TodaysInvoicesState.h"

namespace velto::home {

TodaysInvoicesSheet::TodaysInvoicesSheet(AppContext& context, QWidget* parent)
    : receipts::DailyListSheet(context,
                               {.objectName = QStringLiteral("TodaysInvoicesSheet"),
                                .title = QStringLiteral("فواتير اليوم"),
                                .emptyIcon = QStringLiteral("receipt_long"),
                                .emptyText = QStringLiteral("لم تُفتح أي فاتورة اليوم"),
                                .report = &todaysInvoicesReport,
                                .reportFile = QStringLiteral("فواتير_اليوم.pdf")},
                               parent),
      m_state(new TodaysInvoicesState(context, this))
{
    bind(m_state);
}

QList<TodaysInvoicesCard*> TodaysInvoicesSheet::cards() const
{
    return cardsOf<TodaysInvoicesCard>();
}

void TodaysInvoicesSheet::load()
{
    m_state->loadTodaysInvoices();
}

receipts::DailyListCard* TodaysInvoicesSheet::buildCard(const RowMap& row, const QDate& today, bool selected)
{
    return new TodaysInvoicesCard(row, today, selected, column());
}

QCoro::Task<> showTodaysInvoicesSheet(QWidget* anchor, AppContext& context)
{
    return receipts::showDailyListSheet(anchor, new TodaysInvoicesSheet(context));
}

} // namespace velto::home
