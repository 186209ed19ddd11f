#pragma once

#include "core/RowMap.h"
#include "receipts/documents/DocumentPainter.h"
#include "receipts/documents/PdfReportFrame.h"
#include "receipts/lists/DailyListState.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>

#include <optional>

namespace velto::home {

// The payments recorded on one day (today when the list opens), their total, the ticks and the
// report of the ticked ones. Every payment of the merchant counts, whoever took it.
class DailyPaymentsState : public receipts::DailyListState
{
    Q_OBJECT
public:
    explicit DailyPaymentsState(AppContext& context, QObject* parent = nullptr);

    // The sum of every listed payment.
    double total() const;
    // The moment the list was opened, later the local midnight of the day picked.
    const QDateTime& day() const { return m_day; }
    QString dayText() const;
    // The range of the day chooser: 2020-01-01 to a year from now.
    QDate firstDay() const { return QDate(2020, 1, 1); }
    QDate lastDay() const;

    // Every payment of the signed-in merchant from the day's local midnight to the next, page after
    // page. Without a stored merchant nothing happens (the list stays loading). When several run,
    // the last one started sets the rows.
    QCoro::Task<> loadDailyPayments();
    // The day chooser's answer: dismissed or the day already shown, nothing; otherwise that day,
    // loading, and its payments. The ticks stay.
    QCoro::Task<> chooseDailyPaymentsDay(std::optional<QDate> picked);

private:
    void rowsLoaded() override;

    QDateTime m_day;
    quint64 m_generation = 0;
};

// A payment row's amount as a decimal; missing or unreadable is 0.
double paymentAmount(const RowMap& row);
// The item of a payment's installment, "غير محدد" without one.
QString paymentItem(const RowMap& row);

// The report of the ticked payments: the day of the first, then remaining, paid, item and
// customer (right), and the total paid under "المسددة".
receipts::ReportDocument dailyPaymentsReport(const RowList& selected);

// That report as an A4 PDF in `font`, stamped `at`.
QByteArray buildDailyPaymentsReport(const receipts::DocumentFont& font, const RowList& selected,
                                    const QDateTime& at);

} // namespace velto::home
