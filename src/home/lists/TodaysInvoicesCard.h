#pragma once

#include "core/RowMap.h"
#include "receipts/lists/DailyListState.h"
#include "receipts/lists/ListSheetScaffold.h"

#include <QDate>

namespace velto::home {

// One contract opened today: the selection box, the customer and the day pill, the item, the start
// date and, when it has one, the remaining amount. A tap on the card toggles it; the box ticks or
// unticks it.
// The pill of a contract's card: "قسط اليوم" for a contract started today, else how long ago.
receipts::DayBadge invoiceDayBadge(const RowMap& row, const QDate& today);

class TodaysInvoicesCard : public receipts::DailyListCard
{
    Q_OBJECT
public:
    TodaysInvoicesCard(const RowMap& row, const QDate& today, bool selected, QWidget* parent = nullptr);
};

} // namespace velto::home
