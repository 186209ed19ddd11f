#pragma once

#include "backend/local/query/Caller.h"
#include "backend/local/services/ProcedureArguments.h"
#include "backend/local/services/ProcedureRunner.h"
#include "core/Result.h"
#include "core/RowMap.h"

#include <QVariantMap>

namespace velto {
class Clock;
}

namespace velto::local {

class Database;
class QueryEngine;
class Schema;

// Deleting a finished contract into the archive, in one transaction.
//
// The contract is read as stored, never as the client last saw it: a contract of another
// merchant, or one already deleted, is "installment_not_found" and nothing is written; one that
// still owes (stored remaining above 0) is "remaining_not_zero". Otherwise every payment of the
// contract is copied to `payments_delete`, the contract to `installments_delete` (names in place
// of keys), and only then are the live rows deleted. Any failing step undoes all of it.
class ArchiveProcedures
{
public:
    ArchiveProcedures(Database& db, QueryEngine& engine, const Clock& clock, const Schema& schema);

    static bool handles(const QString& name);
    Result<QVariant> call(const QString& name, const QVariantMap& params, const Caller& caller);

private:
    Result<QVariant> deleteInstallment(const QVariantMap& p, const Caller& caller);
    Status archivePayments(const QVariant& installmentId, const Caller& caller, const RowMap& names,
                           int& archived);
    Status insertArchive(const QString& table, RowList rows);
    QString deletedAt() const;

    Database& m_db;
    ProcedureRunner m_runner;
    QueryEngine& m_engine;
    const Clock& m_clock;
    ProcedureArguments m_args;
};

} // namespace velto::local
