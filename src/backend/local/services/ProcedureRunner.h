#pragma once

#include "backend/local/query/Caller.h"
#include "core/Result.h"

#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace velto::local {

class Database;
class ProcedureArguments;

// The steps every procedure of the store takes around its own work, in one place, so that a
// function of a SQL backend mirrors them one by one:
//  1. the call names every parameter the procedure needs, else it is the error of an unknown
//     function, as the hosted database answers it;
//  2. the procedure acts for the signed-in account that `p_user_id` names and for no other,
//     else it answers the refusal "user_id_mismatch";
//  3. the work runs in one write transaction. Its reply, a success or a business refusal
//     ({success: false, error: "…"}), is the answer and the transaction commits (a refusal
//     comes before the work's first write, so it writes nothing); an error undoes every step
//     and is the answer.
class ProcedureRunner
{
public:
    explicit ProcedureRunner(Database& db) : m_db(db) {}

    // Steps 1 and 2: the answer of a call that goes no further, or nothing when it may go on.
    static std::optional<Result<QVariant>> admit(const QString& name, const QVariantMap& params,
                                                 const Caller& caller, const QStringList& required);

    // Step 3.
    using Work = std::function<Result<QVariantMap>()>;
    Result<QVariant> transaction(const Work& work) const;

    // A call that adds money names its press by a request key (`p_request_key`, a UUID the device
    // makes once per press): the key, or nothing when the call names none; a key that is no UUID
    // is the error of a value its type does not take.
    static Result<std::optional<QString>> requestKey(const QVariantMap& params,
                                                     const ProcedureArguments& args);
    // Step 3 for a call named by a request key of `uid`: when an earlier call of that key
    // succeeded, its reply is the answer and nothing runs; else the work runs and its success is
    // kept for the repeats (a refusal wrote nothing, so a repeat may try again).
    Result<QVariant> transaction(const QString& uid, const std::optional<QString>& key,
                                 const Work& work) const;

private:
    Database& m_db;
};

} // namespace velto::local
