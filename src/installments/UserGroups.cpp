/*
 * Fetches the groups of the stored user from the backend and reduces each row to an id and a name.
 */
#include "installments/UserGroups.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"

namespace velto::installments {

QCoro::Task<Result<QList<GroupChoice>>> loadUserGroups(AppContext& context)
{
    const std::optional<QString> userId = storedUserId(context.prefs);
    // No stored user counts as success with an empty list, and no request is sent.
    if (!userId)
        co_return QList<GroupChoice>{};
    QueryBuilder request = context.backend.from(QStringLiteral("groups"));
    request.select(QStringLiteral("*"))
        .eq(QStringLiteral("user_id"), *userId)
        .order(QStringLiteral("created_at"), SortOrder::Desc, Nulls::Last);
    const Result<RowList> rows = co_await request.execute();
    // A failed request passes on its error, so callers can tell it from an empty list.
    if (!rows.ok())
        co_return rows.error();
    QList<GroupChoice> groups;
    groups.reserve(rows->size());
    for (const RowMap& row : *rows)
        groups.append({row.text(QStringLiteral("id")), row.text(QStringLiteral("group_name"))});
    co_return groups;
}

} // namespace velto::installments
