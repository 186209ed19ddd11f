#pragma once

#include "core/RowMap.h"
#include "delegates/PaymentProfit.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::delegates {

// The choice of the payments taken without any delegate.
inline const QString kNoDelegate = QStringLiteral("no_delegate");

// The data of the merchant's report of the payments per delegate: the merchant's delegates to
// choose from, the payments of the chosen one (or of none) over today or a chosen range of days,
// the cards opened, and the sums the summary shows.
//
// Loads are not queued: when two overlap, each replaces the rows as it ends.
class DelegatePaymentsReportState : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstLoadDelayMs = 300; // from the opening to today's payments
    static constexpr int RangeDelayMs = 300;     // from a confirmed range to its load

    explicit DelegatePaymentsReportState(AppContext& context, QObject* parent = nullptr);

    const RowList& shownPayments() const { return m_rows; }
    bool isLoading() const { return m_loading; }
    const std::optional<QDate>& rangeFrom() const { return m_rangeFrom; }
    const std::optional<QDate>& rangeTo() const { return m_rangeTo; }
    const QString& selectedDelegate() const { return m_delegate; }
    const RowList& delegateChoices() const { return m_delegates; }
    bool isExpanded(const QString& paymentId) const { return m_expanded.contains(paymentId); }

    // The delegates now, today's payments after FirstLoadDelayMs.
    void start();

    QCoro::Task<> loadReportDelegates();
    QCoro::Task<> loadTodayDelegatePayments();
    QCoro::Task<> loadDelegatePaymentsInRange();

    // A delegate's id or kNoDelegate: keeps the range (today before the first load) and loads.
    void chooseDelegate(const QString& delegateId);
    // After RangeDelayMs the days are set and the payments load again. The ends are not compared.
    void confirmRange(const QDate& from, const QDate& to);
    // What the range sheet starts from: the range, else today and today + 30.
    QDate rangeDraftFrom() const;
    QDate rangeDraftTo() const;
    void toggleExpanded(const QString& paymentId);

    // The summary: every shown payment split and added up.
    ProfitSplit summary() const;

signals:
    void changed();

private:
    QCoro::Task<> loadPayments(std::optional<QString> day);
    void setTodayIfUnset();

    AppContext& m_context;
    RowList m_rows;
    bool m_loading = true;
    std::optional<QDate> m_rangeFrom;
    std::optional<QDate> m_rangeTo;
    QString m_delegate = kNoDelegate;
    RowList m_delegates;
    QSet<QString> m_expanded;
    QTimer m_firstLoadTimer;
    QTimer m_rangeTimer;
    QDate m_pendingFrom;
    QDate m_pendingTo;
};

} // namespace velto::delegates
