/*
 * Holds the rules that the debt book screens share, as free functions with no changing state:
 * reading stored amounts, colours and dates, adding up what books and pages owe, filtering and
 * searching, and wording statuses and errors. Rows are loose maps, so totals are written back into
 * them under keys that other functions read. A page must therefore have gone through
 * withPageTotals before it is tested as completed or empty, filtered, or searched by customer.
 * Whether a page is settled is decided by the money comparison helpers and not by exact equality,
 * as the sums are doubles.
 */
#include "debtbooks/DebtBookRules.h"

#include "backend/ErrorCodes.h"
#include "core/Money.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velto::debtbooks {

namespace {

const QString Id = QStringLiteral("id");

double sumOf(const QList<RowMap>& rows, const QString& column)
{
    double sum = 0;
    for (const RowMap& r : rows)
        sum += debtAmount(r.value(column));
    return sum;
}

} // namespace

// Goes by the text, so 12.5 stored as a number and " 12.5 " stored as a string read the same. A
// missing, unreadable, infinite or NaN value counts as 0, which keeps one bad row from spoiling a
// whole sum. Grouped digits such as "1,000" don't convert and give 0 too; negative amounts pass
// through.
double debtAmount(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0;
}

QString formatDebtAmount(double amount)
{
    return formatAmount(amount);
}

const QList<BookColour>& addBookPalette()
{
    static const QList<BookColour> palette{
        {QStringLiteral("بنفسجي"), QStringLiteral("#6366f1")},
        {QStringLiteral("أزرق"), QStringLiteral("#3b82f6")},
        {QStringLiteral("أخضر"), QStringLiteral("#10b981")},
        {QStringLiteral("برتقالي"), QStringLiteral("#f59e0b")},
        {QStringLiteral("أحمر"), QStringLiteral("#ef4444")},
        {QStringLiteral("أرجواني"), QStringLiteral("#8b5cf6")},
        {QStringLiteral("سماوي"), QStringLiteral("#06b6d4")},
        {QStringLiteral("برتقالي داكن"), QStringLiteral("#f97316")},
    };
    return palette;
}

// The first seven of the eight colours above, which leaves out the dark orange. The cut goes by
// position, so inserting or moving a colour there changes what this list offers.
const QList<BookColour>& filterBookPalette()
{
    static const QList<BookColour> palette = addBookPalette().mid(0, 7);
    return palette;
}

QColor defaultBookColour()
{
    return QColor::fromRgb(0x63, 0x66, 0xF1);
}

QColor parseBookColor(const QString& stored, const QColor& fallback)
{
    // The stored text becomes an ARGB number once its "#" stands for an opaque alpha byte;
    // anything else (a colour's name, a missing "#", stray letters) is not a book colour.
    QString text = stored.trimmed();
    // "#6366f1" becomes "0xff6366f1", which is opaque. A text already starting with "0x" keeps the
    // alpha it carries.
    text.replace(QLatin1Char('#'), QStringLiteral("0xff"));
    if (!text.startsWith(QLatin1String("0x")) || text.size() <= 2)
        return fallback;
    bool ok = false;
    const qulonglong value = text.mid(2).toULongLong(&ok, 16);
    if (!ok)
        return fallback;
    // The mask keeps the low 32 bits. Eight digits after the "#", as in "#806366f1", have grown to
    // ten here, and the cut drops the added "ff" so that the text's own alpha 80 counts.
    return QColor::fromRgba(QRgb(value & 0xFFFFFFFFULL));
}

// Alpha is dropped, and the padding to six digits keeps leading zeros, so the colour 06b6d4 does
// not shrink to "#6b6d4".
QString storedColourText(const QColor& colour)
{
    return QStringLiteral("#%1").arg(colour.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toLower();
}

// Sums by page first and by book second, because what is owed can't be told from a book's sums
// alone. Take page A with 100 in items and 150 paid, and page B with 80 in items and nothing paid.
// The book then has debt_total 180, paid_total 150 and remaining_total 30, but owed_total 80, as
// the 50 overpaid on A does not reduce B.
RowList withBookTotals(const RowList& books, const RowList& pages, const RowList& entries,
                       const RowList& payments)
{
    struct PageSums
    {
        QString book;
        double debt = 0;
        double paid = 0;
    };
    QHash<QString, PageSums> byPage;
    QHash<QString, int> pagesPerBook;
    for (const RowMap& p : pages) {
        byPage.insert(p.text(Id), PageSums{p.text(QStringLiteral("book_id"))});
        ++pagesPerBook[p.text(QStringLiteral("book_id"))];
    }
    for (const RowMap& e : entries) {
        // An entry whose page is not among the given pages is skipped, and the payments below are
        // treated alike, so the totals cover just those pages.
        const auto it = byPage.find(e.text(QStringLiteral("page_id")));
        if (it != byPage.end())
            it->debt += debtAmount(e.value(QStringLiteral("amount")));
    }
    for (const RowMap& p : payments) {
        const auto it = byPage.find(p.text(QStringLiteral("page_id")));
        if (it != byPage.end())
            it->paid += debtAmount(p.value(QStringLiteral("amount_paid")));
    }
    struct BookSums
    {
        double debt = 0;
        double paid = 0;
        double owed = 0;
    };
    QHash<QString, BookSums> byBook;
    for (const PageSums& s : std::as_const(byPage)) {
        BookSums& b = byBook[s.book];
        b.debt += s.debt;
        b.paid += s.paid;
        // A page overpaid does not settle another page's debt; one paid in full owes nothing.
        if (isMoneyAboveZero(s.debt - s.paid))
            b.owed += s.debt - s.paid;
    }
    RowList out;
    out.reserve(books.size());
    // The loop works on copies, so the caller's rows stay as they were. A book without pages finds
    // no sums and gets zeros and a count of 0.
    for (RowMap book : books) {
        const QString id = book.text(Id);
        const BookSums s = byBook.value(id);
        // Held at zero for a book paid past its items; the unheld figures stay readable in
        // debt_total and paid_total.
        book.insert(QStringLiteral("remaining_total"), std::max(0.0, s.debt - s.paid));
        book.insert(QStringLiteral("paid_total"), s.paid);
        book.insert(QStringLiteral("pages_count"), pagesPerBook.value(id));
        book.insert(QStringLiteral("owed_total"), s.owed);
        book.insert(QStringLiteral("debt_total"), s.debt);
        out.append(std::move(book));
    }
    return out;
}

bool bookMatches(const RowMap& book, const QString& search, const std::optional<QString>& colourFilter)
{
    // No filter lets all colours pass. A filter compares the stored text exactly, so "#6366F1"
    // does not match "#6366f1".
    if (colourFilter && book.text(QStringLiteral("color")) != *colourFilter)
        return false;
    if (search.isEmpty())
        return true;
    const QString needle = search.toLower();
    return book.text(QStringLiteral("name")).toLower().contains(needle) ||
           book.text(QStringLiteral("note")).toLower().contains(needle);
}

// The row is taken by value and returned with its sums added. Unlike a book's remaining_total,
// remaining may go below zero: 100 in items and 150 paid give -50.
RowMap withPageTotals(RowMap page)
{
    const double debt = sumOf(page.embeddedList(QStringLiteral("entries")), QStringLiteral("amount"));
    const double paid = sumOf(page.embeddedList(QStringLiteral("payments")), QStringLiteral("amount_paid"));
    page.insert(QStringLiteral("client_name"),
                page.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")));
    page.insert(QStringLiteral("total_debt"), debt);
    page.insert(QStringLiteral("total_paid"), paid);
    page.insert(QStringLiteral("remaining"), debt - paid);
    return page;
}

QString pageCustomerName(const RowMap& page)
{
    const QString name = page.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name"));
    return name.isEmpty() ? QStringLiteral("بدون اسم") : name;
}

// A page without items is not completed, and neither is one paid past its items: with 150 paid on
// 100, paid and debt are not the same money.
bool isCompletedDebtPage(const RowMap& page)
{
    const double debt = debtAmount(page.value(QStringLiteral("total_debt")));
    const double paid = debtAmount(page.value(QStringLiteral("total_paid")));
    const double remaining = debtAmount(page.value(QStringLiteral("remaining")));
    return isMoneyAboveZero(debt) && isSameMoney(paid, debt) && isMoneyZero(remaining);
}

// The remaining sum alone would not do: 100 in items and 100 paid also leave 0, yet that page is
// completed, not empty.
bool isEmptyDebtPage(const RowMap& page)
{
    return isMoneyZero(debtAmount(page.value(QStringLiteral("total_debt")))) &&
           isMoneyZero(debtAmount(page.value(QStringLiteral("total_paid")))) &&
           isMoneyZero(debtAmount(page.value(QStringLiteral("remaining"))));
}

// Reads a date with an optional time and zone and answers in local time. A text without a zone is
// taken as local already; one with a zone is converted, so its date can change.
std::optional<QDateTime> readDueMoment(const QString& text)
{
    // The time parts are nested: minutes need hours, seconds need minutes, and a fraction needs
    // seconds. One-digit months, days and hours are accepted, so "2024-5-3" reads as 3 May 2024.
    static const QRegularExpression iso(QStringLiteral(
        "^([+-]?\\d{4,6})-(\\d{1,2})-(\\d{1,2})(?:[T ](\\d{1,2})(?::(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,6}))?)?)?)?"
        "\\s?(Z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const QRegularExpressionMatch m = iso.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // Days and months past their range run on into the next month or year, as the phone
    // editions read such a text.
    const QDate date = QDate(m.captured(1).toInt(), 1, 1)
                           .addMonths(m.captured(2).toInt() - 1)
                           .addDays(m.captured(3).toInt() - 1);
    // By now month 13 of 2024 has become January 2025, and 30 February 2024 has become 1 March. A
    // year that QDate does not have, such as 0000, stays invalid and is refused.
    if (!date.isValid())
        return std::nullopt;
    const int hours = m.captured(4).toInt();
    const int minutes = m.captured(5).toInt();
    const int seconds = m.captured(6).toInt();
    // The fraction is cut or filled to three digits: "5" gives 500 ms and "123456" gives 123 ms.
    const int ms =
        m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    // The time becomes a span added to midnight and not a QTime, so an hour of 24 runs into the
    // next day where QTime would be invalid.
    const qint64 offsetMs = ((qint64(hours) * 60 + minutes) * 60 + seconds) * 1000 + ms;
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, QTime(0, 0)).addMSecs(offsetMs);
    int zoneSeconds = 0;
    if (zone != QLatin1String("Z")) {
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        // "+03:30" loses its colon and gives (3 * 60 + 30) * 60 = 12600 seconds. For "+03" the
        // minute digits are empty and count as 0, which gives 10800.
        zoneSeconds = (digits.mid(1, 2).toInt() * 60 + digits.mid(3, 2).toInt()) * 60;
        if (zone.startsWith(QLatin1Char('-')))
            zoneSeconds = -zoneSeconds;
    }
    // In a place three hours ahead of UTC, "2024-05-03T22:00Z" comes out as 01:00 on 4 May, and
    // that is the day readDueDate then reports.
    return QDateTime(date, QTime(0, 0), Qt::OffsetFromUTC, zoneSeconds).addMSecs(offsetMs).toLocalTime();
}

std::optional<QDate> readDueDate(const QString& text)
{
    const auto moment = readDueMoment(text);
    if (!moment)
        return std::nullopt;
    return moment->date();
}

// "2024-5-3" comes back as "2024-05-03". An unreadable text is returned unchanged, so callers can
// tell by comparing the two.
QString formatPageDueDate(const QString& text)
{
    const auto date = readDueDate(text);
    if (!date)
        return text;
    return QStringLiteral("%1-%2-%3")
        .arg(date->year())
        .arg(date->month(), 2, 10, QLatin1Char('0'))
        .arg(date->day(), 2, 10, QLatin1Char('0'));
}

// Wraps the text in the Unicode left-to-right isolate and its closing mark. Numbers and dates
// inside keep their order without affecting the Arabic around them.
QString leftToRight(const QString& text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

// The order of the tests decides. A page without a due date is NoDate even when it is paid off,
// while a paid-off page with an unreadable date is Closed, because that test comes before the date
// is read.
DebtPageStatus computeDebtPageStatus(const QString& dueDate, double paid, double remaining, QDate today)
{
    if (dueDate.isEmpty())
        return {DebtPageStatusKind::NoDate, QStringLiteral("غير محدد"), QStringLiteral("event_busy")};
    if (isMoneyAboveZero(paid) && isMoneyZero(remaining))
        return {DebtPageStatusKind::Closed, QStringLiteral("تم الإغلاق"), QStringLiteral("check_circle")};
    const auto due = readDueMoment(dueDate);
    if (!due)
        return {DebtPageStatusKind::InvalidDate, QStringLiteral("تاريخ غير صالح"),
                QStringLiteral("error_outline")};
    // Whole days from today's midnight, the fraction dropped toward zero.
    const qint64 ms = QDateTime(today, QTime(0, 0)).msecsTo(*due);
    // With today 3 May, a due moment of 3 May 18:00 is 18 hours on and gives 0, due today; 5 May
    // 00:00 gives 2 days left. 1 May 12:00 is 36 hours back and gives -1, one day late.
    const int days = int(ms / (qint64(24) * 3600 * 1000));
    if (days > 0)
        return {DebtPageStatusKind::DaysLeft,
                QStringLiteral("تبقى ") + QString::number(days) + QStringLiteral(" يوم"),
                QStringLiteral("hourglass_bottom"), days};
    if (days < 0)
        return {DebtPageStatusKind::Late,
                QStringLiteral("متأخر ") + QString::number(-days) + QStringLiteral(" يوم"),
                QStringLiteral("warning_amber"), -days};
    return {DebtPageStatusKind::DueToday, QStringLiteral("مستحق اليوم"), QStringLiteral("today")};
}

bool pagePassesFilter(const RowMap& page, DebtPageFilter filter, const QDateTime& now)
{
    switch (filter) {
    case DebtPageFilter::All:
        return true;
    case DebtPageFilter::Completed:
        return isCompletedDebtPage(page);
    case DebtPageFilter::DueAndOverdue: {
        if (isEmptyDebtPage(page) || debtAmount(page.value(QStringLiteral("remaining"))) <= 0)
            return false;
        const auto due = readDueMoment(page.text(QStringLiteral("due_date")));
        // The moment is compared with now, not day with day. A page due today at 18:00 does not
        // pass at noon, though computeDebtPageStatus already calls it due today. A missing or
        // unreadable due date does not pass.
        return due && *due <= now;
    }
    }
    // Reached just by a value outside the three cases above; such a filter hides nothing.
    return true;
}

// Matches part of a text without regard to case, so "1" as a page number finds 1, 10 and 21. A key
// other than the three named ones searches customer and page name together. A blank query returns
// the pages unfiltered.
RowList searchDebtPages(const RowList& pages, const QString& searchKey, const QString& typed)
{
    const QString query = typed.trimmed().toLower();
    if (query.isEmpty())
        return pages;
    RowList out;
    for (const RowMap& page : pages) {
        bool hit = false;
        if (searchKey == QLatin1String("client_name") || searchKey == QLatin1String("page_name") ||
            searchKey == QLatin1String("page_number"))
            hit = page.text(searchKey).toLower().contains(query);
        else
            hit = page.text(QStringLiteral("client_name")).toLower().contains(query) ||
                  page.text(QStringLiteral("page_name")).toLower().contains(query);
        if (hit)
            out.append(page);
    }
    return out;
}

QString pageSearchHint(const QString& searchKey)
{
    if (searchKey == QLatin1String("client_name"))
        return QStringLiteral("ابحث باسم الزبون...");
    if (searchKey == QLatin1String("page_name"))
        return QStringLiteral("ابحث باسم الصفحة...");
    if (searchKey == QLatin1String("page_number"))
        return QStringLiteral("ابحث برقم الصفحة...");
    return QStringLiteral("ابحث...");
}

// The same day next month, counted on from its first day: 15 May gives 15 June. A day that month
// lacks runs over, so 31 January 2023 gives 1 February plus 30 days, 3 March, where addMonths on
// the full date would stop at 28 February.
QDate defaultDueDate(QDate today)
{
    return QDate(today.year(), today.month(), 1).addMonths(1).addDays(today.day() - 1);
}

// A text that is no whole number gives 0, so the caller can't tell it from a typed 0.
qint64 parsePageNumber(const QString& typed)
{
    return readTypedWholeNumber(typed).value_or(0);
}

// A blank field is a limit of 0, while an unreadable or negative one gives no value, so the caller
// can tell bad input from an empty field.
std::optional<double> parseCreditLimit(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return 0.0;
    const std::optional<double> limit = readTypedNumber(typed);
    if (!limit || *limit < 0)
        return std::nullopt;
    return limit;
}

// An absent limit leaves the text empty; a stored 0 is still written out as a number.
QString creditLimitText(const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return {};
    return formatNumber(debtAmount(stored), QStringLiteral("#,##0.##"));
}

// Goes by the highest number and not by the count, so gaps are not filled: after pages 1, 2 and 5
// comes 6. Without a highest number it starts at 1.
qint64 nextPageNumberAfter(const std::optional<qint64>& highest)
{
    return highest ? *highest + 1 : 1;
}

// Goes by the count, unlike nextPageNumberAfter: three pages numbered 1, 2 and 5 give a name with
// 4 while the next number is 6.
QString autoPageName(int pagesInBook)
{
    return QStringLiteral("صفحة رقم ") + QString::number(pagesInBook + 1);
}

QList<Filter> ownedBy(const QString& uid)
{
    return {Filter{QStringLiteral("user_id"), FilterOp::Eq, uid}};
}

// Extends the owner's filter, so a query built here stays bound to the user as well as to the
// given column.
QList<Filter> ownedAnd(const QString& uid, const char* column, FilterOp op, const QVariant& value)
{
    QList<Filter> out = ownedBy(uid);
    out.append(Filter{QString::fromLatin1(column), op, value});
    return out;
}

// Three error codes have a text of their own and the rest share the last one. The error's own
// message is not shown to the user.
QString debtErrorText(const Error& error)
{
    if (error.code == errc::Network)
        return QStringLiteral("لا يوجد اتصال بالإنترنت");
    if (error.code == errc::Unauthorized)
        return QStringLiteral("المستخدم غير مسجل دخول");
    if (error.code == errc::PermissionDenied)
        return QStringLiteral("لا تملك صلاحية على هذا الدفتر");
    return QStringLiteral("تعذر إتمام العملية، يرجى المحاولة مرة أخرى");
}

} // namespace velto::debtbooks
