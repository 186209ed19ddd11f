#pragma once

#include "core/RowMap.h"

#include <QString>

#include <optional>

namespace velto::delegates {

// What a payment card of the delegates' report shows of one payment row, read once.
struct DelegatePaymentCardTexts
{
    QString customer;   // "غير معروف" without a name
    QString amount;     // "25,000 د.ع"
    QString paymentDay; // "yyyy-MM-dd", "" when unreadable
    QString item;       // "" without a contract or item
    double rate = 0;    // the contract's interest rate as written, 0 when unreadable
    QString profit;     // by the payment cards' rule, "… د.ع"
    QString capital;
    QString notes;     // "لا توجد ملاحظات" when empty
    QString guarantor; // the payment's own `sponsor_name`, or "لا يوجد كفيل"
    QString delegate;  // "لا يوجد مندوب" for the merchant's own payment
    QString group;     // "لا توجد مجموعة"
    QString entryTime; // "yyyy-MM-dd – hh:mm AM", the clock time as stored
    double profitValue = 0;
    double capitalValue = 0;

    static DelegatePaymentCardTexts of(const RowMap& payment);
};

// The narrow card's rate: two decimals and " ٪"; the wide card's: one decimal and "%".
QString narrowRateText(double rate);
QString wideRateText(double rate);

} // namespace velto::delegates
