#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::debtbooks {

// What a payment row of the report reads: its page (`debt_pages`, a map or the first map of a
// list, else empty) and the page's customer, the payment's day (none when it does not read).
RowMap reportPage(const RowMap& payment);
RowMap reportCustomer(const RowMap& payment);
std::optional<QDate> reportPaymentDate(const RowMap& payment);

// The searchable fields of a payment, with the label the search field names.
struct PaymentSearchKey
{
    QString key;
    QString label;
};
const QList<PaymentSearchKey>& paymentSearchKeys();
// Whether a payment passes the search: an empty (or blank) text passes; otherwise the key's value,
// lower-cased, contains the text lower-cased. A missing value fails.
bool paymentMatchesSearch(const RowMap& payment, const QString& key, const QString& text);

// The payments received on the pages of one book: loaded for today, a range of days or all days
// (page by page, payments of other books' pages dropped), then shown by the period, the range and
// the search, oldest first, with the total received and the count. The search narrows only what is
// shown, so clearing it brings every loaded payment back.
class DebtPaymentsReportState : public QObject
{
    Q_OBJECT
public:
    enum class Period
    {
        All = 0,
        Today = 1,
        Month = 2,
    };

    DebtPaymentsReportState(AppContext& context, QString bookId, QObject* parent = nullptr);

    const QString& bookId() const { return m_bookId; }
    bool isLoading() const { return m_loading; }
    const RowList& loadedRows() const { return m_rows; }
    Period period() const { return m_period; }
    const std::optional<QDate>& rangeStart() const { return m_rangeStart; }
    const std::optional<QDate>& rangeEnd() const { return m_rangeEnd; }
    bool hasRange() const { return m_rangeStart && m_rangeEnd; }
    const QString& searchKey() const { return m_searchKey; }
    QString searchLabel() const;
    const QString& searchText() const { return m_searchText; }
    bool isSummaryShown() const { return m_summaryShown; }
    bool isExpanded(const QString& id) const { return m_expanded.contains(id); }
    QDate today() const;

    // The loaded payments that pass the period, the range and the search, oldest first (a payment
    // without a date last); the total received and their count.
    RowList displayedRows() const;
    double displayedTotal() const;
    // Loaded payments of today and of the current month, whatever the search shows.
    int todayCount() const;
    int monthCount() const;

    // The stored summary switch, the period of today; the first load is the caller's to start.
    void start();
    void setSearchKey(const QString& key);
    void setSearchText(const QString& text);
    void toggleExpanded(const QString& id);
    void toggleReportSummary();
    // A choice of the filter sheet: all (no range, every day), today (no range, today's), or the
    // month (its first to its last day as the range, loaded as a range: the period ends as all).
    QCoro::Task<> choosePeriod(Period period);
    // The range sheet's confirmation: the range in force, its payments loaded.
    QCoro::Task<> confirmRange(QDate start, QDate end);

    QCoro::Task<> loadTodayDebtPayments();
    QCoro::Task<> loadRangeDebtPayments(QDate start, QDate end);
    QCoro::Task<> loadAllDebtPayments();

signals:
    void changed();

private:
    enum class Span
    {
        Today,
        Range,
        All,
    };
    QCoro::Task<> loadPayments(Span span, QDate start, QDate end);

    AppContext& m_context;
    QString m_bookId;
    RowList m_rows;
    bool m_loading = true;
    Period m_period = Period::All;
    std::optional<QDate> m_rangeStart;
    std::optional<QDate> m_rangeEnd;
    QString m_searchKey = QStringLiteral("cust_name");
    QString m_searchText;
    bool m_summaryShown = true;
    QSet<QString> m_expanded;
    quint64 m_generation = 0;
};

} // namespace velto::debtbooks
