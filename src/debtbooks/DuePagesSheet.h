#pragma once

#include "debtbooks/DuePagesState.h"
#include "receipts/lists/ListSheetScaffold.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::debtbooks {

class DuePageCard;

// The overdue or due-today pages of every book in a list sheet over `anchor`'s window; completes
// when it closes. The overdue list is given the merchant's id.
QCoro::Task<> showDuePagesSheet(QWidget* anchor, AppContext& context, DuePagesKind kind,
                                std::optional<QString> merchantId);

// The overdue pages ("الصفحات المتأخرة عن التسديد") or the pages due today: the select-all chip, one
// card per page whose slide action "رسالة" sends its customer a WhatsApp reminder after a
// confirmation, and the print button of the ticked pages' A4 report.
class DuePagesSheet : public receipts::DailyListSheet
{
    Q_OBJECT
public:
    DuePagesSheet(AppContext& context, DuePagesKind kind, std::optional<QString> merchantId,
                  QWidget* parent = nullptr);

    DuePagesState& state() const { return *m_state; }
    QList<DuePageCard*> cards() const;

    // The confirmation, then the chat of the page's customer with the reminder.
    QCoro::Task<> remindDebtPageCustomer(RowMap page);

protected:
    void load() override;
    receipts::DailyListCard* buildCard(const RowMap& row, const QDate& today, bool selected) override;
    QWidget* placeCard(receipts::DailyListCard* card) override;

private:
    DuePagesState* m_state;
};

} // namespace velto::debtbooks
