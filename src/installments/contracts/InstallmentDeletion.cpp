/*
 * Asks the backend to archive and delete one contract and turns whatever comes back into a
 * DeleteOutcome with a text for the merchant. A failed call goes through failureReason, while a
 * completed call goes through fromReply, since the store can still refuse in its reply. Both paths
 * share failed(), which logs the technical text and shows only the readable reason.
 */
#include "installments/contracts/InstallmentDeletion.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Diagnostics.h"

namespace velto::installments {

namespace {

DeleteOutcome outcome(DeleteOutcome::Kind kind, const QString& text)
{
    DeleteOutcome out;
    out.kind = kind;
    out.text = text;
    return out;
}

const QString NotSignedIn = QStringLiteral("المستخدم غير مسجل دخول");
const QString NothingChanged = QStringLiteral("تعذر إتمام العملية، لم يتغير شيء");

// The store's error in words the merchant reads; its own text goes to the log only.
QString failureReason(const Error& error)
{
    if (error.code == errc::Network)
        return QStringLiteral("لا يوجد اتصال بالإنترنت");
    if (error.code == errc::Unauthorized)
        return NotSignedIn;
    return NothingChanged;
}

// Takes two texts on purpose: `logged` goes to the log and `reason` to the screen, so swapping
// them would show the raw error.
DeleteOutcome failed(const QString& logged, const QString& reason)
{
    diag::log(QStringLiteral("❌ فشل في حذف القسط: ") + logged);
    return outcome(DeleteOutcome::Kind::Failed, QStringLiteral("فشل في حذف القسط: ") + reason);
}

// Success is read first, then the error codes. A reply with neither key, such as an empty map,
// ends in the last line as a failure. Gone and refused are ordinary answers, so they skip failed()
// and are not logged.
DeleteOutcome fromReply(const QVariantMap& reply)
{
    if (reply.value(QStringLiteral("success")).toBool())
        return outcome(DeleteOutcome::Kind::Deleted, QStringLiteral("تم حذف القسط وكل دفعاته بنجاح"));
    const QString error = reply.value(QStringLiteral("error")).toString();
    if (error == QLatin1String("installment_not_found"))
        return outcome(DeleteOutcome::Kind::Gone, QStringLiteral("هذا القسط محذوف مسبقًا، لم يتغير شيء"));
    if (error == QLatin1String("remaining_not_zero"))
        return outcome(DeleteOutcome::Kind::Refused, remainingRefusalText());
    if (error == QLatin1String("user_id_mismatch"))
        return failed(error, NotSignedIn);
    return failed(error, NothingChanged);
}

} // namespace

// Shared with the check made before any dialog opens, so both refusals read the same.
QString remainingRefusalText()
{
    return QStringLiteral("❌ لا يمكن حذف هذا القسط لأنه يحتوي على مبلغ متبقي.");
}

QCoro::Task<DeleteOutcome> deleteInstallmentWithArchive(AppContext& context, RowMap row)
{
    const std::optional<QString> userId = storedUserId(context.prefs);
    // Without a stored user id nothing is sent, and the default outcome goes back.
    if (!userId)
        co_return DeleteOutcome{};
    QVariantMap params;
    params.insert(QStringLiteral("p_installment_id"), row.value(QStringLiteral("id")));
    params.insert(QStringLiteral("p_user_id"), *userId);
    const QString procedure = QStringLiteral("delete_installment_with_archive");
    const Result<QVariant> reply = co_await context.backend.rpc(procedure, params);
    // This covers only a call that brought no reply; a refusal by the store arrives as a normal
    // value and is handled below.
    if (!reply)
        co_return failed(reply.error().toString(), failureReason(reply.error()));
    co_return fromReply(reply->toMap());
}

} // namespace velto::installments
