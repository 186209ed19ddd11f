#pragma once

#include "delegates/PaymentProfit.h"

#include <QWidget>

class QLabel;

namespace velto::delegates {

// Under the report's list: "💵 المستلم", "📈 الربح" and "💼 رأس المال" side by side, and the number of
// payments shown.
class DelegatePaymentsSummaryCard : public QWidget
{
    Q_OBJECT
public:
    explicit DelegatePaymentsSummaryCard(QWidget* parent = nullptr);

    void setSummary(const ProfitSplit& sums, int count);
    // The three amounts and the count line, as they read.
    QStringList texts() const;

private:
    QList<QLabel*> m_values;
    QLabel* m_count;
};

} // namespace velto::delegates
