#pragma once

#include "core/RowMap.h"
#include "receipts/lists/ListSheetScaffold.h"

#include <QDate>

namespace velto::home {

// One contract opened today: the selection box, the customer and the day pill, the item, the start
// date and, when it has one, the remaining amount. A tap on the card toggles it; the box ticks or
// unticks it.
class TodaysInvoicesCard : public receipts::DailyListCard
{
    Q_OBJECT
public:
    TodaysInvoicesCard(const RowMap& row, const QDate& today, bool selected, QWidget* parent = nullptr);
};

} // namespace velto::home
