#pragma once

#include "core/RowMap.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

// The rules of one debt page's own screens: its items and their credit limit, a cash payment on
// it, its sales invoice's name and its details and edit. Free functions, so the screens and the
// tests share one rule each.
namespace velto::debtbooks {

// ---- a cash payment ----

// An amount as the payment sheet shows it: "#,##0.##", Latin digits, "," groups, no currency.
QString formatSheetAmount(double amount);
// The amount typed on the payment sheet: blanks around it and "," separators dropped; text that
// is no number counts 0.
double parseDebtPaymentAmount(const QString& typed);

// ---- items ----

// An amount of the page screen, its dialogs and its invoice: "#,##0", whole dinars.
QString formatPageAmount(double amount);
// The price typed for an item: trimmed and read as a decimal; anything else ("1,000" too) is 0.
double parseEntryPrice(const QString& typed);
// Whether adding `price` takes the page past its credit limit; a limit of 0 or less is none, and a
// total equal to the limit is still within it.
bool exceedsCreditLimit(double limit, double total, double price);
// A name cut for its line: beyond `length` characters, the first `length` and "...".
QString shortenedName(const QString& name, int length);
// The moment an item was entered, "yyyy/MM/dd - hh:mm AM" in local time; the text as stored when it
// does not read.
QString entryMomentText(const QString& stored);

// ---- the sales invoice ----

// The document's name for printing and sharing: page name, "_", customer name and ".pdf", each
// name cleaned so that it stays one plain file name: no path separators or "..", no control or
// direction marks, none of the characters a file system refuses.
QString debtInvoiceFileName(const QString& pageName, const QString& customerName);

// ---- details and edit ----

// An amount of the details screen: a number as it is; missing 0; any other value its text without
// "," read as a number, 0 when it does not read.
double detailAmount(const QVariant& value);
// What the loaded payments add up to.
double paymentsTotal(const RowList& payments);
// A stored date or moment as its local calendar day "yyyy-MM-dd"; nothing when it does not read.
std::optional<QString> detailDate(const QString& stored);
// The automatic name from the page's stored number (not the one typed): below 1 "صفحة جديدة".
QString autoNameFromOwnNumber(const RowMap& page);

// What the edit sheet saved.
struct PageEdit
{
    QString customerId;
    QString customerName;
    qint64 number = 0;
    QString name;
    double creditLimit = 0;
    QDate dueDate;
};
// Writes the saved values into the page row; its totals stay as they were.
void applyPageEdit(RowMap& page, const PageEdit& edit);

} // namespace velto::debtbooks
