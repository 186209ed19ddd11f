#pragma once

#include "backend/RealtimeChannel.h"
#include "core/DayRange.h"
#include "core/RowMap.h"
#include "installments/InstallmentFilters.h"
#include "installments/InstallmentsDisplay.h"
#include "installments/InstallmentsViewKind.h"
#include "installments/UserGroups.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace velto {
struct AppContext;
} // namespace velto

namespace velto::installments {

class NewInvoiceFormState;
class ReceiveInstallmentFlow;

// The data of the installments window, for either of its views: the merchant's contracts loaded
// page by page and narrowed by the search, period and filter code current at the load; the search
// and filter choices; the group names and per-customer contract counts the new-contract form
// reads; the summary flag. The detailed view stays current through two change channels whose
// bursts are gathered into one reload; the simple view loads only when it opens and on a filter
// or group choice.
//
// A load replaces the rows as a whole; a failed one keeps the previous rows. Loads may overlap:
// the last to end decides. Until a load has ended well the window has nothing to show, so the
// first page of the newest load is shown while the rest is read (`pagesArriving`); the sums, the
// counts and the order over every contract are there once the last page is in, and a load that
// fails then takes back what it showed. Everything the state opened (channels, timers) goes with it.
class InstallmentsWindowState : public QObject
{
    Q_OBJECT
public:
    // The waits of the window, in milliseconds.
    static constexpr int FirstLoadDelayMs = 300; // from the start to the first load
    static constexpr int ReloadDelayMs = 400;    // from the last change to the reload
    static constexpr int PeriodDelayMs = 300;    // from a confirmed period to its load

    InstallmentsWindowState(AppContext& context, InstallmentsViewKind kind, QObject* parent = nullptr);
    ~InstallmentsWindowState() override;

    InstallmentsViewKind kind() const { return m_kind; }

    // --- the data fields
    const RowList& installmentRows() const { return m_rows; }
    bool isLoading() const { return m_loading; }
    // The rows are the first page of a load still reading the rest: shown, but not yet all.
    bool pagesArriving() const { return m_loading && m_arrivingSerial != 0; }
    const QString& searchKey() const { return m_search.key; }
    QString searchKeyLabel() const;
    const QString& searchText() const { return m_search.text; }
    const std::optional<QString>& selectedGroupId() const { return m_search.groupId; }
    const InstallmentSearch& search() const { return m_search; }
    int selectedFilter() const { return m_filter; }
    bool dateRangeActive() const { return m_rangeActive; }
    const std::optional<QDate>& rangeFrom() const { return m_range.from(); }
    const std::optional<QDate>& rangeTo() const { return m_range.to(); }
    bool showSummary() const { return m_showSummary; }
    const QStringList& groupNames() const { return m_groupNames; }
    // The group choice's entries, once `loadGroupChoices` has brought them.
    const std::optional<QList<GroupChoice>>& groupChoices() const { return m_groupChoices; }
    const QHash<QString, int>& installmentCountByCustomer() const { return m_counts; }
    // The contracts of one customer id; 0 for one without.
    int installmentCount(const QString& customerId) const { return m_counts.value(customerId); }
    RealtimeChannel* installmentsChannel() const { return m_installmentsChannel; }
    RealtimeChannel* paymentsChannel() const { return m_paymentsChannel; }
    bool reloadPending() const { return m_reloadTimer.isActive(); }
    // The receive flow of the contract cards (its reload is loadInstallmentsPage, awaited).
    ReceiveInstallmentFlow& receiveFlow() const { return *m_receiveFlow; }
    // The new-contract form, kept while the window lives.
    NewInvoiceFormState& invoiceForm() const { return *m_invoiceForm; }

    // --- opening: reads the summary flag, starts the group names and the counts, opens the
    // channels (detailed view) and runs the first load after FirstLoadDelayMs.
    void start();

    // --- loaders
    // Every contract of the signed-in merchant, newest first, in pages of 1000; each page narrowed
    // by the search and (detailed view, codes 0 and 1) the confirmed period, the whole by the code.
    // The event loop turns between pages (see loadPages).
    QCoro::Task<> loadInstallmentsPage();
    // The two channels of the detailed view; without a signed-in merchant none.
    void subscribeInstallmentChanges();
    // A change arrived: one load ReloadDelayMs after the last of a burst.
    void scheduleReload();
    // The merchant's group names in the order received.
    QCoro::Task<> loadGroupNames();
    // The group choice's entries (ids and names, newest first), asked for each time the group
    // column is chosen; a failure keeps what was there.
    QCoro::Task<> loadGroupChoices();
    // The merchant's contracts per customer id, every page of them.
    QCoro::Task<> loadInstallmentCountsByCustomer();
    // The stored summary flag (shown when none is stored).
    void loadShowSummary();
    // Flips the flag and stores it.
    void toggleSummary();

    // --- the merchant's choices
    // Typing and choosing a column only narrow what is shown; no load.
    void setSearchText(const QString& text);
    void setSearchKey(const QString& key);
    // A group (an id, or kNoGroup): empties the search text and loads.
    void chooseGroup(const QString& groupId);
    // A code of the filter sheet: the period takes part only under codes 0 and 1; loads, also
    // when the code is the current one.
    void chooseFilter(int code);
    // A confirmed period: after PeriodDelayMs it is set, takes part and loads.
    void confirmPeriod(const QDate& from, const QDate& to);
    // The days the period sheet starts from: the confirmed ones, else today and today + 30.
    DayRange periodDraft() const;

    // --- what is shown
    // The filter sheet's codes in their order (the simple view has 0, 1 and 3).
    QList<int> filterCodes() const;
    // Counts over the loaded rows.
    FilterSheetCounts filterSheetCounts() const;
    // The visible rows in their shown order, and their sums.
    RowList visibleRows() const;
    InstallmentsSummary summary(const RowList& visible) const { return summarizeInstallments(visible); }
    // The same as positions in installmentRows(), for a list that builds only what is in view,
    // with the sums read from what the load already read of each row.
    QList<qsizetype> visibleIndexes() const;
    InstallmentsSummary summaryOf(const QList<qsizetype>& shown) const
    {
        return summarizeInstallments(m_facts, shown);
    }

signals:
    void changed();

private:
    QDate today() const;
    // Shows the first page of load `serial`, as the code keeps it.
    void takeFirstPage(quint64 serial, const RowList& page, int code);

    AppContext& m_context;
    const InstallmentsViewKind m_kind;
    RowList m_rows;
    QList<InstallmentFacts> m_facts; // of m_rows
    bool m_loading = true;
    quint64 m_loadSerial = 0;     // of the newest load started
    quint64 m_arrivingSerial = 0; // of the load whose first page m_rows are, else 0
    bool m_loadedOnce = false;    // a load has ended well
    InstallmentSearch m_search;
    int m_filter = filtercode::All;
    bool m_rangeActive = false;
    ConfirmedPeriod m_range;
    bool m_showSummary = true;
    QStringList m_groupNames;
    std::optional<QList<GroupChoice>> m_groupChoices;
    QHash<QString, int> m_counts;
    QPointer<RealtimeChannel> m_installmentsChannel;
    QPointer<RealtimeChannel> m_paymentsChannel;
    QTimer m_reloadTimer;
    QTimer m_firstLoadTimer;
    QTimer m_periodTimer;
    DayRange m_pending; // confirmed, taking part after PeriodDelayMs
    ReceiveInstallmentFlow* m_receiveFlow;
    NewInvoiceFormState* m_invoiceForm;
};

} // namespace velto::installments
