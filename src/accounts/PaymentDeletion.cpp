/*
 * Deletes one payment through one of two procedures of the store: move_payment_to_trash, meant for
 * a contract with nothing left to pay, or restore_payment_tx, which gives the amount back.
 * readRemaining() comes first: without it m_remaining stays 0 and only the store's own refusal
 * stops the bin way. Each way raises its flag at the start and lowers it at the end, and changed()
 * lets a listener follow busy(). A backend wait can outlast this object, so members are touched
 * after one only once the guard was asked.
 */
#include "accounts/PaymentDeletion.h"

#include "accounts/PaymentsLogState.h"
#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/Identity.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/ResumeGuard.h"

namespace velto::accounts {

namespace {

QString replyError(const QVariant& reply)
{
    // A reply that is no map converts to an empty one; the text is then empty too and matches none
    // of the error codes compared below.
    return reply.toMap().value(QStringLiteral("error")).toString();
}

bool replySucceeded(const QVariant& reply)
{
    const QVariant ok = reply.toMap().value(QStringLiteral("success"));
    // Only a real boolean counts. The text "true" or the number 1 would pass toBool() alone; the
    // type test makes them a failure.
    return ok.typeId() == QMetaType::Bool && ok.toBool();
}

QVariantMap procedureParams(const QString& paymentId, const QString& userId)
{
    QVariantMap params;
    params.insert(QStringLiteral("p_payment_id"), paymentId);
    params.insert(QStringLiteral("p_user_id"), userId);
    return params;
}

} // namespace

PaymentDeletion::PaymentDeletion(AppContext& context, PaymentsLogState* log, RowMap payment, QObject* parent)
    : QObject(parent), m_context(context), m_log(log), m_payment(std::move(payment))
{}

bool PaymentDeletion::canRefund() const
{
    // Two locks: this object's own flags, and the flag on the log, which other deletions over the
    // same log see as well. Once the log is gone only the first counts.
    return !busy() && !(m_log && m_log->refundRunning());
}

void PaymentDeletion::setDeleting(bool on)
{
    m_deleting = on;
    emit changed();
}

void PaymentDeletion::setRestoring(bool on)
{
    m_restoring = on;
    emit changed();
}

QCoro::Task<> PaymentDeletion::readRemaining()
{
    const ResumeGuard guard(this);
    const QVariant contractId = m_payment.value(QStringLiteral("installment_id"));
    auto row = co_await m_context.backend.from(QStringLiteral("installments"))
                   .select(QStringLiteral("remaining_amount"))
                   .eq(QStringLiteral("id"), contractId)
                   .maybeSingle();
    if (guard.gone())
        co_return;
    // Reset before the test, so that a second read that fails does not keep the amount of the
    // first.
    m_remaining = 0;
    if (row.ok() && row.value())
        m_remaining = parseAmount(row.value()->text(QStringLiteral("remaining_amount")));
    emit changed();
}

QCoro::Task<> PaymentDeletion::movePaymentToTrash()
{
    if (busy())
        co_return;
    const ResumeGuard guard(this);
    setDeleting(true);
    // A known debt ends the way without a call to the store: 250 stops here, 0 goes on. The flag
    // has to come down on this path too, or busy() would stay true and close both ways for good.
    if (m_remaining > 0) {
        emit closeRequested();
        emit notice(Notice::failure(owesText()));
        setDeleting(false);
        co_return;
    }
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    QString failure;
    bool moved = false;
    if (!userId) {
        failure = QStringLiteral("لا يوجد UserID");
    } else {
        const QVariantMap params = procedureParams(m_payment.text(QStringLiteral("id")), *userId);
        Result<QVariant> reply =
            co_await m_context.backend.rpc(QStringLiteral("move_payment_to_trash"), params);
        if (guard.gone())
            co_return;
        if (!reply.ok())
            failure = errorDescription(reply.error());
        else if (replySucceeded(reply.value()))
            moved = true;
        else if (replyError(reply.value()) == QLatin1String("remaining_not_zero")) {
            // The contract was paid into again since the dialog opened: the store refused.
            emit closeRequested();
            emit notice(Notice::failure(owesText()));
            setDeleting(false);
            co_return;
        } else if (replyError(reply.value()) == QLatin1String("payment_not_found"))
            failure = QStringLiteral("الدفعة غير موجودة");
        else
            failure = QStringLiteral("فشل العملية");
    }
    if (moved && m_log) {
        // The log is read again before the dialog is asked to close and the success is told.
        QPointer<PaymentsLogState> log = m_log;
        co_await log->reloadForPeriod();
        if (guard.gone())
            co_return;
    }
    // Reached after a move and after the failures that filled `failure`; closing is asked for in
    // both cases.
    emit closeRequested();
    emit notice(moved ? Notice::success(QStringLiteral("تم نقل الدفعة إلى سلة المهملات"))
                      : Notice::failure(QStringLiteral("حدث خطأ أثناء الحذف: ") + failure));
    setDeleting(false);
}

QCoro::Task<> PaymentDeletion::deletePaymentWithRefund()
{
    if (!canRefund())
        co_return;
    const ResumeGuard guard(this);
    // This copy lives in the coroutine, not in the object: after a wait m_log may no longer be
    // readable while the log still carries the raised flag.
    QPointer<PaymentsLogState> log = m_log;
    if (log)
        log->setRefundRunning(true);
    setRestoring(true);
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId) {
        emit notice(Notice::failure(QStringLiteral("لا يوجد UserID")));
    } else {
        const QString paymentId = m_payment.text(QStringLiteral("id"));
        diag::log(QStringLiteral("📦 payment_id: ") + paymentId);
        diag::log(QStringLiteral("📦 user_id: ") + *userId);
        const QVariantMap params = procedureParams(paymentId, *userId);
        Result<QVariant> reply = co_await m_context.backend.rpc(QStringLiteral("restore_payment_tx"), params);
        if (guard.gone()) {
            // The flag sits on the log and survives this object. Left up, it would keep
            // canRefund() false for every later deletion over that log.
            if (log)
                log->setRefundRunning(false);
            co_return;
        }
        if (!reply.ok()) {
            diag::log(QStringLiteral("❌ Exception أثناء الاسترجاع: ") + reply.error().toString());
            emit notice(Notice::failure(QStringLiteral("حدث خطأ أثناء العملية")));
        } else if (replySucceeded(reply.value())) {
            // The reload is a second wait, so the guard has to be asked a second time before any
            // signal is sent.
            if (log)
                co_await log->reloadForPeriod();
            if (guard.gone()) {
                if (log)
                    log->setRefundRunning(false);
                co_return;
            }
            emit closeRequested();
            emit notice(Notice::success(QStringLiteral("✅ تم حذف الدفعة واسترجاع المبلغ")));
        } else if (replyError(reply.value()) == QLatin1String("payment_not_found")) {
            // From here on the refusals send a notice but no closeRequested(), so the same payment
            // can be tried again once both flags are down.
            emit notice(Notice::warning(QStringLiteral("⚠️ الدفعة غير موجودة")));
        } else if (replyError(reply.value()) == QLatin1String("user_id_mismatch")) {
            emit notice(Notice::failure(
                QStringLiteral("⚠️ لا تملك صلاحية حذف هذه الدفعة")));
        } else {
            emit notice(Notice::failure(QStringLiteral("❌ فشل العملية")));
        }
    }
    // The log's flag goes down first: setRestoring(false) emits changed(), and a listener that
    // asks canRefund() at that moment must find both locks open.
    if (log)
        log->setRefundRunning(false);
    setRestoring(false);
}

} // namespace velto::accounts
