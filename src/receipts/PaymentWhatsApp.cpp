/*
 * Turns a received payment into a WhatsApp message to the customer and opens the chat. The send
 * reads the customer's phone, then the merchant's template, fills in the placeholders and hands
 * the finished link to the system. The phone comes first, so a customer without one ends the run
 * before the template is requested. Each failure ends the run with a notice, and failed reads or a
 * failed opening also leave their reason in the log.
 */
#include "receipts/PaymentWhatsApp.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/ExternalUrl.h"
#include "common/Identity.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/WhatsApp.h"

namespace velto::receipts {

namespace {

const QString kNoPhone = QStringLiteral("⚠️ هذا العميل لا يملك رقم هاتف");
const QString kNotOpened = QStringLiteral("حدث خطأ أثناء فتح واتساب");
const QString kNoData =
    QStringLiteral("⚠️ لا توجد بيانات قسط لإرسال رسالة واتساب");

// Amounts of the message: whole dinars with thousands separators, as WhatsApp shows them.
QString messageAmount(double value)
{
    return formatNumber(value, QStringLiteral("#,##0"));
}

// One text column of at most one row; a missing row or value is "".
QCoro::Task<Result<QString>> readText(QueryBuilder request, QString column)
{
    request.limit(1);
    const Result<std::optional<RowMap>> row = co_await request.maybeSingle();
    // A failed read stays an error while a missing row becomes an empty text, so the caller can
    // tell a broken request from a customer without a phone or a merchant without a template.
    if (!row.ok())
        co_return row.error();
    co_return row->has_value() ? (*row)->text(column) : QString();
}

} // namespace

QString builtInPaymentMessage()
{
    // The words after each @ must match the placeholders in paymentWhatsAppText letter for letter;
    // one that differs would reach the customer unreplaced.
    const QStringList lines{
        QStringLiteral("مرحباً @اسم العميل،"),
        QStringLiteral("تم استلام مبلغ @المبلغ المدفوع من حسابكم."),
        QStringLiteral("الصنف: @الصنف"),
        QStringLiteral("تاريخ الدفع: @تاريخ الدفع"),
        QStringLiteral("المبلغ المتبقي: @المبلغ المتبقي"),
        QStringLiteral("تاريخ الاستحقاق: @تاريخ الاستحقاق"),
        QStringLiteral("@الملاحظة"),
        QStringLiteral("شكراً لتعاملكم معنا."),
    };
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

QString paymentWhatsAppText(const QString& storedTemplate, const PaymentReceiptData& receipt,
                            double amountPaid)
{
    QString text = storedTemplate.trimmed().isEmpty() ? builtInPaymentMessage() : storedTemplate;
    // In this order: a placeholder that arrives inside an earlier value is replaced by a later step.
    const QString note = receipt.note.trimmed().isEmpty() ? QStringLiteral("لا توجد ملاحظات") : receipt.note;
    // An item whose text is "@الملاحظة" comes out as the note, because that step runs last, while
    // a note containing "@الصنف" keeps it as typed.
    text.replace(QStringLiteral("@اسم العميل"), receipt.customerName);
    text.replace(QStringLiteral("@المبلغ المدفوع"), messageAmount(amountPaid));
    text.replace(QStringLiteral("@الصنف"), receipt.item);
    text.replace(QStringLiteral("@تاريخ الدفع"), receipt.paymentDate);
    // A second placeholder for the same payment date; the built-in text uses only the one above.
    text.replace(QStringLiteral("@تاريخ التسديد"), receipt.paymentDate);
    text.replace(QStringLiteral("@تاريخ الاستحقاق"), receipt.dueDate);
    // The receipt holds this amount as text, so it is parsed first: "25000.0" is shown as 25,000.
    text.replace(QStringLiteral("@المبلغ المتبقي"), messageAmount(parseAmount(receipt.remainingAfter)));
    text.replace(QStringLiteral("@الملاحظة"), note);
    return text;
}

// The receipt is taken by value because the coroutine still needs it after its awaits; the context
// is a reference and must outlive the run.
QCoro::Task<std::optional<Notice>> sendPaymentWhatsApp(AppContext& context, PaymentReceiptData receipt,
                                                       double amountPaid)
{
    const std::optional<QString> userId = storedUserId(context.prefs);
    BackendClient& backend = context.backend;

    QueryBuilder customer = backend.from(QStringLiteral("customers"));
    customer.select(QStringLiteral("cust_phone")).eq(QStringLiteral("id"), receipt.customerId);
    if (userId)
        customer.eq(QStringLiteral("user_id"), *userId);
    const Result<QString> phone = co_await readText(customer, QStringLiteral("cust_phone"));
    if (!phone.ok()) {
        diag::log(QStringLiteral("❌ تعذر قراءة هاتف العميل: ") + phone.error().message);
        co_return Notice::warning(kNoData);
    }
    if (phone->trimmed().isEmpty())
        co_return Notice::failure(kNoPhone);

    QueryBuilder message = backend.from(QStringLiteral("WhatsappMesseges_tasded"));
    message.select(QStringLiteral("messege")).eq(QStringLiteral("user_id"), userId.value_or(QString()));
    const Result<QString> stored = co_await readText(message, QStringLiteral("messege"));
    // Only a failed read stops here. A merchant with no stored template goes on with an empty
    // text, for which the built-in message steps in.
    if (!stored.ok()) {
        diag::log(QStringLiteral("❌ تعذر قراءة قالب رسالة التسديد: ") + stored.error().message);
        co_return Notice::warning(kNoData);
    }

    const QString text = paymentWhatsAppText(*stored, receipt, amountPaid);
    const QString number = toWhatsAppNumber(*phone);
    const QUrl link = buildWhatsAppLink(number, text, context.settings.whatsAppHost);
    // The message holds spaces, line breaks and Arabic letters, which a link must carry
    // percent-encoded.
    if (const Status opened = openExternalUrl(context.links, link.toString(QUrl::FullyEncoded)); !opened) {
        diag::log(QStringLiteral("❌ فشل في فتح واتساب: ") + opened.error().message);
        co_return Notice::failure(kNotOpened);
    }
    co_return std::nullopt;
}

} // namespace velto::receipts
