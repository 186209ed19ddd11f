#pragma once

#include "backend/local/query/Caller.h"
#include "backend/local/services/ProcedureArguments.h"
#include "backend/local/services/ProcedureRunner.h"
#include "core/Result.h"

#include <QVariantMap>

namespace velto {
class Clock;
}

namespace velto::local {

class Database;
class QueryEngine;
class Schema;

// The procedures that record a payment on a contract or take one back, each one transaction.
//
// They never trust the client's view of the contract: they read the stored row inside the
// write transaction, refuse amounts below zero or above the stored remaining amount, and store
// remaining = stored remaining − amount. `p_remaining_amount` is only a cross-check: when it
// disagrees (the client's copy was stale) the stored value wins, a warning goes to the debug
// log, and the reply carries the stored result in `remaining_amount`.
//
// The merchant's payment rules (`user_settings`) hold here too, so that a second device, a
// delegate or a hand-made call meets them: with `no_past_due_date` the payment date is the
// merchant's today ("payment_date_not_today"), with `limit_one_payment_per_day` a contract takes
// one payment per payment date ("one_payment_per_day"), with `no_zero_amount` the amount is above
// 0 ("zero_amount"). Whatever the rules, a payment date before the contract's start day or before
// 2000-01-01 is refused ("payment_date_out_of_range"). The merchant's day is Iraq's (UTC+3) on the
// store's clock. The write transaction makes payments take turns, so the second of two payments of
// one day sees the first.
class PaymentProcedures
{
public:
    // An identical payment (same contract, payment date and amount) within this window is a
    // double submission.
    static constexpr qint64 DuplicateWindowMs = 5000;

    PaymentProcedures(Database& db, QueryEngine& engine, const Clock& clock, const Schema& schema);

    static bool handles(const QString& name);
    Result<QVariant> call(const QString& name, const QVariantMap& params, const Caller& caller);

private:
    // The merchant's payment rules; each holds only when its column is true, none without a row.
    struct Rules
    {
        bool todayOnly = false; // no_past_due_date
        bool oneADay = false;   // limit_one_payment_per_day
        bool noZero = false;    // no_zero_amount
    };
    Result<Rules> rulesOf(const QString& uid);

    Result<QVariant> savePayment(const QVariantMap& p, const Caller& caller, bool delegate);
    Result<QVariant> restorePayment(const QVariantMap& p, const Caller& caller);

    Database& m_db;
    ProcedureRunner m_runner;
    QueryEngine& m_engine;
    const Clock& m_clock;
    ProcedureArguments m_args;
};

} // namespace velto::local
