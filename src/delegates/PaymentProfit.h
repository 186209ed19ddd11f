#pragma once

#include "core/RowMap.h"

#include <QVariant>

namespace velto::delegates {

// Any value as an amount: nothing is 0; otherwise its text trimmed, every "," removed and read as
// a decimal number, 0 when that leaves nothing or no number (Arabic-Indic digits included).
double parseAmount(const QVariant& value);

// One payment split for the delegates' report summary. Nothing is rounded here.
struct ProfitSplit
{
    double paid = 0;
    double profit = 0;
    double principal = 0;
};

// How the report's summary splits a payment (the cards follow another rule): the contract's
// values from its embedded `installments` entry (or the row itself without one), each read with
// every character but digits, "." and "-" dropped. A missing selling price is the cost plus its
// rate; the payment carries its share of the selling price, at most all of it; without a selling
// price or a positive amount, its share of cost + profit.
ProfitSplit splitPaymentProfit(const RowMap& payment);

} // namespace velto::delegates
