#pragma once

#include "receipts/lists/ListSheetScaffold.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace velto {
struct AppContext;
}

namespace velto::home {

class TodaysInvoicesCard;
class TodaysInvoicesState;

// The contracts opened today, in a list sheet over `anchor`'s window; completes when it closes.
QCoro::Task<> showTodaysInvoicesSheet(QWidget* anchor, AppContext& context);

// "فواتير اليوم": the select-all chip, one card per contract opened today (placeholders while they
// load, a message when there are none or the load failed) and the print button of the ticked ones.
class TodaysInvoicesSheet : public receipts::DailyListSheet
{
    Q_OBJECT
public:
    explicit TodaysInvoicesSheet(AppContext& context, QWidget* parent = nullptr);

    TodaysInvoicesState& state() const { return *m_state; }
    // The cards in view, from the top.
    QList<TodaysInvoicesCard*> cards() const;

protected:
    void load() override;
    receipts::DailyListCard* buildCard(const RowMap& row, const QDate& today, bool selected) override;
    QString cardShape(const RowMap& row, const QDate& today) const override;

private:
    TodaysInvoicesState* m_state;
};

} // namespace velto::home
