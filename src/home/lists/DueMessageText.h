#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>

namespace velto {
struct AppContext;
}

namespace velto::home {

// The figures of one installment row that its due message shows.
struct DueFigures
{
    QString customerId; // customers.id, "" when missing
    QString dueDate;    // "yyyy-MM-dd", the stored text when it is no date, "" when missing
    QString item;       // item_type, "بدون صنف" when missing
    double remaining = 0;
    int overdueMonths = 0; // whole months from the overdue base date to now
    double monthly = 0;
    double overdueAmount = 0; // months × monthly when both are above 0, else 0
    int shownMonths = 1;      // the overdue months, at least 1
    double shownAmount = 0;   // the overdue amount, or the monthly payment when there is none
};

DueFigures dueFigures(const RowMap& row, const QDateTime& now);

// The text sent when the merchant has no template of its own.
QString builtInDueMessage();

// The template when it holds anything but blanks (exactly as stored), else the built-in text, with
// the seven placeholders replaced in their order, every occurrence.
QString dueMessageText(const QString& storedTemplate, const QString& customerName, const DueFigures& figures);

// What the due message of one row comes to before anything opens.
struct DueMessagePlan
{
    enum class Kind
    {
        Ready,   // `link` opens the chat with the message typed
        NoPhone, // the customer has no phone: the no-phone dialog
        Stopped, // no customer on the row or nobody signed in: only a debug line
        Failed,  // reading the customer or the template failed: `error` says so
    };
    Kind kind = Kind::Stopped;
    QUrl link;
    QString customerName;
    QString error;
};

// Reads the customer (name and phone) and the merchant's template and builds the chat link.
// The context must outlive the task.
QCoro::Task<DueMessagePlan> planDueMessage(AppContext& context, RowMap row);

// The "tel:" link of the row's customer: the stored phone's digits with a leading "+" kept; ""
// when the row has no phone with digits.
QString customerCallLink(const RowMap& row);

} // namespace velto::home
