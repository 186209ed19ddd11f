/*
 * Supplies the base list sheet with its texts, report function, state, cards and card shapes. The
 * constructor makes the state as a child of the sheet and binds it, load starts the state's query,
 * and buildCard makes the card of one row.
 */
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
    // The base is constructed before m_state exists, so the state is bound here and not passed
    // with the options.
    bind(m_state);
}

QList<TodaysInvoicesCard*> TodaysInvoicesSheet::cards() const
{
    return cardsOf<TodaysInvoicesCard>();
}

void TodaysInvoicesSheet::load()
{
    // The task is not awaited: it runs on by itself after load returns, and its result reaches the
    // state in finishLoad.
    m_state->loadTodaysInvoices();
}

receipts::DailyListCard* TodaysInvoicesSheet::buildCard(const RowMap& row, const QDate& today, bool selected)
{
    return new TodaysInvoicesCard(row, today, selected, column());
}

QString TodaysInvoicesSheet::cardShape(const RowMap& row, const QDate& today) const
{
    const QVariant start = row.value(QStringLiteral("start_date"));
    const QVariant remaining = row.value(QStringLiteral("remaining_amount"));
    // The suffixes tell which optional parts are there: no date but an amount of 50 adds " undated
    // remaining", and an amount of 40 adds the same.
    return dailyCardShape(row, invoiceDayBadge(row, today), row.text(QStringLiteral("item_type"))) +
           (start.isNull() || !start.isValid() ? QStringLiteral(" undated") : QString()) +
           (remaining.isNull() || !remaining.isValid() ? QString() : QStringLiteral(" remaining"));
}

QCoro::Task<> showTodaysInvoicesSheet(QWidget* anchor, AppContext& context)
{
    return receipts::showDailyListSheet(anchor, new TodaysInvoicesSheet(context));
}

} // namespace velto::home
