#include "backend/local/services/ProcedureRunner.h"

#include "backend/local/services/ProcedureArguments.h"
#include "backend/local/store/Database.h"

namespace velto::local {

std::optional<Result<QVariant>> ProcedureRunner::admit(const QString& name, const QVariantMap& params,
                                                       const Caller& caller, const QStringList& required)
{
    if (auto st = procedure::requireParams(name, params, required); !st)
        return Result<QVariant>(st.error());
    if (!procedure::callerIsUser(params, caller))
        return Result<QVariant>(QVariant(procedure::refusal("user_id_mismatch")));
    return std::nullopt;
}

Result<QVariant> ProcedureRunner::transaction(const Work& work) const
{
    QVariantMap reply;
    Status st = m_db.transaction([&]() -> Status {
        auto answer = work();
        if (!answer)
            return answer.error();
        reply = std::move(*answer);
        return {};
    });
    if (!st)
        return st.error();
    return QVariant(reply);
}

} // namespace velto::local
