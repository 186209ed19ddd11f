#pragma once

#include "core/RowMap.h"
#include "receipts/documents/PdfReportFrame.h"
#include "receipts/lists/DailyListState.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace velto::debtbooks {

// The two lists of pages followed by their due date: those whose day has passed with money still
// owed, and those due today.
enum class DuePagesKind
{
    Overdue,
    DueToday,
};

// A page row with `remaining_amount` (its items' amounts less its payments', numbers only) and
// `days_late` (whole calendar days from its due day to `today`; 0 when negative or unreadable).
RowMap withRemainingAndDaysLate(RowMap page, const QDate& today);
// The name on a card: trimmed, and past 18 characters its first 18 and "…"; "بدون اسم" for none.
QString shortCustomerName(const RowMap& page);
// The due date as "yyyy-MM-dd"; a text that does not read comes back as it stands.
QString dueDateText(const QString& stored);

// The card's state chip: its text, and whether it tells of a page late (red) or due today (amber).
struct DuePageChip
{
    QString text;
    bool late = false;
};
DuePageChip duePageChip(DuePagesKind kind, const RowMap& page);

// What sets the two lists apart on screen and on paper.
struct DuePagesLook
{
    QString title;
    QString emptyText;
    QString reportFile;
};
DuePagesLook duePagesLook(DuePagesKind kind);

// The A4 report of the ticked pages in list order, stamped "yyyy/MM/dd - hh:mm AM", the days late
// counted to `now`.
receipts::ReportDocument duePagesReport(DuePagesKind kind, const RowList& pages, const QDateTime& now);

// The reminder's text for one page, each line ended by a line break.
QString debtReminderMessage(DuePagesKind kind, const RowMap& page, const QDate& today);
// The chat of the page's customer with the reminder; none when the customer has no phone.
std::optional<QUrl> debtReminderLink(DuePagesKind kind, const RowMap& page, const QDate& today,
                                     const QString& host);

// The overdue or due-today pages of every book of the merchant, the ticks and the report's side.
// Every load starts with nothing ticked. The overdue list is given the merchant's id; the due-today
// list reads the signed-in merchant.
class DuePagesState : public receipts::DailyListState
{
    Q_OBJECT
public:
    DuePagesState(AppContext& context, DuePagesKind kind, std::optional<QString> merchantId,
                  QObject* parent = nullptr);

    DuePagesKind kind() const { return m_kind; }

    // The pages due before today still owing something, oldest due date first (overdue); or
    // every page due today (due today), read page by page. A failure lists nothing and says why.
    QCoro::Task<> load();

private:
    DuePagesKind m_kind;
    std::optional<QString> m_merchantId;
    quint64 m_generation = 0;
};

} // namespace velto::debtbooks
