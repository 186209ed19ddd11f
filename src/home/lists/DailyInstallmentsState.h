#pragma once

#include "common/Paging.h"
#include "core/Result.h"
#include "core/RowMap.h"
#include "installments/UserGroups.h"
#include "receipts/documents/PdfReportFrame.h"
#include "receipts/documents/ReportSelection.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::installments {
class ReceiveInstallmentFlow;
}

namespace velto::home {

// The two daily lists of installment contracts that still owe money: those past their due date
// and those due today. They share everything but the rows they take and their texts.
enum class DailyListKind
{
    Late,
    DueToday,
};

// The installment type a list is narrowed to, in the order of its chips.
enum class InstallmentTypeFilter
{
    All,
    Daily,
    Weekly,
    Monthly,
};
inline constexpr InstallmentTypeFilter kInstallmentTypeFilters[] = {
    InstallmentTypeFilter::All, InstallmentTypeFilter::Daily, InstallmentTypeFilter::Weekly,
    InstallmentTypeFilter::Monthly};
// The stored `installment_type` ("all" for All) and the chip's label.
QString typeFilterValue(InstallmentTypeFilter filter);
QString typeFilterLabel(InstallmentTypeFilter filter);

// The value of the group choice "بدون مجموعة": the contracts without a group.
inline const QString kNoGroup = QStringLiteral("no_group");

// What narrows a list: the type and, when `useGroup` is on and a group is chosen, the group (a
// `groups` id or `kNoGroup`).
struct DailyListFilters
{
    InstallmentTypeFilter type = InstallmentTypeFilter::All;
    bool useGroup = false;
    std::optional<QString> group;
};

// The columns of a list row.
QString dailyListColumns();

// The merchant's contracts that still owe money and whose due date lies before `today` (late) or is
// `today` (due today), narrowed by `filters`, latest due date first; every page of them. Nothing
// without a signed-in merchant.
QCoro::Task<Result<RowList>> loadDailyInstallments(AppContext& context, DailyListKind kind,
                                                   DailyListFilters filters, QDate today);
// The same rows handed over page by page as they arrive (see loadPages), so a long list shows its
// first cards while the rest is read.
QCoro::Task<Status> loadDailyInstallmentPages(AppContext& context, DailyListKind kind,
                                              DailyListFilters filters, QDate today, PageSink takePage);
QCoro::Task<Result<RowList>> loadLateInstallments(AppContext& context, DailyListFilters filters, QDate today);
QCoro::Task<Result<RowList>> loadDueTodayInstallments(AppContext& context, DailyListFilters filters,
                                                      QDate today);

// The moment a contract's overdue months count from: the first present of `last_payment_date`,
// `last_paid_at`, `last_payment`, `last_installment_date` and `due_date`; none when that value is
// empty or unreadable.
std::optional<QDateTime> overdueBaseDate(const RowMap& row);

// A row amount on a card: a number as it is, a text without "," and blanks parsed, else 0.
double cardAmount(const QVariant& value);
// A row amount as the list money text reads it: the text parsed as it stands, else 0.
double listMoneyValue(const QVariant& value);

// What a card shows besides the row's own texts.
struct DailyCardFigures
{
    QString badge;     // "شهري - متأخر 12 يوم", "مستحق اليوم" …
    bool late = false; // the badge in the error colour
    // The monthly payment, read once for every figure of the card that shows it: the late card
    // reads it as a number (a text without "," and blanks), the due-today card as the list money
    // text.
    double monthly = 0;
    QString monthlyText; // "50,000"
    int overdueMonths = 0;
    double dueAmount = 0;
    bool overdueShown = false; // the late list's overdue block
    QString overdueMonthsText; // "3 شهر"
    QString overdueDueText;    // "(3 × 50,000) = 150,000 د.ع"
};
DailyCardFigures dailyCardFigures(const RowMap& row, DailyListKind kind, const QDateTime& now);
// The late card's overdue block is shown (dailyCardFigures' overdueShown), without the card's texts.
bool lateOverdueShown(const RowMap& row, const QDateTime& now);

// The list's report of `rows` (the selected rows in list order).
receipts::ReportDocument dailyListReport(DailyListKind kind, const RowList& rows);
QString dailyListReportFileName(DailyListKind kind);

// The push text of a reminder for one row.
QString reminderTitle(DailyListKind kind);
QString reminderMessage(DailyListKind kind, const RowMap& row);
// The snack after a reminder run that reached `reminded` customers.
QString remindersSentText(int reminded);

// The state of a late or due-today list sheet: its rows, filters, selection, print and reminder
// runs, and the receive flow its cards start.
class DailyInstallmentsState : public QObject, public receipts::ReportList
{
    Q_OBJECT
public:
    DailyInstallmentsState(AppContext& context, DailyListKind kind, QObject* parent = nullptr);
    ~DailyInstallmentsState() override;

    DailyListKind kind() const { return m_kind; }
    AppContext& context() const { return m_context; }

    const RowList& rows() const { return m_rows; }
    // A load is running (its rows may be arriving: see pagesArriving).
    bool isLoading() const { return m_loading; }
    // The running load's first pages are in the rows and more may follow.
    bool pagesArriving() const { return m_loading && m_loadNumber > 0 && m_arrivingLoad == m_loadNumber; }
    // Goes up with every load: the rows of another load replace those shown, those of the same
    // load are appended.
    quint64 loadNumber() const { return m_loadNumber; }
    // The Arabic text of the last load's failure; empty when it succeeded.
    const QString& loadError() const { return m_loadError; }
    const QList<installments::GroupChoice>& groups() const { return m_groups; }
    const DailyListFilters& filters() const { return m_filters; }

    // Starts the groups and the rows at once.
    void open();
    // Reloads the rows with the current filters. The answer of the latest load is the one kept.
    QCoro::Task<> load();
    QCoro::Task<> loadGroups();

    // Filters: a change reloads; choosing the type already chosen does nothing; switching the group
    // filter forgets the chosen group.
    void setTypeFilter(InstallmentTypeFilter type);
    void setUseGroupFilter(bool on);
    void setSelectedGroup(const QString& group);

    // Selection by installment id; it survives reloads.
    bool isSelected(const QString& id) const { return m_selected.contains(id); }
    void toggle(const QString& id);
    void setSelected(const QString& id, bool selected);
    // Ticked when as many ids are selected as rows are listed (and some are).
    bool allSelected() const;
    // Empties the selection when all are selected, else selects every listed row.
    void toggleAll();

    // receipts::ReportList
    RowList listedRows() const override { return m_rows; }
    QStringList selectedIds() const override { return m_selected; }
    void setPrintRunning(bool running) override;
    bool isPrintRunning() const { return m_printRunning; }

    // Pushes a reminder to the approved portal account of every selected, listed row, one after
    // the other. A row without such a link, or whose lookup or push fails, is skipped (a failure is
    // logged). Gives the number of customers reached; none when a run is already going.
    QCoro::Task<std::optional<int>> sendInstallmentReminders();
    bool isSendingReminders() const { return m_sending; }
    qreal reminderProgress() const { return m_progress; }
    // The pause after each push, in milliseconds.
    void setReminderPause(int ms) { m_pauseMs = ms; }

    installments::ReceiveInstallmentFlow& receiveFlow() { return *m_flow; }

signals:
    void changed();

private:
    bool takePage(quint64 load, RowList page);

    AppContext& m_context;
    const DailyListKind m_kind;
    RowList m_rows;
    QStringList m_selected;
    bool m_loading = true;
    QString m_loadError;
    quint64 m_loadNumber = 0;
    quint64 m_arrivingLoad = 0;
    QElapsedTimer m_sincePageShown;
    bool m_printRunning = false;
    bool m_sending = false;
    qreal m_progress = 0;
    int m_pauseMs = 400;
    DailyListFilters m_filters;
    QList<installments::GroupChoice> m_groups;
    std::unique_ptr<installments::ReceiveInstallmentFlow> m_flow;
};

} // namespace velto::home
