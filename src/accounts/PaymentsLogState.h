#pragma once

#include "accounts/PaymentFilters.h"
#include "core/DayRange.h"
#include "core/RowMap.h"
#include "installments/UserGroups.h"
#include "receipts/PaymentSplit.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QElapsedTimer>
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

// A column of values by row that grows a block at a time: the values in it never move, so a log
// of a million rows grows without copying megabytes and touching as many fresh pages in one go, as
// a vector's doubling would while the window waits.
template <typename T> class BlockColumn
{
public:
    void push_back(T value)
    {
        if (m_size % Block == 0) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(Block);
        }
        m_blocks.back().push_back(value);
        ++m_size;
    }
    const T& operator[](size_t at) const { return m_blocks[at / Block][at % Block]; }
    size_t size() const { return m_size; }

private:
    static constexpr size_t Block = 16384;
    std::vector<std::vector<T>> m_blocks;
    size_t m_size = 0;
};

// The data of the payments log: the merchant's payments loaded page by page (today's, or every
// day's within the confirmed range) and narrowed by the search current at the load; the search,
// group, period and range choices; which cards are open; the summary flag.
//
// A load replaces the rows as a whole once its first page is in; the pages after it join the rows
// as they arrive, so the list shows the first cards of a long log at once and what it shows,
// counts and sums grows to the whole of it. A failed load puts back the rows of the last load that
// ended well. Of overlapping loads the last started decides: an older one stops at its next page.
// What is shown follows the rows and the choices, in the order of the payment day, from facts read
// once per row as it arrives: a change of a choice derives it again over every row, a page that
// joins adds only its own rows to their days, so the list stays quick over a very long log.
class PaymentsLogState : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstLoadDelayMs = 300; // from the start to the first load
    static constexpr int RangeDelayMs = 300;     // from a confirmed range to its load
    // While pages arrive the list is redrawn at most this often, and never more often than four
    // times the last redraw took: a page of a thousand rows every few milliseconds would otherwise
    // redraw a growing list for each of them, and a long list's redraw would take most of the load.
    static constexpr int PageRedrawMs = 150;

    // The columns every load asks for: the payment and what its card shows of its customer,
    // contract and group.
    static QString loadColumns();

    explicit PaymentsLogState(AppContext& context, QObject* parent = nullptr);

    // --- the data fields
    const RowList& paymentRows() const { return m_loaded.rows; }
    bool isLoading() const { return m_loading; }
    // The last load failed and left no rows to show: the list says so rather than "no results".
    bool loadFailed() const { return m_loadFailed; }
    // A load runs and its first pages stand in paymentRows() already: the list shows them and says
    // that more are coming.
    bool pagesArriving() const { return m_loading && m_partial && m_arrivingSerial == m_loadSerial; }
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
    // The rows shown, in the order shown: their number and the position in paymentRows() of each.
    int shownCount() const;
    qsizetype shownRowAt(int shown) const;
    // Positions in paymentRows(), in the order shown (built from the two above for a caller that
    // wants them all).
    const QList<qsizetype>& visibleIndexes() const;
    // Positions in visibleIndexes() of the open cards.
    QList<int> openShownRows() const;
    PaymentsSummary summary() const;
    PeriodCounts periodSheetCounts() const;

signals:
    void changed();

private:
    // What is read once of each row as it arrives.
    struct Facts
    {
        double amount = 0;
        double profit = 0;
        double capital = 0;
        bool hasDay = false; // false only in the far day, for a row without a readable day
    };
    // The rows of one day, in the order they arrived, with their facts.
    struct Day
    {
        int day = 0; // Julian day, the far day for the rows without one
        std::vector<qsizetype> rows;
        std::vector<Facts> facts;
    };
    // The rows of one load in the order they arrived, gathered by day as they arrive (a few hundred
    // days hold a million rows, so the list's order is their days' rows one after another), and
    // their customer and contract as small numbers with the first row of each: names and items are
    // read once per customer or contract, not once per payment.
    struct Loaded
    {
        RowList rows;
        std::vector<Day> days;
        std::vector<int> dayOrder; // places in `days`, oldest day first
        QHash<int, int> dayIndex;  // Julian day → its place in `days`
        BlockColumn<int> dayOf;    // by row: the place of its day in `days`
        BlockColumn<int> customerOf;
        BlockColumn<int> contractOf;
        QHash<QString, int> customerIds;
        QHash<QString, int> contractIds;
        QList<qsizetype> firstOfCustomer;
        QList<qsizetype> firstOfContract;
        std::vector<receipts::PaymentMoney> contractMoney; // by contract, its amount 0

        void append(RowList page);
    };
    // The distinct values of one searched column, lower-cased, one after another with a NUL after
    // each, so one pass finds every value holding a text; starts[v] is where value v begins.
    // rowIds[r] is the value of row r (-1: none), ownerIds the value of each customer or contract
    // for the columns that are theirs. Both grow with the rows.
    struct KeyValues
    {
        QString distinct;
        QList<qsizetype> starts;
        QHash<QString, int> ids;
        std::vector<int> ownerIds;
        BlockColumn<int> rowIds;
    };
    // What the list shows of the rows taken into it, day by day, with its sums, for the choice it
    // was built for. Rows that join under the same choice are judged alone and added to their day,
    // so a page costs its own rows and the few hundred days, not the whole list.
    struct Shown
    {
        bool built = false;
        PaymentSearch search;
        int period = -1;
        QDate today;
        qsizetype rowsTaken = 0;
        // By place in Loaded::days: the shown rows of the day as places in its rows, and how many
        // of its rows were judged.
        std::vector<std::vector<int>> ofDay;
        std::vector<size_t> judged;
        // The days in order as last built, where each stands in it, and the rows shown up to the
        // end of each.
        std::vector<int> order;
        std::vector<int> rankOf;
        std::vector<qsizetype> endOf;
        PaymentsSummary sums;
        quint64 version = 0;
    };

    QCoro::Task<> load(bool todayOnly);
    void redrawArrivedRows();
    bool takePage(quint64 serial, RowList page);
    void forgetDerived();
    void touch();
    QDate today() const;
    void ensureShown() const;
    void judgeNewRows() const;
    void refreshKeyValues() const;
    // Which distinct values of the searched column contain the search text: one flag per value,
    // the values that joined since the last call added.
    void refreshHits() const;

    AppContext& m_context;
    Loaded m_loaded;
    // The rows of the last load that ended well while a newer one is arriving (m_partial).
    Loaded m_previous;
    bool m_partial = false;
    quint64 m_loadSerial = 0;
    quint64 m_arrivingSerial = 0;
    // The rows of m_loaded that the list shows so far: the rows arrived since the last redraw join
    // it at the next, so the rows a view binds as it scrolls are those it was told of.
    qsizetype m_taken = 0;
    QElapsedTimer m_sinceRedraw;
    qint64 m_redrawNs = 0; // what the last redraw while pages arrived took
    // A redraw after the first page waits for the next turn of the event loop, so that it never
    // runs on top of the pages read since the last turn.
    QTimer m_pageRedraw;
    bool m_loading = true;
    bool m_loadFailed = false;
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

    mutable Shown m_shown;
    // visibleIndexes() as last built, for the version of m_shown it was built from.
    mutable QList<qsizetype> m_shownList;
    mutable quint64 m_shownListVersion = 0;
    // Every column searched since the rows were loaded keeps its values, so going back to one
    // costs nothing.
    mutable QHash<QString, KeyValues> m_keyValues;
    // The flags of refreshHits(), for this column and lower-cased text.
    mutable QString m_hitsKey;
    mutable QString m_hitsNeedle;
    mutable std::vector<char> m_hits;
    // The open rows among those up to m_openScanned, in load order.
    mutable std::vector<qsizetype> m_openRows;
    mutable qsizetype m_openScanned = 0;
};

} // namespace velto::accounts
