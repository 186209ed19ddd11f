#pragma once

#include "backend/local/query/Caller.h"
#include "backend/local/services/AccountProcedures.h"
#include "backend/local/services/ArchiveProcedures.h"
#include "backend/local/services/ContractEditProcedure.h"
#include "backend/local/services/PaymentProcedures.h"
#include "backend/local/services/PaymentTrash.h"
#include "core/Result.h"

#include <QVariantMap>

namespace velto {
class Clock;
}

namespace velto::local {

class Database;
class QueryEngine;
class Schema;

// The remote procedures of the data backend, each one transaction. Business refusals come back
// in the reply map ({success: false, error: "…"}); malformed arguments (a date that is no date)
// are errors, as the hosted database would raise them. A name no procedure has is the error of
// an unknown function.
class Procedures
{
public:
    Procedures(Database& db, QueryEngine& engine, const Clock& clock, const Schema& schema);

    Result<QVariant> call(const QString& name, const QVariantMap& params, const Caller& caller);

    static bool exists(const QString& name);

private:
    PaymentProcedures m_payments;
    AccountProcedures m_accounts;
    ArchiveProcedures m_archive;
    ContractEditProcedure m_contractEdit;
    PaymentTrash m_trash;
};

} // namespace velto::local
