#pragma once

#include "receipts/lists/ListSheetScaffold.h"

#include <QCoro/QCoroTask>

class QPushButton;

namespace velto {
struct AppContext;
}

namespace velto::debtbooks {

class DailyDebtPaymentCard;
class DailyDebtPaymentsState;

// The debt payments of a chosen day (today first) in a list sheet over `anchor`'s window;
// completes when it closes.
QCoro::Task<> showDailyDebtPaymentsSheet(QWidget* anchor, AppContext& context, QString userId);

// "تسديدات الديون اليومية": the select-all chip and the day chip, one card per payment of the day,
// the day's summary with its total, and the print button of the ticked payments' A4 report.
class DailyDebtPaymentsSheet : public receipts::DailyListSheet
{
    Q_OBJECT
public:
    DailyDebtPaymentsSheet(AppContext& context, QString userId, QWidget* parent = nullptr);

    DailyDebtPaymentsState& state() const { return *m_state; }
    QPushButton* dayChip() const { return m_dayChip; }
    // The cards in view, from the top.
    QList<DailyDebtPaymentCard*> cards() const;

    // The day chooser, then the chosen day's payments.
    QCoro::Task<> chooseDay();

protected:
    void render() override;
    void load() override;
    receipts::DailyListCard* buildCard(const RowMap& row, const QDate& today, bool selected) override;
    std::optional<receipts::ListSummary> summary() const override;

private:
    DailyDebtPaymentsState* m_state;
    QPushButton* m_dayChip;
};

} // namespace velto::debtbooks
