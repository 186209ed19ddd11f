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

// The procedures about an account: the sign-in e-mail of a phone (a merchant's or a portal
// customer's) and the deletion of the signed-in account with every row it owns.
class AccountProcedures
{
public:
    AccountProcedures(Database& db, const Clock& clock, const Schema& schema);

    static bool handles(const QString& name);
    Result<QVariant> call(const QString& name, const QVariantMap& params, const Caller& caller);

private:
    Result<QVariant> emailByPhone(const QString& name, const QVariantMap& p, const char* profileTable);
    Result<QVariant> deleteUserAccount(const QVariantMap& p, const Caller& caller);

    Database& m_db;
    ProcedureRunner m_runner;
    const Clock& m_clock;
    const Schema& m_schema;
};

} // namespace velto::local
