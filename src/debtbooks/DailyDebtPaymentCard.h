#pragma once

#include "core/RowMap.h"
#include "receipts/lists/ListSheetScaffold.h"

namespace velto::debtbooks {

// One payment of the day: the selection box, the customer and "تسديد اليوم", the book and page
// line, the amount paid, the day and, when there is one, the note.
class DailyDebtPaymentCard : public receipts::DailyListCard
{
    Q_OBJECT
public:
    DailyDebtPaymentCard(const RowMap& payment, bool selected, QWidget* parent = nullptr);
};

} // namespace velto::debtbooks
