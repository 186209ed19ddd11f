/*
 * Builds the late and due-today installment lists: it queries the contracts, works out the card,
 * report and reminder texts, and holds the state the sheet shows. A load turns the kind, the
 * filters and today's date into a query, whose pages reach the state through a sink; the first
 * page replaces the old rows and later ones are appended. A load that starts takes a new number,
 * and pages or results with an older number are dropped, so a filter change may start a load while
 * another is running. After an await the state's coroutines check that the object still exists
 * before they touch its members. Reminders go out one row after another, from copies of the
 * selection and rows taken at the start.
 */
#include "home/lists/DailyInstallmentsState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Clock.h"
#include "core/Dates.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/ResumeGuard.h"
#include "installments/account/CustomerCardFigures.h"
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "receipts/ReceiptPrinterLookup.h"

#include <QCoro/QCoroTimer>
#include <QJsonObject>
#include <QPointer>

#include <chrono>
#include <cmath>

namespace velto::home {

namespace {

const QString kId = QStringLiteral("id");
const QString kCustomerId = QStringLiteral("customer_id");
const QString kDueDate = QStringLiteral("due_date");
const QString kMonthly = QStringLiteral("monthly_payment");
const QString kRemaining = QStringLiteral("remaining_amount");
const QString kType = QStringLiteral("installment_type");
const QString kItem = QStringLiteral("item_type");

// The prefix a contract's type gives its badge ("شهري - "); none for another type.
QString typePrefix(const QString& type)
{
    if (type == QLatin1String("daily"))
        return QStringLiteral("يومي - ");
    if (type == QLatin1String("weekly"))
        return QStringLiteral("أسبوعي - ");
    if (type == QLatin1String("monthly"))
        return QStringLiteral("شهري - ");
    return {};
}

// Accepts a date, a date-time or a text. Of a text only the first ten characters are parsed, so
// "2024-05-03T10:00:00" gives 3 May 2024. An empty or unreadable text gives no date.
std::optional<QDate> rowDate(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Counts characters before the dots are added: a 41-character item becomes its first 40 plus
// "...", 43 in all, while one of exactly 40 stays whole.
QString cutItem(const QString& item)
{
    constexpr int kLongest = 40;
    return item.size() > kLongest ? item.left(kLongest) + QStringLiteral("...") : item;
}

// The name sits in the embedded customers object that dailyListColumns asks for; without a name
// the report cell still gets a readable placeholder.
QString customerName(const RowMap& row)
{
    const QString name = row.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name"));
    return name.isEmpty() ? QStringLiteral("غير معروف") : name;
}

} // namespace

// These values are compared with the installment_type column, so they must match what the rows
// store. "all" is not such a value: dailyListQuery leaves the type filter out instead of sending
// it.
QString typeFilterValue(InstallmentTypeFilter filter)
{
    switch (filter) {
    case InstallmentTypeFilter::All:
        return QStringLiteral("all");
    case InstallmentTypeFilter::Daily:
        return QStringLiteral("daily");
    case InstallmentTypeFilter::Weekly:
        return QStringLiteral("weekly");
    case InstallmentTypeFilter::Monthly:
        return QStringLiteral("monthly");
    }
    return {};
}

QString typeFilterLabel(InstallmentTypeFilter filter)
{
    switch (filter) {
    case InstallmentTypeFilter::All:
        return QStringLiteral("الكل");
    case InstallmentTypeFilter::Daily:
        return QStringLiteral("يومي");
    case InstallmentTypeFilter::Weekly:
        return QStringLiteral("أسبوعي");
    case InstallmentTypeFilter::Monthly:
        return QStringLiteral("شهري");
    }
    return {};
}

// A column read by the card, report or reminder code has to be listed here, and the nested
// customers part is what customerName reads.
QString dailyListColumns()
{
    return QStringLiteral("id, customer_id, sponsor_name, group_id, item_type, notes, remaining_amount, "
                          "monthly_payment, total_with_interest, due_date, installment_type, "
                          "customers ( id, cust_name, cust_phone )");
}

namespace {

// How long the rows that arrived stay unshown while the pages after the first arrive: the cards
// follow the load a few times a second without each page paying for a refresh.
constexpr qint64 kPageRefreshMs = 100;

// Both lists share everything but the comparison on the due date. With today at 10 May, the late
// list takes days before 10 May and the due-today list takes 10 May itself; contracts with nothing
// remaining are left out of both.
QList<Filter> dailyListQuery(const QString& userId, DailyListKind kind, const DailyListFilters& filters,
                             QDate today)
{
    // Due dates are calendar days: "before today" keeps exactly the days the late tile counts, and
    // a contract due today is in the due-today list only.
    const QString day = isoDate(today);
    QList<Filter> query;
    query.append(Filter{QStringLiteral("user_id"), FilterOp::Eq, userId});
    query.append(Filter{kRemaining, FilterOp::Gt, 0});
    query.append(Filter{kDueDate, kind == DailyListKind::Late ? FilterOp::Lt : FilterOp::Eq, day});
    // With the switch on but no group picked yet, no group filter is added and contracts of every
    // group are listed. The no-group choice becomes an IS null test, because an equality test in
    // SQL does not match null.
    if (filters.useGroup && filters.group) {
        if (*filters.group == kNoGroup)
            query.append(Filter{QStringLiteral("group_id"), FilterOp::Is, QVariant()});
        else
            query.append(Filter{QStringLiteral("group_id"), FilterOp::Eq, *filters.group});
    }
    if (filters.type != InstallmentTypeFilter::All)
        query.append(Filter{kType, FilterOp::Eq, typeFilterValue(filters.type)});
    return query;
}

void logLoaded(DailyListKind kind, const DailyListFilters& filters, qsizetype rows)
{
    const QString type = typeFilterValue(filters.type);
    if (kind == DailyListKind::Late)
        diag::log(QStringLiteral("📊 Loaded ") + QString::number(rows) +
                  QStringLiteral(" late installments for filter: ") + type);
    else
        diag::log(QStringLiteral("📊 Today installments loaded = ") + QString::number(rows) +
                  QStringLiteral(" for type=") + type + QStringLiteral(", group=") +
                  filters.group.value_or(QStringLiteral("ALL")));
}

} // namespace

// Returns the whole list at once, latest due date first. Without a stored user the result is an
// empty list, not an error. The filters are taken by value because a coroutine can outlive its
// caller's arguments; the context is a reference and must live until the load ends.
QCoro::Task<Result<RowList>> loadDailyInstallments(AppContext& context, DailyListKind kind,
                                                   DailyListFilters filters, QDate today)
{
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId)
        co_return RowList{};
    BackendClient& backend = context.backend;
    const QString table = QStringLiteral("installments");
    Result<RowList> rows =
        co_await loadAllPages(backend, table, dailyListColumns(),
                              dailyListQuery(*userId, kind, filters, today), kDueDate, SortOrder::Desc);
    if (!rows.ok())
        co_return rows.error();
    logLoaded(kind, filters, rows->size());
    co_return rows;
}

// Hands the rows over page by page instead of collecting them. Without a stored user the sink
// still gets one empty page, so a receiver that replaces its rows on the first page ends up with
// none.
QCoro::Task<Status> loadDailyInstallmentPages(AppContext& context, DailyListKind kind,
                                              DailyListFilters filters, QDate today, PageSink takePage)
{
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId) {
        takePage(0, RowList{});
        co_return Status{};
    }
    BackendClient& backend = context.backend;
    const QString table = QStringLiteral("installments");
    qsizetype rows = 0;
    // Wraps the caller's sink to count rows for the log. The size is read before the page is moved
    // away, and the sink's answer is passed on because it decides whether reading goes on. The
    // captured references stay valid since both variables live in this coroutine until the await
    // below is over.
    const PageSink count = [&rows, &takePage](qint64 page, RowList pageRows) {
        rows += pageRows.size();
        return takePage(page, std::move(pageRows));
    };
    Status loaded =
        co_await loadPages(backend, table, dailyListColumns(), dailyListQuery(*userId, kind, filters, today),
                           kDueDate, SortOrder::Desc, count);
    if (loaded.ok())
        logLoaded(kind, filters, rows);
    co_return loaded;
}

QCoro::Task<Result<RowList>> loadLateInstallments(AppContext& context, DailyListFilters filters, QDate today)
{
    co_return co_await loadDailyInstallments(context, DailyListKind::Late, std::move(filters), today);
}

QCoro::Task<Result<RowList>> loadDueTodayInstallments(AppContext& context, DailyListFilters filters,
                                                      QDate today)
{
    co_return co_await loadDailyInstallments(context, DailyListKind::DueToday, std::move(filters), today);
}

// Finds the moment from which overdue months are counted. The first key holding a non-null value
// decides: if its text is empty or unreadable the answer is none, and later keys are not tried.
// Rows loaded with dailyListColumns bring due_date from this list, so a due date of 1 March counts
// from the start of that day in local time.
std::optional<QDateTime> overdueBaseDate(const RowMap& row)
{
    static const QStringList keys{QStringLiteral("last_payment_date"), QStringLiteral("last_paid_at"),
                                  QStringLiteral("last_payment"), QStringLiteral("last_installment_date"),
                                  kDueDate};
    for (const QString& key : keys) {
        const QVariant value = row.value(key);
        if (value.isNull() || !value.isValid())
            continue;
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime();
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().startOfDay();
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        // A long list's rows share a few days, in a run when sorted by them; reading a day as this
        // machine's time asks the system for its time zone each time, so the last text read is kept.
        thread_local QString lastText;
        // An unreadable text is remembered too, as an invalid date-time, so a repeat is refused
        // without parsing again. The empty starting text cannot match by accident, as empty texts
        // have already returned. Being thread_local, the pair needs no lock.
        thread_local QDateTime lastParsed;
        if (text != lastText) {
            QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
            if (!parsed.isValid()) {
                const QDate date = QDate::fromString(text, Qt::ISODate);
                if (date.isValid())
                    parsed = date.startOfDay();
            }
            lastText = text;
            lastParsed = parsed;
        }
        if (!lastParsed.isValid())
            return std::nullopt;
        return lastParsed;
    }
    return std::nullopt;
}

// Reads a late card's amount. Numbers pass through; a text loses its grouping commas first, so
// "1,250,000" gives 1250000. Unreadable, infinite or not-a-number text counts as 0.
double cardAmount(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
        value.typeId() == QMetaType::LongLong)
        return value.toDouble();
    bool ok = false;
    const double number = value.toString().remove(QLatin1Char(',')).trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0;
}

double listMoneyValue(const QVariant& value)
{
    bool ok = false;
    const double number = value.isNull() ? 0 : value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0;
}

namespace {

// The late card's numbers, without their texts.
struct LateFigures
{
    double monthly = 0;
    int overdueMonths = 0;
    bool overdueShown = false;
};

// Holds the one rule for showing the overdue part, so that lateOverdueShown and dailyCardFigures
// cannot disagree about the same row at the same moment.
LateFigures lateFigures(const RowMap& row, const QDateTime& now)
{
    LateFigures figures;
    figures.monthly = cardAmount(row.value(kMonthly));
    const double remaining = cardAmount(row.value(kRemaining));
    const std::optional<QDateTime> base = overdueBaseDate(row);
    // Without a base date the months are 0, which also hides the overdue part.
    figures.overdueMonths = base ? installments::overdueMonthsOf(*base, now, remaining) : 0;
    // The overdue part is left out when the remainder equals one monthly payment, compared in
    // whole units. With 2 overdue months and 50000 a month, a remainder of 150000 shows it, while
    // 50000 or 50000.4 hides it.
    figures.overdueShown = figures.overdueMonths > 0 && remaining > 0 &&
                           std::llround(remaining) != std::llround(figures.monthly);
    return figures;
}

} // namespace

// Gives the answer without formatting texts, for callers that need only this flag.
bool lateOverdueShown(const RowMap& row, const QDateTime& now)
{
    return lateFigures(row, now).overdueShown;
}

// Works out the badge for both kinds and the overdue figures for the late list only. The caller
// passes the current time, so cards built with the same value agree on what today is.
DailyCardFigures dailyCardFigures(const RowMap& row, DailyListKind kind, const QDateTime& now)
{
    DailyCardFigures figures;
    const std::optional<QDate> due = rowDate(row.value(kDueDate));
    const qint64 days = due ? now.date().daysTo(*due) : 0;
    // daysTo is negative for a past date: due on 7 May and read on 10 May gives -3, shown as 3
    // days. The date decides here and not the kind, so a due-today row still on screen after
    // midnight turns late. A row without a readable date is not late.
    figures.late = due && days < 0;
    const QString state = figures.late
                              ? QStringLiteral("متأخر ") + QString::number(-days) + QStringLiteral(" يوم")
                          : kind == DailyListKind::Late ? QStringLiteral("غير متأخر")
                                                        : QStringLiteral("مستحق اليوم");
    figures.badge = typePrefix(row.text(kType)) + state;
    // Due-today cards end here with their overdue fields at their defaults. Their amount is read
    // by listMoneyValue, the late cards' by cardAmount, so a text with commas is treated
    // differently.
    if (kind != DailyListKind::Late) {
        figures.monthly = listMoneyValue(row.value(kMonthly));
        figures.monthlyText = formatAmount(figures.monthly);
        return figures;
    }

    const LateFigures late = lateFigures(row, now);
    figures.monthly = late.monthly;
    figures.monthlyText = formatAmount(figures.monthly);
    figures.overdueMonths = late.overdueMonths;
    // For example 3 overdue months at 50000 give 150000. If either factor is 0 the amount keeps
    // its default.
    if (figures.overdueMonths > 0 && figures.monthly > 0)
        figures.dueAmount = figures.overdueMonths * figures.monthly;
    // The texts below are filled in whether or not this flag is set, so whoever draws the card has
    // to check it.
    figures.overdueShown = late.overdueShown;
    figures.overdueMonthsText = QString::number(figures.overdueMonths) + QStringLiteral(" شهر");
    figures.overdueDueText = QStringLiteral("(") + QString::number(figures.overdueMonths) +
                             QStringLiteral(" × ") + figures.monthlyText + QStringLiteral(") = ") +
                             formatAmount(figures.dueAmount) + QStringLiteral(" د.ع");
    return figures;
}

// Builds the printable table from the rows it is given. Titles and cells are matched by position,
// so a new or moved column must change in both lists at the same place.
receipts::ReportDocument dailyListReport(DailyListKind kind, const RowList& rows)
{
    receipts::ReportDocument report;
    report.title = kind == DailyListKind::Late ? QStringLiteral("تقرير بالأقساط المتأخرة")
                                               : QStringLiteral("تقرير بالفواتير المستحقة اليوم");
    const QStringList titles{QStringLiteral("تاريخ الاستحقاق"), QStringLiteral("المتبقي"),
                             QStringLiteral("الصنف"), QStringLiteral("اسم العميل")};
    for (const QString& title : titles)
        report.columns.append(receipts::ReportColumn{title, receipts::ColumnWidth{}});
    for (const RowMap& row : rows) {
        const QString due = row.text(kDueDate);
        const QString item = row.text(kItem);
        report.rows.append(QList<receipts::ReportCell>{
            receipts::ReportCell(due.isEmpty() ? QStringLiteral("-") : due),
            receipts::ReportCell::amount(listMoneyValue(row.value(kRemaining))),
            receipts::ReportCell(item.isEmpty() ? QStringLiteral("الصنف") : cutItem(item)),
            receipts::ReportCell(customerName(row))});
    }
    return report;
}

QString dailyListReportFileName(DailyListKind kind)
{
    return kind == DailyListKind::Late ? QStringLiteral("اقساط_متأخرة.pdf")
                                       : QStringLiteral("اقساط_مستحقة_اليوم.pdf");
}

QString reminderTitle(DailyListKind kind)
{
    return kind == DailyListKind::Late ? QStringLiteral("تذكير بقسط متأخر ⏰")
                                       : QStringLiteral("تذكير بقسط مستحق اليوم ⏰");
}

// The amount named is one monthly payment for both kinds, not the overdue total that a late card
// may show. It is written with grouped thousands and no decimals, such as 50,000. Only a null item
// is replaced by the general word for product.
QString reminderMessage(DailyListKind kind, const RowMap& row)
{
    const QString opening = kind == DailyListKind::Late
                                ? QStringLiteral("لديك قسط متأخر عن الدفع للمنتج ")
                                : QStringLiteral("لديك قسط مستحق للتسديد اليوم عن المنتج ");
    const QString item = row.value(kItem).isNull() ? QStringLiteral("المنتج") : row.text(kItem);
    const QString amount = formatNumber(listMoneyValue(row.value(kMonthly)), QStringLiteral("#,##0"));
    return opening + QLatin1Char('"') + item + QLatin1Char('"') +
           QStringLiteral(" 🧾\nالمبلغ المطلوب تسديده: ") + amount +
           QStringLiteral(" د.ع 💰\nنرجو التسديد في أقرب وقت، شكراً لك.📱\n");
}

QString remindersSentText(int reminded)
{
    return QStringLiteral("✅ تم إرسال الإشعارات إلى ") + QString::number(reminded) + QStringLiteral(" عميل");
}

DailyInstallmentsState::DailyInstallmentsState(AppContext& context, DailyListKind kind, QObject* parent)
    : QObject(parent), m_context(context), m_kind(kind),
      m_flow(std::make_unique<installments::ReceiveInstallmentFlow>(context,
                                                                    installments::ReceiveHost::DailyLists))
{
    // The flow calls this to refresh the list. It is owned by this state, so the captured pointer
    // refers to a live object while the flow holds the callback.
    m_flow->setReload([this]() -> QCoro::Task<> { co_await load(); });
    if (kind == DailyListKind::Late)
        receipts::ReceiptPrinterLookup::heldBy(*m_flow).setA5Variant(
            receipts::A5ReceiptVariant::CentredDetails);
}

// Deleting the flow through its unique_ptr needs the flow's full type, which is included here.
DailyInstallmentsState::~DailyInstallmentsState() = default;

// Starts both loads without waiting for either. QCoro tasks begin at once and keep running after
// the returned task is dropped, so the cards do not wait for the groups.
void DailyInstallmentsState::open()
{
    loadGroups();
    load();
}

// Reloads the rows for the current filters. Without a stored user it returns before changing
// anything. The old rows stay in place until the first page arrives or the load ends.
QCoro::Task<> DailyInstallmentsState::load()
{
    if (!storedUserId(m_context.prefs))
        co_return;
    const ResumeGuard guard(this);
    // The number marks the newest load. If load 4 is still waiting when a new filter starts load
    // 5, pages of 4 are refused and its end changes nothing, so m_loading stays true until 5 is
    // done.
    const quint64 number = ++m_loadNumber;
    m_loading = true;
    m_loadError.clear();
    emit changed();
    AppContext& context = m_context;
    // The filters and the day are fixed for the whole load, so pages read after a filter change or
    // after midnight still belong to the same query.
    const DailyListFilters filters = m_filters;
    const QDate today = context.clock.now().date();
    // The sink may be called after the state has been deleted; it then answers false, which ends
    // the reading.
    const QPointer<DailyInstallmentsState> self(this);
    const PageSink take = [self, number](qint64, RowList page) {
        return self && self->takePage(number, std::move(page));
    };
    const Status loaded = co_await loadDailyInstallmentPages(context, m_kind, filters, today, take);
    // The guard must be asked first, because comparing the number already reads a member.
    if (guard.gone() || number != m_loadNumber)
        co_return;
    m_loading = false;
    // Pages that arrived before the failure are dropped too, so the error does not stand beside
    // part of a list.
    if (!loaded.ok()) {
        diag::log(QStringLiteral("❌ تعذر تحميل القائمة: ") + loaded.error().toString());
        m_rows.clear();
        m_loadError = QStringLiteral("تعذر تحميل القائمة، تحقق من الاتصال ثم أعد المحاولة.");
    } else if (m_arrivingLoad != number) {
        // The load succeeded without delivering a page, so the rows held are still those of an
        // earlier load.
        m_rows.clear();
    }
    // This also shows the last rows that takePage added without announcing them.
    emit changed();
}

// Takes one page of the given load and answers whether that load should go on reading.
bool DailyInstallmentsState::takePage(quint64 load, RowList page)
{
    // A newer load took over: this one stops reading.
    if (load != m_loadNumber)
        return false;
    if (m_arrivingLoad != load) {
        // The first page replaces the rows of the last load and shows at once.
        m_arrivingLoad = load;
        m_rows = std::move(page);
        m_sincePageShown.start();
        emit changed();
        return true;
    }
    m_rows.append(std::move(page));
    // If pages arrive 40, 80 and 120 ms after the first was shown, the first two are only stored
    // and the third announces all of them. The timer then starts again.
    if (m_sincePageShown.elapsed() >= kPageRefreshMs) {
        m_sincePageShown.start();
        emit changed();
    }
    return true;
}

// A failure is only logged: the groups held before stay, and the list of installments is not
// affected.
QCoro::Task<> DailyInstallmentsState::loadGroups()
{
    const ResumeGuard guard(this);
    AppContext& context = m_context;
    Result<QList<installments::GroupChoice>> groups = co_await installments::loadUserGroups(context);
    if (guard.gone())
        co_return;
    if (!groups.ok()) {
        diag::log(QStringLiteral("❌ تعذر تحميل المجموعات: ") + groups.error().toString());
        co_return;
    }
    m_groups = std::move(groups).value();
    emit changed();
}

// Picking the type already in use does not start another load.
void DailyInstallmentsState::setTypeFilter(InstallmentTypeFilter type)
{
    if (type == m_filters.type)
        return;
    m_filters.type = type;
    load();
}

// The picked group is forgotten on every call, so switching the filter on lists all groups until
// one is picked.
void DailyInstallmentsState::setUseGroupFilter(bool on)
{
    m_filters.useGroup = on;
    m_filters.group.reset();
    load();
}

// The group reaches the query only while the group filter is on. kNoGroup is a valid choice here
// and selects contracts without a group.
void DailyInstallmentsState::setSelectedGroup(const QString& group)
{
    m_filters.group = group;
    load();
}

void DailyInstallmentsState::toggle(const QString& id)
{
    setSelected(id, !m_selected.contains(id));
}

// Returning when nothing would change keeps an id from being added twice and spares a needless
// refresh.
void DailyInstallmentsState::setSelected(const QString& id, bool selected)
{
    if (selected == m_selected.contains(id))
        return;
    if (selected)
        m_selected.append(id);
    else
        m_selected.removeAll(id);
    emit changed();
}

// An empty list does not count as fully selected, although both counts are then 0.
bool DailyInstallmentsState::allSelected() const
{
    return !m_rows.isEmpty() && m_selected.size() == m_rows.size();
}

// A partial selection becomes a full one, and a full one is cleared. Clearing before the refill
// keeps ids that were already ticked from appearing twice.
void DailyInstallmentsState::toggleAll()
{
    if (m_selected.size() == m_rows.size()) {
        m_selected.clear();
    } else {
        m_selected.clear();
        for (const RowMap& row : m_rows)
            m_selected.append(row.text(kId));
    }
    emit changed();
}

void DailyInstallmentsState::setPrintRunning(bool running)
{
    m_printRunning = running;
    emit changed();
}

// Sends one reminder per selected row, each after the one before it. No value means that nothing
// was started, because a run is already going or nothing is selected; 0 means that a run reached
// nobody.
QCoro::Task<std::optional<int>> DailyInstallmentsState::sendInstallmentReminders()
{
    if (m_sending || m_selected.isEmpty())
        co_return std::nullopt;
    const ResumeGuard guard(this);
    m_sending = true;
    m_progress = 0;
    emit changed();

    AppContext& context = m_context;
    BackendClient& backend = context.backend;
    const DailyListKind kind = m_kind;
    const int pauseMs = m_pauseMs;
    const std::optional<QString> userId = storedUserId(context.prefs);
    // The selection and its rows are copied, since the user can change ticks or reload the list
    // while the run waits for the network.
    const QStringList selected = m_selected;
    const RowList rows = receipts::selectedReportRows(m_rows, selected);
    // Kept as a floating-point number so that the progress division below is not a whole-number
    // one: 1 of 4 gives 0.25. It cannot be 0, as an empty selection has already returned.
    const qreal total = selected.size();
    int processed = 0;
    int reminded = 0;
    // Records why a row got no reminder; the run then goes on with the next row.
    const auto skip = [](const RowMap& row, const QString& why) {
        diag::log(QStringLiteral("⚠️ تعذر إرسال التذكير للقسط ") + row.text(kId) +
                  QStringLiteral(": ") + why);
    };
    for (const RowMap& row : rows) {
        if (userId) {
            // Looks up the customer's active link to a profile. Two rows are enough to tell a
            // single link from several, and with several the row is skipped because nothing says
            // which profile to notify.
            QueryBuilder request = backend.from(QStringLiteral("customer_links"));
            request.select(QStringLiteral("customer_profile_id"))
                .eq(QStringLiteral("customer_table_id"), row.value(kCustomerId))
                .eq(QStringLiteral("user_id"), *userId)
                .eq(QStringLiteral("is_active"), true)
                .limit(2);
            const Result<RowList> links = co_await request.execute();
            // Once the state is gone its members must not be touched, so the run ends with the
            // count so far.
            if (guard.gone())
                co_return reminded;
            const QString profile = links.ok() && links->size() == 1
                                        ? links->first().text(QStringLiteral("customer_profile_id"))
                                        : QString();
            // A customer without a link, or with an empty profile id, is passed over without a log
            // line.
            if (!links.ok()) {
                skip(row, links.error().toString());
            } else if (links->size() > 1) {
                skip(row, QStringLiteral("more than one link"));
            } else if (!profile.isEmpty()) {
                QJsonObject body;
                body.insert(QStringLiteral("user_id"), profile);
                body.insert(QStringLiteral("title"), reminderTitle(kind));
                body.insert(QStringLiteral("message"), reminderMessage(kind, row));
                const QString function = QStringLiteral("send_notification");
                const Result<FunctionResponse> sent = co_await backend.functions().invoke(function, body);
                if (guard.gone())
                    co_return reminded;
                // A call that went through can still carry a failing HTTP status, so both are
                // checked before the reminder is counted.
                if (!sent.ok())
                    skip(row, sent.error().toString());
                else if (!sent->ok())
                    skip(row, QStringLiteral("HTTP %1").arg(sent->status));
                else
                    ++reminded;
                // The pause follows a send attempt, successful or not; rows that were skipped
                // earlier do not wait.
                if (pauseMs > 0) {
                    co_await QCoro::sleepFor(std::chrono::milliseconds(pauseMs));
                    if (guard.gone())
                        co_return reminded;
                }
            }
        }
        // Skipped and failed rows count as processed too, so the progress moves on while the
        // number of reminders may stay lower.
        ++processed;
        m_progress = processed / total;
        emit changed();
    }
    // Clearing this flag is what lets the next run start.
    m_sending = false;
    m_progress = 0;
    emit changed();
    co_return reminded;
}

} // namespace velto::home
