#pragma once

#include "backend/RealtimeChannel.h"
#include "core/RowMap.h"
#include "installments/InstallmentFilters.h"
#include "installments/InstallmentsDisplay.h"
#include "installments/UserGroups.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

namespace velto {
struct AppContext;
} // namespace velto

namespace velto::installments {
class ReceiveInstallmentFlow;
}

namespace velto::delegates {

// The data of the delegate's window: every contract of the merchant the delegate collects for,
// loaded page by page and narrowed by the search, range and filter code current at the load; the
// search and filter choices; and whether the delegate is still an active delegate of that
// merchant. A change channel keeps the list current, a burst of changes gathered into one reload.
//
// A load replaces the rows as a whole; a failed one keeps the previous rows. When loads overlap,
// the one started last decides. Everything the state opened (channel, timers) goes with it.
class DelegateInstallmentsState : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstLoadDelayMs = 300; // from the opening to the first load
    static constexpr int ReloadDelayMs = 400;    // from the last change to the reload
    static constexpr int RangeDelayMs = 300;     // from a confirmed range to its load

    explicit DelegateInstallmentsState(AppContext& context, QObject* parent = nullptr);
    ~DelegateInstallmentsState() override;

    // --- the data fields
    const RowList& shownInstallments() const { return m_rows; }
    bool isLoading() const { return m_loading; }
    const installments::InstallmentSearch& search() const { return m_search; }
    QString searchColumnLabel() const;
    int selectedFilter() const { return m_filter; }
    bool dateRangeActive() const { return m_rangeActive; }
    const std::optional<QDateTime>& rangeFrom() const { return m_rangeFrom; }
    const std::optional<QDateTime>& rangeTo() const { return m_rangeTo; }
    const std::optional<QList<installments::GroupChoice>>& groupChoices() const { return m_groupChoices; }
    RealtimeChannel* installmentsChannel() const { return m_channel; }
    bool reloadPending() const { return m_reloadTimer.isActive(); }
    // Set once the delegate was found switched off: at the opening, by the store at a save, or when
    // the store ended the delegate's session (any request of the window then finds it ended).
    bool delegateDisabled() const { return m_disabled; }
    installments::ReceiveInstallmentFlow& receiveFlow() const { return *m_receiveFlow; }

    // --- opening: the active check, the channel, and the first load after FirstLoadDelayMs.
    void start();

    // --- loaders
    QCoro::Task<> loadDelegateInstallments();
    void subscribeDelegateInstallmentChanges();
    // A change arrived: one load ReloadDelayMs after the last of a burst.
    void scheduleReload();
    // Reads whether the stored delegate is an active delegate of the stored merchant; a row
    // missing or not active marks the delegate disabled. A failed read only writes to the log.
    QCoro::Task<> checkDelegateActive();
    QCoro::Task<> loadGroupChoices();

    // --- the delegate's choices
    void setSearchText(const QString& text);
    void setSearchColumn(const QString& column);
    void chooseGroup(const QString& groupId);
    void chooseFilter(int code);
    // After RangeDelayMs the range is set, takes part and loads.
    void confirmRange(const QDateTime& from, const QDateTime& to);
    // What the range sheet starts from: the confirmed ends, else now and now + 30 days.
    QDateTime rangeDraftFrom() const;
    QDateTime rangeDraftTo() const;

    // --- what is shown
    // The clock's day: due chips and the range sheet's bounds.
    QDate today() const;
    installments::FilterSheetCounts filterSheetCounts() const;
    QList<int> filterCodes() const;
    // Positions in shownInstallments() of the rows shown, in their order.
    QList<qsizetype> visibleIndexes() const;
    RowList visibleRows() const;

    // --- leaving
    // The delegate's logout begins: the end of its session that follows is no switch-off.
    void leave() { m_leaving = true; }

signals:
    void changed();
    // The delegate turned out to be switched off: the window shows its notice.
    void disabled();

private:
    void markDisabled();

    AppContext& m_context;
    RowList m_rows;
    QList<installments::InstallmentFacts> m_facts; // of m_rows
    bool m_loading = true;
    installments::InstallmentSearch m_search;
    int m_filter = installments::filtercode::All;
    bool m_rangeActive = false;
    std::optional<QDateTime> m_rangeFrom;
    std::optional<QDateTime> m_rangeTo;
    std::optional<QList<installments::GroupChoice>> m_groupChoices;
    bool m_disabled = false;
    bool m_leaving = false;
    quint64 m_loadGeneration = 0;
    QPointer<RealtimeChannel> m_channel;
    QTimer m_reloadTimer;
    QTimer m_firstLoadTimer;
    QTimer m_rangeTimer;
    QDateTime m_pendingFrom;
    QDateTime m_pendingTo;
    installments::ReceiveInstallmentFlow* m_receiveFlow;
};

} // namespace velto::delegates
