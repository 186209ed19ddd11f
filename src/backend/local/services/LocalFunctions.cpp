/*
 * Answers named function calls against the embedded store. invoke only wraps the synchronous
 * invokeNow, which turns the call away when the store is closed or a delegate asks for anything
 * but a notice, then passes the body to sendNotification or OtpService. A call that is not let in
 * comes back as an Error, while a function's own refusal is a FunctionResponse with an HTTP-style
 * status, so callers have to look at both.
 */
#include "backend/local/services/LocalFunctions.h"

#include "backend/ErrorCodes.h"
#include "backend/local/query/ValueCodec.h"
#include "backend/local/services/OtpService.h"
#include "backend/local/store/Database.h"
#include "backend/local/store/Schema.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"

namespace velto::local {

namespace {

FunctionResponse errorResponse(int status, const QString& why)
{
    return jsonResponse(status, {{QStringLiteral("error"), why}});
}

} // namespace

LocalFunctions::LocalFunctions(Database& db, OtpService& otp, const Clock& clock,
                               std::function<Caller()> caller)
    : m_db(db), m_otp(otp), m_clock(clock), m_caller(std::move(caller))
{}

QCoro::Task<Result<FunctionResponse>> LocalFunctions::invoke(const QString& name, const QJsonObject& body,
                                                             const QString& subPath)
{
    co_return invokeNow(name, body, subPath);
}

Result<FunctionResponse> LocalFunctions::invokeNow(const QString& name, const QJsonObject& body,
                                                   const QString& subPath)
{
    // Tested before the name is looked at, so even an unknown function answers with the store's
    // error while the store is closed.
    if (!m_db.isOpen())
        return storeNotOpen();
    // A delegate's session tells its merchant's linked customer of a payment, and calls nothing
    // else. In SQL, the check at the top of velto.invoke_function.
    if (name != QLatin1String("send_notification") && m_caller().isDelegate())
        return Error::of(errc::PermissionDenied,
                         QStringLiteral("permission denied for function %1").arg(name));
    if (name == QLatin1String("send_notification"))
        return sendNotification(body);
    // No session is asked for here, because a phone is verified before its account exists.
    if (name == QLatin1String("otp"))
        return m_otp.handle(subPath, body);
    return errorResponse(404, QStringLiteral("function not found"));
}

FunctionResponse LocalFunctions::sendNotification(const QJsonObject& body)
{
    // One copy serves the sign-in check, the link query and the insert, so the three cannot speak
    // of different users.
    const Caller caller = m_caller();
    if (caller.isAnonymous())
        return errorResponse(401, QStringLiteral("unauthorized"));
    const QJsonValue target = body.value(QStringLiteral("user_id"));
    const QJsonValue title = body.value(QStringLiteral("title"));
    const QJsonValue message = body.value(QStringLiteral("message"));
    // Title and message may be empty strings. The trim serves this test only; the target is bound
    // below exactly as it was sent.
    if (!target.isString() || target.toString().trimmed().isEmpty() || !title.isString() ||
        !message.isString())
        return errorResponse(400, QStringLiteral("user_id, title and message are required"));

    // Only a portal customer who approved this merchant's link receives its notices.
    const TableDef* links = Schema::instance().table(QStringLiteral("customer_links"));
    // A schema without the link table, its flag or the profile table can hold no approval, so the
    // answer is the 403 of an unlinked customer and not a failed query.
    const ColumnDef* active = links ? links->column(QStringLiteral("is_active")) : nullptr;
    if (!active || !Schema::instance().table(QStringLiteral("Customer_full_profile")))
        return errorResponse(403, QStringLiteral("not allowed"));
    auto activeValue = coerceForColumn(*active, true);
    if (!activeValue)
        return errorResponse(500, QStringLiteral("internal"));
    auto linked =
        m_db.scalar(QStringLiteral("SELECT 1 FROM customer_links l JOIN \"Customer_full_profile\" c "
                                   "ON c.id = l.customer_profile_id WHERE l.customer_profile_id = ? "
                                   "AND l.user_id = ? AND l.is_active = ? LIMIT 1"),
                    {target.toString(), caller.uid, *activeValue});
    if (!linked) {
        diag::log(QStringLiteral("❌ send_notification: ") + linked.error().message);
        return errorResponse(500, QStringLiteral("internal"));
    }
    // An invalid value means the query found no row: no such customer, a link to another merchant,
    // or one not active. The three share one reply.
    if (!linked->isValid())
        return errorResponse(403, QStringLiteral("not allowed"));

    Status st = m_db.transaction([&] {
        return m_db.run(
            QStringLiteral("INSERT INTO function_notices(sender_id, target_id, title, message, created_at) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {caller.uid, target.toString(), title.toString(), message.toString(),
             m_clock.now().toUTC().toString(Qt::ISODateWithMs)});
    });
    if (!st) {
        diag::log(QStringLiteral("❌ send_notification: ") + st.error().message);
        return errorResponse(500, QStringLiteral("internal"));
    }
    // The id is read after the transaction, so no other insert may be placed between the two.
    return jsonResponse(200,
                        {{QStringLiteral("success"), true}, {QStringLiteral("id"), m_db.lastInsertRowId()}});
}

} // namespace velto::local
