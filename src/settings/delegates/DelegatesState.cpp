#include "settings/delegates/DelegatesState.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "common/PasswordGate.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"

#include <QJsonDocument>

namespace velto::settings {

namespace {

const QString table = QStringLiteral("delegates");
// Everything the manager shows; never the password.
const QString listed = QStringLiteral("id, user_id, username, isactive, created_at");
const QString fillEverything = QStringLiteral("الرجاء ملء جميع الحقول");
const QString nameTaken = QStringLiteral("⚠️ اسم المستخدم مستخدم مسبقًا");
const QString hasPayments = QStringLiteral("لا يمكن حذف هذا المندوب لأنه مرتبط بعمليات تسديد");

// Sets the busy flag for an action and clears it on every way out, telling the view each time.
class BusyFlag
{
public:
    BusyFlag(bool& flag, DelegatesState* state) : m_flag(flag), m_state(state), m_guard(state)
    {
        m_flag = true;
        Q_EMIT m_state->changed();
    }
    ~BusyFlag()
    {
        if (m_guard.gone())
            return;
        m_flag = false;
        Q_EMIT m_state->changed();
    }

private:
    bool& m_flag;
    DelegatesState* m_state;
    ResumeGuard m_guard;
};

} // namespace

QString hashDelegatePassword(const QString& password)
{
    return passwordDigest(password);
}

std::optional<QString> delegateUsernameRefusal(const QString& username)
{
    if (username.size() < 4)
        return QStringLiteral("اسم المستخدم يجب أن لا يقل عن 4 أحرف");
    for (const QChar ch : username)
        if (ch.unicode() >= 0x0600 && ch.unicode() <= 0x06FF)
            return QStringLiteral("اسم المستخدم يجب أن يكون باللغة الإنجليزية فقط");
    return std::nullopt;
}

DelegatesState::DelegatesState(AppContext& context, QObject* parent) : QObject(parent), m_context(context) {}

DelegatesState::Outcome DelegatesState::fail(const QString& what, const Error& error)
{
    diag::log(QStringLiteral("❌ ") + what + QStringLiteral(": ") + error.toString());
    Q_EMIT notice(Notice::failure(QStringLiteral("❌ تعذر ") + what + QStringLiteral("، حاول مرة أخرى")));
    return Outcome::Failed;
}

QCoro::Task<> DelegatesState::loadDelegates()
{
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId) {
        m_delegates = RowList();
        Q_EMIT changed();
        co_return;
    }
    const ResumeGuard guard(this);
    QList<Filter> filters;
    filters.append(Filter{QLatin1String("user_id"), FilterOp::Eq, *userId});
    Result<RowList> rows = co_await loadAllPages(m_context.backend, table, listed, filters);
    if (guard.gone())
        co_return;
    if (!rows.ok()) {
        // The list keeps what it showed (its ring before the first answer).
        diag::log(QStringLiteral("❌ فشل تحميل المندوبين: ") + rows.error().toString());
        co_return;
    }
    m_delegates = std::move(rows).value();
    Q_EMIT changed();
}

QCoro::Task<Result<std::optional<QString>>> DelegatesState::usernameRefusal(QString userId, QString username,
                                                                            std::optional<QString> except)
{
    if (auto refusal = delegateUsernameRefusal(username))
        co_return refusal;
    QueryBuilder request = m_context.backend.from(table);
    request.select(QStringLiteral("id"))
        .eq(QStringLiteral("username"), username)
        .eq(QStringLiteral("user_id"), userId);
    // An edit that keeps the delegate's own name is no clash.
    if (except)
        request.neq(QStringLiteral("id"), *except);
    request.limit(1);
    Result<RowList> found = co_await request.execute();
    if (!found.ok())
        co_return found.error();
    if (!found->isEmpty())
        co_return std::optional<QString>(nameTaken);
    co_return std::optional<QString>();
}

QCoro::Task<DelegatesState::Outcome> DelegatesState::addDelegate(QString username, QString password)
{
    if (m_busy)
        co_return Outcome::Ignored;
    const QString name = username.trimmed();
    const QString secret = password.trimmed();
    if (name.isEmpty() || secret.isEmpty()) {
        Q_EMIT notice(Notice::plain(fillEverything));
        co_return Outcome::Refused;
    }
    if (auto refusal = delegateUsernameRefusal(name)) {
        Q_EMIT notice(Notice::plain(*refusal));
        co_return Outcome::Refused;
    }
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return Outcome::Ignored;

    const ResumeGuard guard(this);
    const BusyFlag busy(m_busy, this);
    Result<std::optional<QString>> refusal = co_await usernameRefusal(*userId, name, std::nullopt);
    if (guard.gone())
        co_return Outcome::Ignored;
    if (!refusal.ok())
        co_return fail(QStringLiteral("إضافة المندوب"), refusal.error());
    if (*refusal) {
        Q_EMIT notice(Notice::plain(**refusal));
        co_return Outcome::Refused;
    }

    RowMap row;
    row.insert(QStringLiteral("username"), name);
    row.insert(QStringLiteral("password"), hashDelegatePassword(secret));
    row.insert(QStringLiteral("user_id"), *userId);
    row.insert(QStringLiteral("isactive"), true);
    QueryBuilder insert = m_context.backend.from(table);
    insert.insert(row).select(listed);
    Result<RowMap> added = co_await insert.single();
    if (guard.gone())
        co_return Outcome::Ignored;
    if (!added.ok()) {
        // Two devices adding the same name at once: the store's unique key says no.
        if (added.error().code == errc::UniqueViolation) {
            Q_EMIT notice(Notice::plain(nameTaken));
            co_return Outcome::Refused;
        }
        co_return fail(QStringLiteral("إضافة المندوب"), added.error());
    }
    diag::log(QStringLiteral("✅ Delegate added: ") +
              QString::fromUtf8(QJsonDocument(added->toJson()).toJson(QJsonDocument::Compact)));
    co_await loadDelegates();
    if (guard.gone())
        co_return Outcome::Done;
    Q_EMIT notice(Notice::plain(QStringLiteral("✅ تم إضافة المندوب بنجاح")));
    co_return Outcome::Done;
}

QCoro::Task<DelegatesState::Outcome> DelegatesState::updateDelegate(QString id, QString username,
                                                                    QString password)
{
    if (m_busy)
        co_return Outcome::Ignored;
    const QString name = username.trimmed();
    const QString secret = password.trimmed();
    if (name.isEmpty()) {
        Q_EMIT notice(Notice::plain(fillEverything));
        co_return Outcome::Refused;
    }
    if (auto refusal = delegateUsernameRefusal(name)) {
        Q_EMIT notice(Notice::plain(*refusal));
        co_return Outcome::Refused;
    }
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return Outcome::Ignored;

    const ResumeGuard guard(this);
    const BusyFlag busy(m_busy, this);
    Result<std::optional<QString>> refusal = co_await usernameRefusal(*userId, name, id);
    if (guard.gone())
        co_return Outcome::Ignored;
    if (!refusal.ok())
        co_return fail(QStringLiteral("تعديل المندوب"), refusal.error());
    if (*refusal) {
        Q_EMIT notice(Notice::plain(**refusal));
        co_return Outcome::Refused;
    }

    RowMap values;
    values.insert(QStringLiteral("username"), name);
    if (!secret.isEmpty())
        values.insert(QStringLiteral("password"), hashDelegatePassword(secret));
    QueryBuilder update = m_context.backend.from(table);
    update.update(values)
        .eq(QStringLiteral("id"), id)
        .eq(QStringLiteral("user_id"), *userId)
        .select(QStringLiteral("id"));
    Result<RowList> updated = co_await update.execute();
    if (guard.gone())
        co_return Outcome::Ignored;
    if (!updated.ok() && updated.error().code == errc::UniqueViolation) {
        Q_EMIT notice(Notice::plain(nameTaken));
        co_return Outcome::Refused;
    }
    if (!updated.ok())
        co_return fail(QStringLiteral("تعديل المندوب"), updated.error());
    if (updated->isEmpty())
        co_return fail(QStringLiteral("تعديل المندوب"),
                       Error::of(errc::SingleRow, QStringLiteral("no such delegate")));
    co_await loadDelegates();
    co_return Outcome::Done;
}

QCoro::Task<DelegatesState::Outcome> DelegatesState::setDelegateActive(QString id, bool active)
{
    if (m_busy)
        co_return Outcome::Ignored;
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return Outcome::Ignored;
    const ResumeGuard guard(this);
    const BusyFlag busy(m_busy, this);
    RowMap values;
    values.insert(QStringLiteral("isactive"), active);
    QueryBuilder update = m_context.backend.from(table);
    update.update(values)
        .eq(QStringLiteral("id"), id)
        .eq(QStringLiteral("user_id"), *userId)
        .select(QStringLiteral("id"));
    Result<RowList> updated = co_await update.execute();
    if (guard.gone())
        co_return Outcome::Ignored;
    if (!updated.ok() || updated->isEmpty()) {
        const Outcome failed = fail(
            QStringLiteral("تغيير حالة المندوب"),
            updated.ok() ? Error::of(errc::SingleRow, QStringLiteral("no such delegate")) : updated.error());
        Q_EMIT changed(); // the switch goes back to the stored value
        co_return failed;
    }
    co_await loadDelegates();
    if (guard.gone())
        co_return Outcome::Done;
    Q_EMIT switchNotice(
        Notice::plain(active ? QStringLiteral("✅ تم تفعيل المندوب") : QStringLiteral("⛔ تم تعطيل المندوب")));
    co_return Outcome::Done;
}

QCoro::Task<DelegatesState::Outcome> DelegatesState::deleteDelegate(QString id)
{
    if (m_busy)
        co_return Outcome::Ignored;
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId || userId->isEmpty())
        co_return Outcome::Ignored;
    const ResumeGuard guard(this);
    const BusyFlag busy(m_busy, this);
    QueryBuilder payments = m_context.backend.from(QStringLiteral("payments"));
    payments.select(QStringLiteral("id"))
        .eq(QStringLiteral("delegate_id"), id)
        .eq(QStringLiteral("user_id"), *userId)
        .limit(1);
    Result<RowList> taken = co_await payments.execute();
    if (guard.gone())
        co_return Outcome::Ignored;
    if (!taken.ok())
        co_return fail(QStringLiteral("حذف المندوب"), taken.error());
    if (!taken->isEmpty()) {
        Q_EMIT notice(Notice::plain(hasPayments));
        co_return Outcome::Refused;
    }
    QueryBuilder remove = m_context.backend.from(table);
    remove.remove().eq(QStringLiteral("id"), id).eq(QStringLiteral("user_id"), *userId);
    Result<RowList> removed = co_await remove.execute();
    if (guard.gone())
        co_return Outcome::Ignored;
    if (!removed.ok()) {
        // A payment taken since the check: the store keeps the delegate its payments name.
        if (removed.error().code == errc::ForeignKeyViolation) {
            Q_EMIT notice(Notice::plain(hasPayments));
            co_return Outcome::Refused;
        }
        co_return fail(QStringLiteral("حذف المندوب"), removed.error());
    }
    co_await loadDelegates();
    co_return Outcome::Done;
}

} // namespace velto::settings
