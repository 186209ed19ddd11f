/*
 * Routes a procedure call by name to the service that claims it and passes that service's result
 * back unchanged. The static handles() of the five services decides for both exists() and call(),
 * so a new service has to be added to both chains. A delegate's call is checked before a service
 * sees it.
 */
#include "backend/local/services/Procedures.h"

#include "backend/ErrorCodes.h"
#include "backend/local/services/ProcedureArguments.h"

namespace velto::local {

Procedures::Procedures(Database& db, QueryEngine& engine, const Clock& clock, const Schema& schema)
    : m_payments(db, engine, clock, schema), m_accounts(db, clock, schema),
      m_archive(db, engine, clock, schema), m_contractEdit(db, engine, clock, schema),
      m_trash(db, clock, schema)
{}

bool Procedures::exists(const QString& name)
{
    return PaymentProcedures::handles(name) || AccountProcedures::handles(name) ||
           ArchiveProcedures::handles(name) || ContractEditProcedure::handles(name) ||
           PaymentTrash::handles(name);
}

Result<QVariant> Procedures::call(const QString& name, const QVariantMap& params, const Caller& caller)
{
    // A delegate's session runs its own payment procedure only, and pays in its own name. In SQL,
    // velto_delegate's one EXECUTE grant and save_payment_delegate's check of velto.delegate_id().
    if (caller.isDelegate()) {
        // An invented name gets the same permission error as a real procedure, so the answer does
        // not tell a delegate which names exist.
        if (name != QLatin1String("save_payment_delegate") || !exists(name))
            return Error::of(errc::PermissionDenied,
                             QStringLiteral("permission denied for function %1").arg(name));
        // Case and outer spaces do not count: " AB12 " matches the delegate id "ab12". Leaving the
        // parameter out passes; sending it empty does not match a nonempty id.
        const QString named = params.value(QStringLiteral("p_delegate_id")).toString().trimmed().toLower();
        if (params.contains(QStringLiteral("p_delegate_id")) && named != caller.delegateId.toLower())
            return QVariant(procedure::refusal("delegate_mismatch"));
    }
    if (PaymentProcedures::handles(name))
        return m_payments.call(name, params, caller);
    if (AccountProcedures::handles(name))
        return m_accounts.call(name, params, caller);
    if (ArchiveProcedures::handles(name))
        return m_archive.call(name, params, caller);
    if (ContractEditProcedure::handles(name))
        return m_contractEdit.call(name, params, caller);
    if (PaymentTrash::handles(name))
        return m_trash.call(name, params, caller);
    return procedure::missingArguments(name, params.keys());
}

} // namespace velto::local
