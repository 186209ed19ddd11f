#pragma once

#include "backend/local/query/Caller.h"
#include "core/Result.h"

#include <QVariantMap>

namespace velto {
class Clock;
}

namespace velto::local {

class Database;
class QueryEngine;

// The remote procedures of the data backend, each one transaction. Business refusals come back
// in the reply map ({success: false, error: "…"}); malformed arguments (a date that is no date)
// are errors, as the hosted database would raise them.
//
// The payment procedures never trust the client's view of the contract: they read the stored
// row inside the write transaction, refuse amounts below zero or above the stored remaining
// amount, and store remaining = stored remaining − amount. `p_remaining_amount` is only a
// cross-check: when it disagrees (the client's copy was stale) the stored value wins, a warning
// goes to the debug log, and the reply carries the stored result in `remaining_amount`.
class Procedures
{
public:
    // An identical payment (same contract, payment date and amount) within this window is a
    // double submission.
    static constexpr qint64 DuplicateWindowMs = 5000;

    Procedures(Database& db, QueryEngine& engine, const Clock& clock);

    Result<QVariant> call(const QString& name, const QVariantMap& params, const Caller& caller);

    static bool exists(const QString& name);

private:
    Result<QVariant> savePayment(const QVariantMap& p, const Caller& caller, bool delegate);
    Result<QVariant> restorePayment(const QVariantMap& p, const Caller& caller);
    Result<QVariant> emailByPhone(const QVariantMap& p, const char* profileTable);
    Result<QVariant> deleteUserAccount(const QVariantMap& p, const Caller& caller);

    Database& m_db;
    QueryEngine& m_engine;
    const Clock& m_clock;
};

// The 10-digit national number (starting with 7) of a phone typed as 7…, 07…, 9647… or +9647…,
// or an empty text for anything else.
QString nationalIraqiNumber(const QString& raw);

} // namespace velto::local
