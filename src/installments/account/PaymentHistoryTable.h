#pragma once

#include "core/RowMap.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velto::installments {

// The payments of one contract on its card: a small spinner while they are read, the error, "لا
// توجد دفعات بعد." without payments, or a bordered table (amount, date, notes) in the loaded order
// with the months still to pay below it.
class PaymentHistoryTable : public QWidget
{
    Q_OBJECT
public:
    explicit PaymentHistoryTable(QWidget* parent = nullptr);

    void showLoading();
    void showError(const QString& error);
    void showPayments(const RowList& payments, qint64 totalMonths);

    bool isLoading() const { return m_loading; }
    // The texts shown, for what a merchant reads: the message, or each cell of the table row by row.
    QString messageText() const;
    QList<QStringList> cellTexts() const;
    QString remainingMonthsText() const { return m_remainingText; }

private:
    void clear();

    QVBoxLayout* m_column;
    bool m_loading = false;
    QLabel* m_message = nullptr;
    QList<QStringList> m_cells;
    QString m_remainingText;
};

} // namespace velto::installments
