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
class Schema;

// Moves one payment into the deleted-payments bin: the archive row in `payments_delete` and the
// removal from `payments` in one transaction, so the bin never holds a payment that is still
// live. Only a payment of the calling merchant whose contract owes nothing (or no longer
// exists) goes; another merchant's payment looks missing.
//
// `move_payment_to_trash(p_payment_id, p_user_id)` answers {success: true}, or a refusal:
// "user_id_mismatch", "payment_not_found", "remaining_not_zero".
class PaymentTrash
{
public:
    PaymentTrash(Database& db, const Clock& clock, const Schema& schema);

    static bool handles(const QString& name);
    Result<QVariant> call(const QString& name, const QVariantMap& params, const Caller& caller);

private:
    Database& m_db;
    ProcedureRunner m_runner;
    const Clock& m_clock;
    ProcedureArguments m_args;
};

} // namespace velto::local
