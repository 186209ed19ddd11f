#pragma once

#include "core/RowMap.h"

#include <QString>

namespace velto::receipts {

// The money of one payment row: the amount paid and its contract's purchase cost, selling price
// and interest rate (a percentage). Missing or unreadable values are 0.
struct PaymentMoney
{
    double amount = 0;
    double purchase = 0;
    double selling = 0;
    double rate = 0;

    static PaymentMoney of(const RowMap& payment);
    // What a payment's money takes from its contract (its embedded "installments" row), the amount
    // left at 0: the same for every payment of the contract.
    static PaymentMoney ofContract(const RowMap& contract);
};

// A stored amount as the money reads it: a number as it is, a text as written with its group
// commas; 0 when missing or unreadable.
double storedAmount(const QVariant& value);

// The part of a payment that is profit and the part that is capital; both lie within 0 … amount.
struct PaymentSplit
{
    double profit = 0;
    double capital = 0;
};

// How a payment card splits its payment: the contract's profit is selling − purchase whenever
// both are known (nothing when selling is at or below the cost), else the rate's share of the
// cost; the payment carries its share of the selling price, or all of it up to the contract's
// profit when there is no selling price.
PaymentSplit cardPaymentSplit(const PaymentMoney& money);

// How the log's sums split a payment: with a selling price at or below the cost the rate decides
// the contract's profit, spread over cost + profit.
PaymentSplit summaryPaymentSplit(const PaymentMoney& money);

// The card's rate: the contract's rate read as written (no trimming, "," unread), one decimal
// and "%": "12.5%", "0.0%" when missing.
double cardInterestRate(const RowMap& payment);
QString interestRateText(double rate);

} // namespace velto::receipts
