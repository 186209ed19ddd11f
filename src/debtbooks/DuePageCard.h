#pragma once

#include "core/RowMap.h"
#include "debtbooks/DuePagesState.h"
#include "receipts/lists/ListSheetScaffold.h"

namespace velto::debtbooks {

// One page of the overdue or due-today list: the selection box, the customer's short name and the
// state chip, the book and page line, what remains on the page and its due date.
class DuePageCard : public receipts::DailyListCard
{
    Q_OBJECT
public:
    DuePageCard(DuePagesKind kind, const RowMap& page, bool selected, QWidget* parent = nullptr);
    const RowMap& page() const { return m_page; }

private:
    RowMap m_page;
};

} // namespace velto::debtbooks
