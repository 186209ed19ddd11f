#pragma once

#include "core/RowMap.h"
#include "receipts/documents/PdfReportFrame.h"
#include "receipts/lists/DailyListState.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>

#include <optional>

namespace velto::debtbooks {

// A payment row of the day's list: its customer (`customer`), page (`page`) and book (`page.book`).
QString dailyPaymentCustomer(const RowMap& payment, const QString& none);
QString dailyPaymentBookLine(const RowMap& payment, const QString& noBook, const QString& noPage,
                             bool withNumber);
// `payment_date` as "yyyy-MM-dd"; a text that does not read as it stands.
QString dailyPaymentDay(const RowMap& payment);

// The report of the ticked payments in the list's order: stamped "yyyy-MM-dd - hh:mm AM", the day of
// the first, their count and total, then date, amount, customer and number, and the total under
// the amounts.
receipts::ReportDocument dailyDebtPaymentsReport(const RowList& selected);

// The cash payments received on one day (today when the sheet opens) on the pages of every book of
// the merchant, their total, the ticks and the report's side. Every load starts with nothing
// ticked; one that fails keeps the rows and the total of the last one and says why (loadFailed).
class DailyDebtPaymentsState : public receipts::DailyListState
{
    Q_OBJECT
public:
    DailyDebtPaymentsState(AppContext& context, QString userId, QObject* parent = nullptr);

    // The sum of every listed payment of the day.
    double total() const;
    // The moment the sheet opened, later the local midnight of the day picked.
    const QDateTime& day() const { return m_day; }
    QString dayText() const;
    // The day chooser's range: 2020-01-01 to a year from now.
    QDate firstDay() const { return QDate(2020, 1, 1); }
    QDate lastDay() const;

    // The day's payments, page by page; when several run, the last one started sets the rows.
    QCoro::Task<> loadDebtPaymentsOfDay();
    // The day chooser's answer: dismissed or the moment already shown, nothing; otherwise that day
    // and its payments.
    QCoro::Task<> pickPaymentsDay(std::optional<QDate> picked);

signals:
    // A load failed: the Arabic text for the merchant, with the store's reason.
    void loadFailed(const QString& text);

private:
    QString m_userId;
    QDateTime m_day;
    quint64 m_generation = 0;
};

} // namespace velto::debtbooks
