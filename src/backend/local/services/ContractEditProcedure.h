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

// Saves a merchant's edit of one contract: the log row with the stored row as it was and the
// change, and the update, in one transaction, so no log tells of an edit that never happened.
//
// `save_installment_edit(p_installment_id, p_user_id, p_changes)`: `p_changes` holds only the
// editable columns. The store refuses a purchase price that is not above zero and a total below
// it (such an edit would wipe the customer's debt), and works the remaining amount out itself
// on the stored row: the stored remaining amount moved by the change of the total, never below
// zero, whatever the form sent. A payment taken while the form was open, or one moved to the
// bin, keeps its effect. Another merchant's contract looks missing.
class ContractEditProcedure
{
public:
    ContractEditProcedure(Database& db, QueryEngine& engine, const Clock& clock, const Schema& schema);

    static bool handles(const QString& name);
    Result<QVariant> call(const QString& name, const QVariantMap& params, const Caller& caller);

    // The columns an edit may change, in the order the edit form sends them.
    static const QStringList& editableColumns();

private:
    Result<QVariant> saveEdit(const QVariantMap& p, const Caller& caller);

    Database& m_db;
    ProcedureRunner m_runner;
    QueryEngine& m_engine;
    const Clock& m_clock;
    ProcedureArguments m_args;
};

} // namespace velto::local
