#pragma once

#include "receipts/lists/ListSheetScaffold.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QPushButton;

namespace velto {
struct AppContext;
}

namespace velto::home {

class DailyPaymentCard;
class DailyPaymentsState;

// The payments of a chosen day (today first), in a list sheet over `anchor`'s window; completes when it
// closes.
QCoro::Task<> showDailyPaymentsSheet(QWidget* anchor, AppContext& context);

// "تسديدات العملاء اليومية": the select-all chip and the day chip, one card per payment of the day
// (placeholders while they load, a message when there are none or the load failed), the day's
// summary with its total, and the print button of the ticked payments.
class DailyPaymentsSheet : public receipts::DailyListSheet
{
    Q_OBJECT
public:
    explicit DailyPaymentsSheet(AppContext& context, QWidget* parent = nullptr);

    DailyPaymentsState& state() const { return *m_state; }
    QPushButton* dayChip() const { return m_dayChip; }
    // The cards in view, from the top.
    QList<DailyPaymentCard*> cards() const;

    // The day chooser, then the chosen day's payments.
    QCoro::Task<> chooseDay();

protected:
    void render() override;
    void load() override;
    receipts::DailyListCard* buildCard(const RowMap& row, const QDate& today, bool selected) override;
    QString cardShape(const RowMap& row, const QDate& today) const override;
    std::optional<receipts::ListSummary> summary() const override;

private:
    DailyPaymentsState* m_state;
    QPushButton* m_dayChip;
};

} // namespace velto::home
