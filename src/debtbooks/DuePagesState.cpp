/*
 * Loads the pages that are overdue or due today, adds what remains and the days late, and derives
 * the chip, printed report and reminder from those rows. load fetches by date, computes the two
 * values, filters and hands the rows to the shared list state. The helpers work on rows passed to
 * them and take the day or time as an argument where they need one, so they hold no state. The
 * chip relies on the days written by load, while the report and reminder count them again from the
 * due date.
 */
#include "debtbooks/DuePagesState.h"

#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Clock.h"
#include "core/Money.h"
#include "core/ResumeGuard.h"
#include "core/WhatsApp.h"
#include "debtbooks/DebtBookRules.h"

#include <QColor>

namespace velto::debtbooks {

namespace {

// These two keys are written by withRemainingAndDaysLate; they are not among the columns that load
// requests.
const QString kRemaining = QStringLiteral("remaining_amount");
const QString kDaysLate = QStringLiteral("days_late");
const QString kCurrency = QStringLiteral(" د.ع");
// The report's own red and grey, part of the printed document.
const QColor kReportRed{0xB7, 0x1C, 0x1C};
const QColor kReportGrey{0x61, 0x61, 0x61};
// The reports' table lines.
const QColor kReportLines{0x75, 0x75, 0x75};

QString pageMoney(const RowMap& page)
{
    return formatAmount(debtAmount(page.value(kRemaining))) + kCurrency;
}

// The customer's name as stored; none when the page has no customer or the name is missing.
std::optional<QString> storedCustomerName(const RowMap& page)
{
    const QVariant name = page.embedded(QStringLiteral("customers")).value(QStringLiteral("cust_name"));
    if (!name.isValid() || name.isNull())
        return std::nullopt;
    return name.toString();
}

// Whole days from `due`'s calendar day to `today`, never below 0; 0 for a date that does not read.
int daysLateOn(const QString& due, const QDate& today)
{
    // Due on 1 March and read on 4 March gives 3; due on 10 March gives -6, which is raised to 0.
    // An unreadable date also gives 0, so callers cannot tell it from a page that is not late.
    const auto day = readDueDate(due);
    if (!day)
        return 0;
    return int(std::max<qint64>(0, day->daysTo(today)));
}

QList<Filter> duePagesFilters(const QString& uid, DuePagesKind kind, const QString& today)
{
    // The day is compared as ISO text such as 2024-03-05. Overdue means strictly before today, so
    // a page due today belongs to the other list and to that one alone.
    return ownedAnd(uid, "due_date", kind == DuePagesKind::Overdue ? FilterOp::Lt : FilterOp::Eq, today);
}

} // namespace

// Run this on a row before a card, report or reminder uses it. The computed total is called
// "remaining" and is stored here as "remaining_amount", the key the money texts read; without it
// they would have no amount to show.
RowMap withRemainingAndDaysLate(RowMap page, const QDate& today)
{
    const RowMap totals = withPageTotals(page);
    page.insert(kRemaining, totals.value(QStringLiteral("remaining")));
    page.insert(kDaysLate, daysLateOn(page.text(QStringLiteral("due_date")), today));
    return page;
}

QString shortCustomerName(const RowMap& page)
{
    // Spaces are trimmed before counting. A name of 18 characters stays whole, while one of 20
    // becomes its first 18 and an ellipsis.
    const QString name = storedCustomerName(page).value_or(QStringLiteral("بدون اسم")).trimmed();
    return name.size() > 18 ? name.left(18) + QStringLiteral("…") : name;
}

QString dueDateText(const QString& stored)
{
    return formatPageDueDate(stored);
}

DuePageChip duePageChip(DuePagesKind kind, const RowMap& page)
{
    if (kind == DuePagesKind::DueToday)
        return {QStringLiteral("مستحق اليوم"), false};
    // A row without the derived value reads as 0 and falls through to the plain "late" text
    // without a number. One day has its own wording, and from 2 on the number is written out.
    const int days = page.value(kDaysLate).toInt();
    if (days == 1)
        return {QStringLiteral("متأخرة يوم واحد"), true};
    if (days > 1)
        return {QStringLiteral("متأخرة منذ ") + QString::number(days) + QStringLiteral(" يوم"), true};
    return {QStringLiteral("متأخرة"), true};
}

DuePagesLook duePagesLook(DuePagesKind kind)
{
    if (kind == DuePagesKind::Overdue)
        return {QStringLiteral("الصفحات المتأخرة عن التسديد"),
                QStringLiteral("لا توجد صفحات متأخرة عن التسديد."), QStringLiteral("الصفحات_المتأخرة.pdf")};
    return {QStringLiteral("الصفحات المستحقّة اليوم"), QStringLiteral("لا توجد صفحات مستحقّة اليوم."),
            QStringLiteral("الصفحات_المستحقة_اليوم.pdf")};
}

// Builds the document from the given rows alone, in their order, without filtering. Lateness is
// counted at the report's own time, so a list loaded before midnight and printed after it shows
// one day more than its chips.
receipts::ReportDocument duePagesReport(DuePagesKind kind, const RowList& pages, const QDateTime& now)
{
    using receipts::ColumnWidth;
    using receipts::ReportCell;
    const bool overdue = kind == DuePagesKind::Overdue;
    receipts::ReportDocument report;
    report.title = overdue ? QStringLiteral("تقرير الصفحات المتأخّرة عن السداد")
                           : QStringLiteral("تقرير الصفحات المستحقّة للسداد اليوم");
    report.titleGap = 4;
    report.stampPattern = QStringLiteral("yyyy/MM/dd - hh:mm AP");
    report.margin = 24;
    report.titleSize = 18;
    report.stampSize = 10;
    report.tableGap = 8;
    report.stripe = kDebtRowShade;
    report.headerStyle.border = kReportLines;
    report.dataStyle.border = kReportLines;
    report.headingLines.append(receipts::ReportLine{
        (overdue ? QStringLiteral("عدد الصفحات المتأخّرة: ") : QStringLiteral("عدد الصفحات المستحقّة: ")) +
            QString::number(pages.size()),
        12, receipts::TextStyle{.size = 11}});
    // From the left edge of the page: the column a reader starts with, the number, comes last.
    if (overdue)
        report.columns = {{QStringLiteral("تاريخ الاستحقاق"), ColumnWidth::flexible(1.6)},
                          {QStringLiteral("عدد أيام التأخير"), ColumnWidth::flexible(1.6)},
                          {QStringLiteral("المبلغ المتأخّر"), ColumnWidth::flexible(1.6)},
                          {QStringLiteral("اسم الصفحة"), ColumnWidth::flexible(2)},
                          {QStringLiteral("اسم العميل"), ColumnWidth::flexible(2)},
                          {QStringLiteral("ت"), ColumnWidth::fixed(25)}};
    else
        report.columns = {{QStringLiteral("تاريخ الاستحقاق"), ColumnWidth::flexible(1.8)},
                          {QStringLiteral("مبلغ الاستحقاق"), ColumnWidth::flexible(1.5)},
                          {QStringLiteral("اسم الصفحة"), ColumnWidth::flexible(2)},
                          {QStringLiteral("اسم العميل"), ColumnWidth::flexible(2)},
                          {QStringLiteral("ت"), ColumnWidth::fixed(25)}};
    double total = 0;
    int number = 0;
    for (const RowMap& page : pages) {
        // Adds the unformatted amounts, so rounding in the printed cells cannot build up in the
        // total.
        total += debtAmount(page.value(kRemaining));
        const QVariant due = page.value(QStringLiteral("due_date"));
        const QString dueText =
            due.isValid() && !due.isNull() ? dueDateText(due.toString()) : QStringLiteral("-");
        const QVariant pageName = page.value(QStringLiteral("page_name"));
        const QString name =
            pageName.isValid() && !pageName.isNull() ? pageName.toString() : QStringLiteral("بدون اسم");
        // Cells must follow the order of the columns above: date, days late, amount, page,
        // customer, number. The due-today report has no days column, so its rows have five cells
        // instead of six; a cell added to one side alone would shift the rest.
        QList<ReportCell> cells{ReportCell(dueText)};
        if (overdue) {
            // The grey text covers a page whose date is today, later or unreadable; at 3 days the
            // cell turns red and carries the number.
            const int days = daysLateOn(due.toString(), now.date());
            cells.append(days < 1 ? ReportCell(QStringLiteral("غير متأخّر"), kReportGrey)
                                  : ReportCell(QStringLiteral("متأخّر ") + QString::number(days) +
                                                   QStringLiteral(" يوم"),
                                               kReportRed));
        }
        ReportCell amount(pageMoney(page), kReportRed);
        amount.bold = true;
        cells.append(amount);
        cells.append(ReportCell(name));
        cells.append(ReportCell(storedCustomerName(page).value_or(QStringLiteral("غير معروف"))));
        // Raised before use, so the first row is numbered 1.
        cells.append(ReportCell(QString::number(++number)));
        report.rows.append(cells);
    }
    // Added for an empty list too, with a total of 0.
    report.totalBox = receipts::ReportDocument::TotalBox{overdue ? QStringLiteral("مجموع المبالغ المتأخّرة: ")
                                                                 : QStringLiteral("مجموع المبالغ المستحقّة: "),
                                                         formatAmount(total) + kCurrency, kReportRed};
    return report;
}

// Composes plain text for WhatsApp, where a pair of asterisks makes the words between them bold.
// Empty entries in the list become blank lines once joined, and one more line break ends the
// message.
QString debtReminderMessage(DuePagesKind kind, const RowMap& page, const QDate& today)
{
    const bool overdue = kind == DuePagesKind::Overdue;
    const RowMap customer = page.embedded(QStringLiteral("customers"));
    const QVariant name = customer.value(QStringLiteral("cust_name"));
    const QVariant pageName = page.value(QStringLiteral("page_name"));
    const QString book = page.embedded(QStringLiteral("debt_books")).text(QStringLiteral("name"));
    const QString due = page.text(QStringLiteral("due_date"));
    // Tells a missing or null value from an empty one: only the former gets the general word for
    // customer or page.
    const auto present = [](const QVariant& v) { return v.isValid() && !v.isNull(); };
    QStringList lines{
        QStringLiteral("السلام عليكم"),
        overdue ? QStringLiteral("*تنبيه بخصوص صفحة متأخّرة عن السداد*")
                : QStringLiteral("*تنبيه بخصوص صفحة مستحقّة للسداد*"),
        QString(),
        QStringLiteral("*اسم العميل:* ") + (present(name) ? name.toString() : QStringLiteral("العميل")),
        QStringLiteral("*اسم الصفحة:* ") +
            (present(pageName) ? pageName.toString() : QStringLiteral("الصفحة")),
    };
    // A book without a name loses its whole line instead of getting a substitute.
    if (!book.isEmpty())
        lines.append(QStringLiteral("*اسم الدفتر:* ") + book);
    lines.append(QStringLiteral("*تاريخ الاستحقاق:* ") + dueDateText(due));
    if (overdue) {
        const int days = daysLateOn(due, today);
        lines.append(QStringLiteral("*عدد أيام التأخير:* ") + QString::number(std::max(days, 0)) +
                     QStringLiteral(" يوم"));
        lines.append(QStringLiteral("*المبلغ المتأخّر:* ") + pageMoney(page));
        lines.append(QString());
        lines.append(QStringLiteral("نرجو من حضرتكم تسديد المبلغ المتأخّر أو التواصل معنا في أقرب وقت ممكن."));
    } else {
        lines.append(QStringLiteral("*مبلغ الاستحقاق:* ") + pageMoney(page));
        lines.append(QString());
        lines.append(
            QStringLiteral("نرجو من حضرتكم مراجعة الحساب أو التواصل معنا لإتمام التسديد في أقرب وقت ممكن."));
    }
    lines.append(QStringLiteral("شكرًا لتعاونكم وثقتكم بنا. 🤝"));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::optional<QUrl> debtReminderLink(DuePagesKind kind, const RowMap& page, const QDate& today,
                                     const QString& host)
{
    const QString phone =
        page.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_phone")).trimmed();
    // A phone of spaces alone counts as none after trimming; the caller takes the empty result as
    // nothing to open.
    if (phone.isEmpty())
        return std::nullopt;
    // Stored phones read "+9647…": the one normaliser turns every form into the chat's number.
    return buildWhatsAppLink(toWhatsAppNumber(phone), debtReminderMessage(kind, page, today), host);
}

DuePagesState::DuePagesState(AppContext& context, DuePagesKind kind, std::optional<QString> merchantId,
                             QObject* parent)
    : DailyListState(context, parent), m_kind(kind), m_merchantId(std::move(merchantId))
{}

// Can be called again while an earlier load still waits: each call takes the next generation
// number, and only the latest may deliver. If load 1 returns after load 2 has begun, it finds 2 in
// the member and leaves silently.
QCoro::Task<> DuePagesState::load()
{
    const ResumeGuard guard(this);
    const quint64 generation = ++m_generation;
    // Ticks are dropped before the new rows come, so no page that has left the list stays
    // selected.
    clearSelection();
    showLoading();
    const bool overdue = m_kind == DuePagesKind::Overdue;
    const QString failureLog = overdue ? QStringLiteral("❌ خطأ أثناء تحميل الصفحات المتأخّرة: ")
                                       : QStringLiteral("❌ خطأ أثناء تحميل الصفحات المستحقة اليوم: ");
    const QString failurePrefix = overdue ? QStringLiteral("حدث خطأ أثناء تحميل الصفحات المتأخّرة: ")
                                          : QStringLiteral("حدث خطأ أثناء تحميل الصفحات المستحقة اليوم: ");
    // The id given to the constructor serves the overdue list alone; the due-today list reads the
    // stored user. Without an id the load ends as a failure before any request is made.
    const std::optional<QString> uid = overdue ? m_merchantId : storedUserId(context().prefs);
    if (!uid) {
        finishLoad(Error::of(errc::Unauthorized, QStringLiteral("no signed-in merchant")), failureLog,
                   overdue ? failurePrefix + QStringLiteral("لم يتم العثور على المستخدم الحالي.")
                           : QStringLiteral("لم يتم العثور على المستخدم الحالي."));
        co_return;
    }
    // Read once, before the wait, so the query and the days late use the same day even if midnight
    // passes meanwhile.
    const QDate today = context().clock.today();
    const QList<Filter> filters = duePagesFilters(*uid, m_kind, today.toString(Qt::ISODate));
    const QString columns = QStringLiteral(
        "id, page_name, page_number, credit_limit, due_date, client_id, book_id, "
        "customers(id, cust_name, cust_phone), debt_books(id, name), entries:debt_entries(amount), "
        "payments:debt_payments(amount_paid)");
    // Page by page: a backend that caps its answers must not drop a late customer from the list.
    Result<RowList> rows = co_await loadAllPages(context().backend, QStringLiteral("debt_pages"), columns,
                                                 filters, QStringLiteral("due_date"), SortOrder::Asc);
    // The guard comes first because comparing the generation reads a member, which is not allowed
    // once the state has been destroyed.
    if (guard.gone() || generation != m_generation)
        co_return;
    if (!rows.ok()) {
        // The text is made before the result is moved into finishLoad, since the error must not be
        // read afterwards.
        const QString text = failurePrefix + debtErrorText(rows.error());
        finishLoad(std::move(rows), failureLog, text);
        co_return;
    }
    RowList kept;
    for (RowMap page : std::as_const(*rows)) {
        page = withRemainingAndDaysLate(std::move(page), today);
        // What remains is computed here, so the query cannot filter on it. An overdue page with 0
        // remaining is dropped even when 5 days late, whereas the due-today list keeps each
        // fetched page, settled or not.
        if (!overdue ||
            (isMoneyAboveZero(debtAmount(page.value(kRemaining))) && page.value(kDaysLate).toInt() > 0))
            kept.append(std::move(page));
    }
    finishLoad(std::move(kept), failureLog, QString());
}

} // namespace velto::debtbooks
