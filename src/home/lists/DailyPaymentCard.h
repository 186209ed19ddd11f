#pragma once

#include "core/RowMap.h"
#include "receipts/lists/DailyListState.h"
#include "receipts/lists/ListSheetScaffold.h"

#include <QDate>

namespace velto::home {

// One payment of the day: the selection box, the customer and the day pill (against the real
// today), the item of its installment and the amount paid. A tap on the card toggles it; the box
// ticks or unticks it.
// The pill of a payment's card: "تسديد اليوم" for a payment of today, else how late it is.
receipts::DayBadge paymentDayBadge(const RowMap& row, const QDate& today);

class DailyPaymentCard : public receipts::DailyListCard
{
    Q_OBJECT
public:
    DailyPaymentCard(const RowMap& row, const QDate& today, bool selected, QWidget* parent = nullptr);
};

} // namespace velto::home
