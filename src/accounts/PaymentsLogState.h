#pragma once

#include "accounts/PaymentFilters.h"
#include "core/DayRange.h"
#include "core/RowMap.h"
#include "installments/UserGroups.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

namespace velto {
struct AppContext;
} // namespace velto

namespace velto::accounts {

// The sums under the list: what the shown payments brought in, split into profit and capital.
struct PaymentsSummary
{
    double received = 0;
    double profit = 0;
    double capital = 0;
    int count = 0;
};

// The data of the payments log: the merchant's payments loaded page by page (today's, or every
// day's within the confirmed range) and narrowed by the search current at the load; the search,
// group, period and range choices; which cards are open; the summary flag.
//
// A load replaces the rows as a whole; a failed one keeps the previous rows. Loads may overlap:
// the last to end decides. What is shown is derived from the rows on every change, in the order
// of the payment day, from facts read once per load so that a change of the search stays quick
// over a very long list.
class PaymentsLogState : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstLoadDelayMs = 300; // from the start to the first load
    static constexpr int RangeDelayMs = 300;     // from a confirmed range to its load

    // The columns every load asks for: the payment and what its card shows of its customer,
    // contract and group.
    static QString loadColumns();

    explicit PaymentsLogState(AppContext& context, QObject* parent = nullptr);

    // --- the data fields
    const RowList& paymentRows() const { return m_rows; }
    bool isLoading() const { return m_loading; }
    const QString& searchKey() const { return m_search.key; }
    QString searchKeyLabel() const;
    const QString& searchText() const { return m_search.text; }
    const std::optional<QString>& selectedGroupId() const { return m_search.groupId; }
    const PaymentSearch& search() const { return m_search; }
    int paymentPeriod() const { return m_period; }
    const std::optional<QDate>& rangeFrom() const { return m_range.from(); }
    const std::optional<QDate>& rangeTo() const { return m_range.to(); }
    bool summaryShown() const { return m_summaryShown; }
    bool refundRunning() const { return m_refundRunning; }
    void setRefundRunning(bool running);
    bool isOpen(const QString& paymentId) const { return m_open.contains(paymentId); }
    const std::optional<QList<installments::GroupChoice>>& groupChoices() const { return m_groupChoices; }

    // --- opening: reads the summary flag, sets the period to today's and loads after
    // FirstLoadDelayMs.
    void start();

    // --- loaders
    QCoro::Task<> loadTodaysPayments();
    QCoro::Task<> loadPaymentsLog();
    // After a deletion: today's payments under period 1, all of them otherwise.
    QCoro::Task<> reloadForPeriod();
    QCoro::Task<> loadGroupChoices();

    // --- the merchant's choices
    void setSearchText(const QString& text);
    void setSearchKey(const QString& key);
    // A group (an id or "none"): empties the search text and loads every day's payments.
    void chooseGroup(const QString& groupId);
    // A period of the period sheet: today's payments are loaded anew for period 1, every day's
    // for the others.
    void choosePeriod(int paymentPeriod);
    // A confirmed range: after RangeDelayMs it is set and every day's payments load. The search
    // text is left as it is.
    void confirmRange(const QDate& from, const QDate& to);
    // The days the range sheet starts from: the confirmed ones, else today and today + 30.
    DayRange rangeDraft() const;
    void toggleSummary();
    void toggleOpen(const QString& paymentId);

    // --- what is shown
    // Positions in paymentRows(), in the order shown.
    const QList<qsizetype>& visibleIndexes() const;
    PaymentsSummary summary() const;
    PeriodCounts periodSheetCounts() const;

signals:
    void changed();

private:
    // What a load reads once of each row.
    struct Facts
    {
        int day = 0; // Julian day, the far day for a row without one
        bool hasDay = false;
        double amount = 0;
        double profit = 0;
        double capital = 0;
    };

    QCoro::Task<> load(bool todayOnly);
    void takeRows(RowList rows);
    void touch();
    QDate today() const;
    void refreshKeyValues() const;
    // Which distinct values contain `needle` (lower-cased); all of them for an empty one.
    std::vector<char> valuesContaining(const QString& needle) const;

    AppContext& m_context;
    RowList m_rows;
    QList<qsizetype> m_byDay; // every position, oldest day first
    QList<Facts> m_facts;     // in the order of m_byDay
    bool m_loading = true;
    PaymentSearch m_search;
    int m_period = period::All;
    ConfirmedPeriod m_range;
    DayRange m_pending; // confirmed, set after RangeDelayMs
    bool m_summaryShown = true;
    bool m_refundRunning = false;
    QSet<QString> m_open;
    std::optional<QList<installments::GroupChoice>> m_groupChoices;
    QTimer m_firstLoadTimer;
    QTimer m_rangeTimer;

    // The shown rows, kept until a choice or the rows change. Typing on at the end of the text
    // only narrows what was shown, so it searches those rows alone.
    mutable bool m_shownDirty = true;
    mutable QList<qsizetype> m_shown;
    mutable PaymentSearch m_shownSearch;
    mutable int m_shownPeriod = -1;
    mutable QDate m_shownToday;
    mutable QString m_valuesKey;
    // Each row's customer and contract (in day order) as small numbers, with the first row of each:
    // their names and items are read once per customer or contract, not once per payment.
    std::vector<int> m_customerOf;
    std::vector<int> m_contractOf;
    QList<qsizetype> m_firstOfCustomer;
    QList<qsizetype> m_firstOfContract;
    mutable QList<qsizetype> m_shownAt; // the same as positions in m_byDay (and m_facts)
    // The distinct searched values, lower-cased, one after another with a NUL after each, so one
    // pass finds every value holding a text; m_distinctStarts[v] is where value v begins, and
    // m_valueIds[k] the value of the k-th row in day order (-1: none).
    mutable QString m_distinct;
    mutable QList<qsizetype> m_distinctStarts;
    mutable std::vector<int> m_valueIds;
    // The same for the other columns searched since the rows were loaded.
    struct KeyValues
    {
        QString distinct;
        QList<qsizetype> starts;
        std::vector<int> ids;
    };
    mutable QHash<QString, KeyValues> m_otherKeyValues;
};

} // namespace velto::accounts
