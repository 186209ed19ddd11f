#pragma once

#include "backend/Query.h"
#include "core/Result.h"
#include "core/RowMap.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The rules of the debt books that more than one screen reads: amounts of a page and a book, the
// books' colours, a page's due-date badge, its filters and search, and the values a new page starts
// with. Free functions, so the lists, the overview and the later page screens share one rule each.
namespace velto::debtbooks {

// ---- amounts ----

// A stored amount: its text read as a number; missing or unreadable counts 0.
double debtAmount(const QVariant& value);
// "#,##0" with Latin digits and "," groups, no currency (the books list and its messages).
QString formatDebtAmount(double amount);

// The light grey of the shaded rows of the debt books' printed tables (the invoice and the
// reports), part of the printed document.
inline const QColor kDebtRowShade{0xF5, 0xF5, 0xF5};

// ---- book colours ----

struct BookColour
{
    QString name;
    QString stored; // "#rrggbb", lower case
};
// The eight colours a new book can take, in the order the add sheet shows them.
const QList<BookColour>& addBookPalette();
// The seven colours the books list filters by (the add palette without "برتقالي داكن").
const QList<BookColour>& filterBookPalette();
// The books' default colour, for a book whose stored colour cannot be read.
QColor defaultBookColour();
// A book's stored colour text ("#rrggbb" or "#aarrggbb" in either case) as a colour; missing or
// unreadable gives `fallback`.
QColor parseBookColor(const QString& stored, const QColor& fallback = defaultBookColour());
// How a colour is stored: "#" and the red, green and blue bytes as six lower-case hex digits.
QString storedColourText(const QColor& colour);

// ---- the books list ----

// `remaining_total`, `paid_total`, `pages_count`, `owed_total` (what the pages that still owe
// add up to, whatever other pages were overpaid) and `debt_total` (its items) of each book, from its pages'
// rows (`id`, `book_id`) and their entries (`page_id`, `amount`) and payments (`page_id`, `amount_paid`).
RowList withBookTotals(const RowList& books, const RowList& pages, const RowList& entries,
                       const RowList& payments);
// Whether a book passes the search (name or note contains the text, letter case ignored, the text
// as typed) and the colour filter (its stored text equals the filter exactly).
bool bookMatches(const RowMap& book, const QString& search, const std::optional<QString>& colourFilter);

// ---- pages ----

// `client_name`, `total_debt`, `total_paid` and `remaining` (not clamped) from the page's embedded
// customer and its `entries`/`payments` lists.
RowMap withPageTotals(RowMap page);
// The page's customer as its card, its screen and its invoice name it: the embedded customer's
// name, "بدون اسم" when the page has no customer or the customer no name.
QString pageCustomerName(const RowMap& page);
// Items bought and all of them paid, nothing left: the page is settled.
bool isCompletedDebtPage(const RowMap& page);
// Nothing bought and nothing paid.
bool isEmptyDebtPage(const RowMap& page);

// A due date as stored or typed: an ISO-8601 date or date-time whose day and month may run past
// their range (2025-02-30 reads as 2 March 2025). The calendar day only; nothing for any other text.
std::optional<QDate> readDueDate(const QString& text);
// The due date as "yyyy-MM-dd"; a text that does not read comes back as it stands.
QString formatPageDueDate(const QString& text);
// Digits and dashes kept left to right inside Arabic text (a date, "80,000 / 250,000").
QString leftToRight(const QString& text);

enum class DebtPageStatusKind
{
    NoDate,
    Closed,
    DaysLeft,
    Late,
    DueToday,
    InvalidDate,
};
struct DebtPageStatus
{
    DebtPageStatusKind kind;
    QString text;
    QString icon; // a Material icon name
    int days = 0; // left (DaysLeft) or late (Late)
};
// The badge of a page from its due-date text, what was paid and what remains, on `today`.
DebtPageStatus computeDebtPageStatus(const QString& dueDate, double paid, double remaining, QDate today);
// The due moment of a stored or typed due date, read as `readDueDate` reads it, in local time.
std::optional<QDateTime> readDueMoment(const QString& text);

enum class DebtPageFilter
{
    All = 0,
    DueAndOverdue = 1,
    Completed = 2,
};
// Whether a page passes the filter at `now` (a page due today counts from its midnight on).
bool pagePassesFilter(const RowMap& page, DebtPageFilter filter, const QDateTime& now);
// The pages a search shows: the trimmed, lower-cased query found in the key's value (a page
// number as its decimal text); an empty query shows every page.
RowList searchDebtPages(const RowList& pages, const QString& searchKey, const QString& typed);
// The search hint of a search key.
QString pageSearchHint(const QString& searchKey);

// ---- a new page ----

// The due date a new page starts with: today's day of the month in the next month, a day the
// month lacks running into the month after (31 January gives 3 March, 2 March in a leap year).
QDate defaultDueDate(QDate today);
// The page number typed (trimmed, a whole number; anything else 0).
qint64 parsePageNumber(const QString& typed);
// The credit limit typed: empty is 0; "," group separators are dropped; text that still does not
// read as a number of at least 0 is refused (nothing).
std::optional<double> parseCreditLimit(const QString& typed);
// A stored limit as the edit sheet shows it back, so that it reads as typed and reads back the
// same: "1,000,000" (never "1e+06"), "250.5"; nothing stored is an empty field.
QString creditLimitText(const QVariant& stored);
// The automatic number from the highest number in the book (none: 1).
qint64 nextPageNumberAfter(const std::optional<qint64>& highest);
// The automatic name from the number of pages in the book.
QString autoPageName(int pagesInBook);

// ---- requests ----

// The signed-in merchant's rows: every read and delete of the debt books names its owner, which
// the store holds too. Built outside the coroutines (g++ 12 mishandles braced temporaries there).
QList<Filter> ownedBy(const QString& uid);
// The merchant's rows where `column` passes `op` against `value`.
QList<Filter> ownedAnd(const QString& uid, const char* column, FilterOp op, const QVariant& value);

// ---- errors ----

// The store's error in words the merchant reads; its own text goes to the log only.
QString debtErrorText(const Error& error);

} // namespace velto::debtbooks
