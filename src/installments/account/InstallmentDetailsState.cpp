/*
 * Holds one contract row together with what is read or changed after its page opens: payments,
 * photo, type and receipt data. The loaders query by contract id and signed-in user, write their
 * results into the members and emit changed(), the cue to read the getters again. Each await is
 * followed by a guard test before members are touched, since the object can be gone by then. A new
 * type is shown first and saved after, and it reaches the row only when the store confirms it.
 */
#include "installments/account/InstallmentDetailsState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"

namespace velto::installments {

// The `customers` part has to stay: reloadContract() replaces the whole row with these columns,
// and lastPaymentReceipt() takes the customer's name from it. Without it a receipt made after a
// reload would carry the fallback name.
QString contractPageColumns()
{
    return QStringLiteral(
        "id, customer_id, sponsor_name, group_id, item_type, notes, sale_price, interest_rate, "
        "total_with_interest, monthly_payment, remaining_amount, start_date, due_date, "
        "user_id, created_at, installment_type, customers(cust_name), "
        "groups:fk_installments_group(group_name)");
}

// m_currentType is read from m_row and not from the moved-from parameter. This works because m_row
// is declared before m_currentType, and members are initialised in the order of their declaration.
InstallmentDetailsState::InstallmentDetailsState(AppContext& context, RowMap row, QObject* parent)
    : QObject(parent), m_context(context), m_row(std::move(row)),
      m_currentType(m_row.text(QStringLiteral("installment_type")))
{
    diag::log(QStringLiteral("🔥 installment_type from previous screen: ") +
              m_row.text(QStringLiteral("installment_type")));
    diag::log(QStringLiteral("🔥 _installmentType inside state: ") + m_currentType);
}

void InstallmentDetailsState::setItemImage(const std::optional<QString>& image)
{
    m_itemImage = image;
    emit changed();
}

void InstallmentDetailsState::setEditSaving(bool saving)
{
    if (m_editSaving == saving)
        return;
    m_editSaving = saving;
    emit changed();
}

void InstallmentDetailsState::start()
{
    // Both tasks run up to their first suspension here and go on by themselves, so either may
    // finish first.
    loadContractPayments();
    loadContractExtras();
}

QCoro::Task<bool> InstallmentDetailsState::loadContractPayments()
{
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return false;
    const ResumeGuard guard(this);
    const Result<RowList> rows =
        co_await loadContractPaymentRows(m_context, *userId, m_row.text(QStringLiteral("id")));
    if (guard.gone() || !rows)
        co_return false;
    // One read feeds three results: the sum, the last payment by order of recording, and the list
    // by payment day. A payment recorded last but dated earlier can therefore be m_last without
    // standing at the end of m_payments.
    m_totalPaid = paidTotal(*rows);
    m_last = lastPaymentOf(newestRecordedFirst(*rows));
    m_payments = byPaymentDate(*rows);
    m_paymentsLoading = false;
    emit changed();
    co_return true;
}

QCoro::Task<> InstallmentDetailsState::loadContractExtras()
{
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return;
    const ResumeGuard guard(this);
    m_extrasLoading = true;
    emit changed();
    QueryBuilder request = m_context.backend.from(QStringLiteral("installments"));
    request.select(QStringLiteral("image_base64, installment_type"))
        .eq(QStringLiteral("id"), m_row.value(QStringLiteral("id")))
        .eq(QStringLiteral("user_id"), *userId);
    const Result<std::optional<RowMap>> extras = co_await request.maybeSingle();
    if (guard.gone() || !extras)
        co_return;
    const RowMap found = extras->value_or(RowMap());
    const QString image = found.text(QStringLiteral("image_base64"));
    m_itemImage = image.isEmpty() ? std::nullopt : std::optional<QString>(image);
    m_currentType = found.text(QStringLiteral("installment_type"));
    m_extrasLoading = false;
    diag::log(QStringLiteral("🔥 installment_type from DB: ") + m_currentType);
    emit changed();
}

QCoro::Task<> InstallmentDetailsState::reloadContract()
{
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return;
    const ResumeGuard guard(this);
    QueryBuilder request = m_context.backend.from(QStringLiteral("installments"));
    request.select(contractPageColumns())
        .eq(QStringLiteral("id"), m_row.value(QStringLiteral("id")))
        .eq(QStringLiteral("user_id"), *userId);
    const Result<std::optional<RowMap>> fresh = co_await request.maybeSingle();
    if (guard.gone() || !fresh || !*fresh)
        co_return;
    // Replaces the row as a whole; a failed read or a contract not found has returned above and
    // keeps the old one.
    m_row = **fresh;
    emit changed();
}

QCoro::Task<> InstallmentDetailsState::updateInstallmentType(QString type)
{
    if (m_typeSaving || type == m_currentType)
        co_return;
    const QString previous = m_currentType;
    m_typeSaving = true;
    // Going from type A to B, currentType() is B from here on while the row still holds A. A
    // confirmed save writes B into the row; a failed one puts A back from `previous`.
    m_currentType = type;
    emit changed();

    const ResumeGuard guard(this);
    bool saved = false;
    // With nobody signed in `saved` stays false, and the failure path below undoes the choice.
    if (const std::optional<QString> userId = storedUserId(m_context.prefs)) {
        RowMap values;
        values.insert(QStringLiteral("installment_type"), type);
        QueryBuilder request = m_context.backend.from(QStringLiteral("installments"));
        // The select() on the update asks for the ids of the written rows, which lets the test
        // below tell a real write from one that matched no row.
        request.update(values)
            .eq(QStringLiteral("id"), m_row.value(QStringLiteral("id")))
            .eq(QStringLiteral("user_id"), *userId)
            .select(QStringLiteral("id"));
        const Result<RowList> updated = co_await request.execute();
        if (guard.gone())
            co_return;
        // A contract the store did not write (another merchant's) is no saved change either.
        saved = updated.ok() && !updated->isEmpty();
    }
    if (saved) {
        m_row.insert(QStringLiteral("installment_type"), type);
        emit message(QStringLiteral("تم تحديث نوع القسط إلى ") + installmentTypeName(type), false);
        emit contractSaved();
    } else {
        m_currentType = previous;
        emit message(typeSaveFailedMessage(), true);
    }
    // Cleared before the last changed(), so that whoever redraws on that signal finds the save
    // finished.
    m_typeSaving = false;
    emit changed();
}

QCoro::Task<std::optional<PaymentReceipt>> InstallmentDetailsState::lastPaymentReceipt()
{
    const ResumeGuard guard(this);
    // A receipt of the payments as they stood before is no receipt of the last payment: a failed
    // reload opens none.
    const bool loaded = co_await loadContractPayments();
    if (guard.gone() || !loaded)
        co_return std::nullopt;
    diag::log(QStringLiteral("🟢 بيانات الطباعة:"));
    diag::log(QStringLiteral("ID: ") + m_row.text(QStringLiteral("customer_id")));
    diag::log(QStringLiteral("📌📌📌 الملاحظة التي سيتم إرسالها للطابعة: : ") + m_last.note);
    PaymentReceipt receipt;
    // The name comes from the customer record embedded in the row; an empty one is replaced, so
    // the receipt does not carry a blank.
    const QString name = m_row.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name"));
    receipt.customerName = name.isEmpty() ? QStringLiteral("غير معروف") : name;
    receipt.item = m_row.text(QStringLiteral("item_type"));
    receipt.remainingAfter = m_row.text(QStringLiteral("remaining_amount"));
    receipt.amountPaid = m_last.amount;
    receipt.paymentDate = m_last.date;
    receipt.dueDate = m_row.text(QStringLiteral("due_date"));
    receipt.customerId = m_row.text(QStringLiteral("customer_id"));
    receipt.note = m_last.note;
    co_return receipt;
}

} // namespace velto::installments
