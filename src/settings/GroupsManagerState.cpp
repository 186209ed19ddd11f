/*
 * Reads and changes the signed-in user's rows in the groups table, keeping the last list read in
 * m_groups. Each request carries the user's id, as a filter or as a column of the new row. A
 * successful write does not edit m_groups; it starts a fresh read, and changed is emitted when
 * that read is taken over. These methods are coroutines, so after each wait they check that the
 * object still exists before using its members. Request failures are logged and sent out as
 * notices.
 */
#include "settings/GroupsManagerState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "settings/SettingsErrors.h"

namespace velto::settings {

namespace {

const QString kGroups = QStringLiteral("groups");
const QString kId = QStringLiteral("id");
const QString kUserId = QStringLiteral("user_id");
const QString kName = QStringLiteral("group_name");

} // namespace

GroupsManagerState::GroupsManagerState(AppContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{}

QCoro::Task<> GroupsManagerState::loadManagedGroups()
{
    const ResumeGuard guard(this);
    // Numbers this read so that a later one can overtake it. If read 1 is still waiting when an
    // addition starts read 2, the answer to 1 finds the counter at 2 and is dropped. Counting
    // before the sign-in check also cancels a waiting read when the user is gone.
    const int generation = ++m_loadGeneration;
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId) {
        m_groups.clear();
        m_loaded = true;
        Q_EMIT changed();
        co_return;
    }
    QueryBuilder request = m_context.backend.from(kGroups);
    request.select(QStringLiteral("*"))
        .eq(kUserId, *userId)
        .order(QStringLiteral("created_at"), SortOrder::Desc);
    Result<RowList> rows = co_await request.execute();
    // Only the newest read shows: an older one answering late would put back a list already
    // changed.
    if (guard.gone() || generation != m_loadGeneration)
        co_return;
    if (!rows.ok()) {
        diag::log(QStringLiteral("❌ تعذر قراءة المجموعات: ") + rows.error().toString());
        Q_EMIT notice(
            Notice::failure(QStringLiteral("تعذر تحميل المجموعات: ") + writeFailureText(rows.error())));
    } else {
        m_groups = std::move(*rows);
    }
    // Set after a failed read too, so the view leaves its loading page whatever the outcome.
    m_loaded = true;
    Q_EMIT changed();
}

QCoro::Task<bool> GroupsManagerState::addGroup(QString name)
{
    const QString trimmed = name.trimmed();
    // These refusals are silent, and they come before m_adding is set, so none of them can leave
    // the state marked as busy.
    if (trimmed.isEmpty() || m_adding)
        co_return false;
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return false;
    const ResumeGuard guard(this);
    m_adding = true;
    // Announces the busy state before the request waits, so the view can disable its save button
    // in time.
    Q_EMIT changed();
    RowMap row;
    row.insert(kName, trimmed);
    row.insert(kUserId, *userId);
    QueryBuilder request = m_context.backend.from(kGroups);
    request.insert(row);
    const Result<RowList> written = co_await request.execute();
    if (guard.gone())
        co_return false;
    // Cleared before the result is examined, so success and failure both make the next addition
    // possible.
    m_adding = false;
    Q_EMIT changed();
    if (!written.ok()) {
        diag::log(QStringLiteral("❌ فشل إضافة المجموعة: ") + written.error().toString());
        Q_EMIT notice(
            Notice::failure(QStringLiteral("❌ فشل حفظ المجموعة: ") + writeFailureText(written.error())));
        co_return false;
    }
    // Started but not awaited: the caller learns of the success at once, and the new list arrives
    // later through changed.
    loadManagedGroups();
    co_return true;
}

QCoro::Task<bool> GroupsManagerState::deleteGroup(RowMap group)
{
    const QString userId = storedUserId(m_context.prefs).value_or(QString());
    if (userId.trimmed().isEmpty())
        co_return false;
    const ResumeGuard guard(this);
    AppContext& context = m_context;
    const QString groupId = group.text(kId);

    // A courtesy for the message; the store itself refuses to delete a group a contract names.
    QueryBuilder users = context.backend.from(QStringLiteral("installments"));
    // One matching row is enough to refuse, so no more are asked for.
    users.select(kId).eq(QStringLiteral("group_id"), groupId).eq(kUserId, userId).limit(1);
    const Result<RowList> used = co_await users.execute();
    if (guard.gone())
        co_return false;
    // A failed check stops the deletion, since it leaves open whether the group is in use.
    if (!used.ok()) {
        diag::log(QStringLiteral("❌ تعذر فحص أقساط المجموعة: ") + used.error().toString());
        Q_EMIT notice(
            Notice::failure(QStringLiteral("❌ فشل حذف المجموعة: ") + writeFailureText(used.error())));
        co_return false;
    }
    if (!used->isEmpty()) {
        Q_EMIT notice(Notice::failure(inUseText()));
        co_return false;
    }

    QueryBuilder removal = context.backend.from(kGroups);
    removal.remove().eq(kId, groupId).eq(kUserId, userId);
    const Result<RowList> removed = co_await removal.execute();
    if (guard.gone())
        co_return false;
    // Only an error counts as failure here. A deletion that matched no row passes as success, and
    // the read that follows brings the list up to date.
    if (!removed.ok()) {
        diag::log(QStringLiteral("❌ فشل حذف المجموعة: ") + removed.error().toString());
        // A contract filed under the group since the check.
        if (removed.error().code == errc::ForeignKeyViolation)
            Q_EMIT notice(Notice::failure(inUseText()));
        else
            Q_EMIT notice(
                Notice::failure(QStringLiteral("❌ فشل حذف المجموعة: ") + writeFailureText(removed.error())));
        co_return false;
    }
    loadManagedGroups();
    co_return true;
}

QCoro::Task<bool> GroupsManagerState::renameGroup(RowMap group, QString newName)
{
    diag::log(QStringLiteral("🟡 تم الضغط على زر التعديل"));
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    // An absent and an empty user id are both refused, so the update is not sent with an empty
    // owner filter.
    if (!userId || userId->isEmpty()) {
        diag::log(QStringLiteral("⚠️ userId فارغ"));
        co_return false;
    }
    const QString name = newName.trimmed();
    if (name.isEmpty()) {
        diag::log(QStringLiteral("⚠️ الاسم فارغ"));
        co_return false;
    }
    const QString groupId = group.text(kId);
    diag::log(QStringLiteral("group id: %1, user id: %2, new name: %3, old name: %4")
                  .arg(groupId, *userId, name, group.text(kName)));
    const ResumeGuard guard(this);
    RowMap values;
    values.insert(kName, name);
    QueryBuilder request = m_context.backend.from(kGroups);
    // The select asks for the id of the changed row. Without it an update that matched nothing
    // could not be told from a real one by the empty check below.
    request.update(values).eq(kId, groupId).eq(kUserId, *userId).select(kId);
    Result<RowList> written = co_await request.execute();
    if (guard.gone())
        co_return false;
    // A group deleted meanwhile changes nothing: no success to report.
    if (written.ok() && written->isEmpty())
        written = Error::of(errc::SingleRow, QStringLiteral("the group is no longer there"));
    if (!written.ok()) {
        diag::log(QStringLiteral("❌ حدث خطأ أثناء التعديل: ") + written.error().toString());
        Q_EMIT notice(
            Notice::failure(QStringLiteral("❌ فشل تعديل المجموعة: ") + writeFailureText(written.error())));
        co_return false;
    }
    diag::log(QStringLiteral("✅ تم التحديث بنجاح"));
    loadManagedGroups();
    co_return true;
}

} // namespace velto::settings
