/*
 * Free functions that turn stored or typed values of a debt page into amounts, dates, names and
 * file names, and one that writes an edit into a page row. Apart from that one, they change
 * nothing and work from their arguments alone. Reading is lenient: a missing amount counts 0, and
 * a date that does not read gives nothing or its stored text, so a screen can draw any row without
 * handling errors.
 */
#include "debtbooks/DebtPageRules.h"

#include "core/Money.h"
#include "core/VariantTypes.h"
#include "debtbooks/DebtBookRules.h"

#include <QLocale>

#include <cmath>

namespace velto::debtbooks {

namespace {

// Marks that change how a text reads without being seen: a name carrying them could show one
// name and be another.
bool isInvisibleMark(char16_t u)
{
    // These are Unicode format characters, a category apart from the control characters that
    // fileNamePart() tests for, so they have to be listed.
    return u == 0x061C || u == 0x200B || u == 0x200C || u == 0x200D || u == 0x200E || u == 0x200F ||
           (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0xFEFF;
}

// Replaces separators and refused characters with "_", so "a/b:c" becomes "a_b_c". Unseen marks
// are dropped before pairs of points are looked for, so two points with such a mark between them
// are still caught as a pair.
QString fileNamePart(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Line breaks and tabs are control characters too. Testing them first turns them into
        // blanks; the next branch would drop them and run two words together.
        if (u == u'\n' || u == u'\r' || u == u'\t')
            out.append(QLatin1Char(' '));
        else if (isInvisibleMark(u) || c.category() == QChar::Other_Control)
            continue;
        else if (QStringView(u"/\\:*?\"<>|").contains(c))
            out.append(QLatin1Char('_'));
        else
            out.append(c);
    }
    // ".." names the folder above wherever it stands; a single point is an ordinary character.
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("_"));
    // Trims the ends and folds runs of blanks, including those made from tabs: two tabs between
    // words end as one blank.
    return out.simplified();
}

} // namespace

QString formatSheetAmount(double amount)
{
    return formatNumber(amount, QStringLiteral("#,##0.##"), true);
}

double parseDebtPaymentAmount(const QString& typed)
{
    return parseTypedAmount(typed);
}

QString formatPageAmount(double amount)
{
    return formatNumber(amount, QStringLiteral("#,##0"));
}

double parseEntryPrice(const QString& typed)
{
    return parseTypedAmount(typed);
}

// With a limit of 1000 and a total of 900, a price of 100 gives exactly 1000 and passes, while 101
// exceeds it.
bool exceedsCreditLimit(double limit, double total, double price)
{
    return limit > 0 && total + price > limit;
}

QString shortenedName(const QString& name, int length)
{
    if (name.size() <= length)
        return name;
    // The points come on top of the length: an 11-character name cut at 10 becomes 13 characters
    // long.
    return name.left(length) + QStringLiteral("...");
}

QString entryMomentText(const QString& stored)
{
    const auto moment = readDueMoment(stored);
    if (!moment)
        return stored;
    // The C locale keeps the digits and AM/PM the same whatever the system language. 15:05 is
    // written 03:05 PM.
    return QLocale::c().toString(*moment, QStringLiteral("yyyy/MM/dd - hh:mm AP"));
}

// "Page 1" and "Ali" give "Page 1_Ali.pdf". The joining "_" stands even when both names come out
// empty, so something is always left before the extension.
QString debtInvoiceFileName(const QString& pageName, const QString& customerName)
{
    QString name = fileNamePart(pageName) + QLatin1Char('_') + fileNamePart(customerName);
    // A name may not begin with a point (a hidden file) nor end with one or a blank (Windows).
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.trimmed() + QStringLiteral(".pdf");
}

double detailAmount(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    // Numeric values are converted directly and never pass through text; only other types are
    // parsed as text.
    if (isIntegral(value) || isFloating(value))
        return value.toDouble();
    return parseAmount(value.toString());
}

double paymentsTotal(const RowList& payments)
{
    double sum = 0;
    for (const RowMap& p : payments)
        sum += detailAmount(p.value(QStringLiteral("amount_paid")));
    return sum;
}

std::optional<QString> detailDate(const QString& stored)
{
    const auto date = readDueDate(stored);
    // The parsed date only decides whether there is anything to show; the text itself is formatted
    // from the stored string.
    if (!date)
        return std::nullopt;
    return formatPageDueDate(stored);
}

QString autoNameFromOwnNumber(const RowMap& page)
{
    const qint64 number = parsePageNumber(page.text(QStringLiteral("page_number")));
    // A page number that is missing or does not read ends here too, since it counts as 0. A stored
    // 7 gives the name with 7 at its end.
    if (number < 1)
        return QStringLiteral("صفحة جديدة");
    return QStringLiteral("صفحة رقم ") + QString::number(number);
}

// Writes the same five fields that updateDebtPage() sends to the store, the due date as ISO text
// in both. A field added to one has to be added to the other, or the screen and the store will
// differ.
void applyPageEdit(RowMap& page, const PageEdit& edit)
{
    page.insert(QStringLiteral("client_id"), edit.customerId);
    page.insert(QStringLiteral("page_number"), edit.number);
    page.insert(QStringLiteral("page_name"), edit.name);
    page.insert(QStringLiteral("credit_limit"), edit.creditLimit);
    page.insert(QStringLiteral("due_date"), edit.dueDate.toString(Qt::ISODate));
    // Without a name, the embedded customer row and client_name stay as they were; the five fields
    // above are already written.
    if (edit.customerName.isEmpty())
        return;
    // This is a copy of the embedded row, so the changes count only once it is put back into the
    // page below.
    RowMap customer = page.embedded(QStringLiteral("customers"));
    customer.insert(QStringLiteral("id"), edit.customerId);
    customer.insert(QStringLiteral("cust_name"), edit.customerName);
    page.insert(QStringLiteral("customers"), QVariant::fromValue(customer));
    page.insert(QStringLiteral("client_name"), edit.customerName);
}

} // namespace velto::debtbooks
