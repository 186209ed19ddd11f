/*
 * Wraps a procedure's work in admission checks, a database transaction and, for calls with a
 * request key, a stored reply. The keyed transaction builds on the plain one, so looking up the
 * earlier reply, doing the work and storing its reply happen in one transaction. Errors travel as
 * failed results and roll back; refusals travel as ordinary replies and commit.
 */
#include "backend/local/services/ProcedureRunner.h"

#include "backend/local/services/ProcedureArguments.h"
#include "backend/local/store/Database.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace velto::local {

std::optional<Result<QVariant>> ProcedureRunner::admit(const QString& name, const QVariantMap& params,
                                                       const Caller& caller, const QStringList& required)
{
    if (auto st = procedure::requireParams(name, params, required); !st)
        return Result<QVariant>(st.error());
    // The refusal is a successful result holding a reply map, unlike the error above; an empty
    // optional tells the caller to continue.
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

Result<std::optional<QString>> ProcedureRunner::requestKey(const QVariantMap& params,
                                                           const ProcedureArguments& args)
{
    const QVariant given = params.value(QStringLiteral("p_request_key"));
    // Null, empty or whitespace-only text means no key, and the call then runs without repeat
    // protection.
    if (given.isNull() || (given.typeId() == QMetaType::QString && given.toString().trimmed().isEmpty()))
        return std::optional<QString>();
    auto key = args.coerced("debt_payments", "request_key", given);
    if (!key)
        return key.error();
    return std::optional<QString>(key->toString());
}

Result<QVariant> ProcedureRunner::transaction(const QString& uid, const std::optional<QString>& key,
                                              const Work& work) const
{
    if (!key)
        return transaction(work);
    return transaction([&]() -> Result<QVariantMap> {
        auto kept = m_db.scalar(
            QStringLiteral("SELECT reply FROM request_replies WHERE user_id = ? AND request_key = ?"),
            {uid, *key});
        if (!kept)
            return kept.error();
        // An invalid value means no reply is stored under this key, so the work has to run.
        if (kept->isValid())
            return QJsonDocument::fromJson(kept->toString().toUtf8()).object().toVariantMap();
        auto reply = work();
        // Errors and refusals leave before the INSERT, so the key stays free for another try.
        if (!reply || reply->value(QStringLiteral("success")) != QVariant(true))
            return reply;
        const QString text = QString::fromUtf8(
            QJsonDocument(QJsonObject::fromVariantMap(*reply)).toJson(QJsonDocument::Compact));
        // If the reply can't be stored, the error undoes the work as well; otherwise a repeat
        // would find no reply and do the work twice.
        if (auto st = m_db.run(
                QStringLiteral("INSERT INTO request_replies (user_id, request_key, reply, created_at) "
                               "VALUES (?, ?, ?, ?)"),
                {uid, *key, text, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)});
            !st)
            return st.error();
        return reply;
    });
}

} // namespace velto::local
