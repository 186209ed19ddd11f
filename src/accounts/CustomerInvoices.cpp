/*
 * Opens a WhatsApp chat with a customer, holding a ready summary of one contract or of all their
 * contracts, starting from a payment row. Both senders take the same path: find the recipient,
 * query the figures, build the text, then hand the link over. An empty answer means the path ran
 * to its end; otherwise the caller gets a notice to show. Backend errors are logged in detail and
 * shown as a general failure, while missing data gets a plain notice of its own.
 */
#include "accounts/CustomerInvoices.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/WhatsApp.h"
#include "platform/ExternalLinks.h"

namespace velto::accounts {

namespace {

// A missing or null column counts as 0, so a row without its embedded contract gives zero amounts
// instead of stopping the summary.
double moneyOf(const QVariant& v)
{
    return (v.isValid() && !v.isNull()) ? parseAmount(v.toString()) : 0;
}

// The customer's phone and name, or the refusal to show.
struct Recipient
{
    // Number and name are filled only when both refusal and error are empty, so callers test those
    // two first.
    QString number;
    QString name;
    // Shown to the merchant as it stands.
    std::optional<Notice> refusal;
    // Left for the sender to log, since each sender words its own failure notice.
    std::optional<Error> error;
};

// The id is taken by value so that it lives in the coroutine across the await. The context is only
// referenced and must outlive the task.
QCoro::Task<Recipient> recipientOf(const AppContext& context, QString customerId)
{
    Recipient who;
    const QueryBuilder query = context.backend.from(QStringLiteral("customers"))
                                   .select(QStringLiteral("cust_phone, cust_name"))
                                   .eq(QStringLiteral("id"), customerId);
    // No matching customer is not an error here: the result is ok and holds an empty optional.
    Result<std::optional<RowMap>> row = co_await query.maybeSingle();
    if (!row.ok()) {
        who.error = row.error();
        co_return who;
    }
    // A missing row and a blank phone both end as an empty string and get the same refusal. Past
    // that check the row is known to exist, so the name can be read from it without another test.
    const QString phone = row.value() ? row.value()->text(QStringLiteral("cust_phone")).trimmed() : QString();
    if (phone.isEmpty()) {
        who.refusal =
            Notice::plain(QStringLiteral("⚠️ هذا العميل لا يملك رقم هاتف"));
        co_return who;
    }
    who.number = toWhatsAppNumber(phone);
    who.name = row.value()->text(QStringLiteral("cust_name")).trimmed();
    co_return who;
}

// Prefers the name embedded in the queried row, then the one from the customer lookup, then a
// general word for "customer". A name of spaces only counts as missing; the second argument
// arrives already trimmed.
QString nameOr(const QString& embedded, const QString& fromCustomer)
{
    if (!embedded.trimmed().isEmpty())
        return embedded.trimmed();
    if (!fromCustomer.isEmpty())
        return fromCustomer;
    return QStringLiteral("العميل");
}

void openChat(const AppContext& context, const QString& number, const QString& message)
{
    // Whether an application took the link is not told to the merchant.
    if (context.links)
        context.links->openUrl(buildWhatsAppLink(number, message, context.settings.whatsAppHost));
}

} // namespace

// The text is joined with + rather than filled in through arg(), so a "%1" inside a customer's
// name stays as typed.
QString invoiceSummaryText(const QString& name, double total, double remaining)
{
    return QStringLiteral("تقرير الفاتورة للعميل ") + name + QStringLiteral(" بمبلغ كلي ") +
           formatAmount(total) + QStringLiteral(" ومتبقي ") + formatAmount(remaining) +
           QStringLiteral(" د.ع");
}

// The contract count is written as a plain number; only the amount goes through the money format.
QString allInvoicesSummaryText(const QString& name, int contracts, double remaining)
{
    return QStringLiteral("تقرير جميع فواتير الأقساط للعميل ") + name + QStringLiteral("، بعدد ") +
           QString::number(contracts) + QStringLiteral(" فواتير، وإجمالي متبقي ") + formatAmount(remaining) +
           QStringLiteral(" د.ع.");
}

// The payment is held by value because its ids are read again after the first await.
QCoro::Task<std::optional<Notice>> sendInvoiceSummaryWhatsApp(const AppContext& context, RowMap payment)
{
    // The detailed reason goes to the log only; the merchant sees the general text.
    const auto failed = [](const QString& why) -> std::optional<Notice> {
        diag::log(QStringLiteral("❌ فشل إرسال الفاتورة على واتساب: ") + why);
        return Notice::failure(QStringLiteral("❌ حدث خطأ أثناء إرسال الفاتورة على الواتساب"));
    };
    const Recipient who = co_await recipientOf(context, payment.text(QStringLiteral("customer_id")));
    if (who.error)
        co_return failed(who.error->toString());
    if (who.refusal)
        co_return who.refusal;
    // Narrowed to the payment's own customer, contract and user, so every row returned shares one
    // installment_id.
    const QueryBuilder query =
        context.backend.from(QStringLiteral("payments"))
            .select(QStringLiteral(
                "*, installments(item_type, total_with_interest, remaining_amount, sale_price), "
                "customers(cust_name)"))
            .eq(QStringLiteral("customer_id"), payment.value(QStringLiteral("customer_id")))
            .eq(QStringLiteral("installment_id"), payment.value(QStringLiteral("installment_id")))
            .eq(QStringLiteral("user_id"), payment.value(QStringLiteral("user_id")))
            .order(QStringLiteral("payment_date"), SortOrder::Asc);
    Result<RowList> rows = co_await query.execute();
    if (!rows.ok())
        co_return failed(rows.error().toString());
    if (rows.value().isEmpty())
        co_return Notice::plain(QStringLiteral("لا توجد بيانات لعرضها لهذا القسط"));
    // One row is enough, since the totals come from the embedded contract and not from adding up
    // payments. The reference points into rows, which must stay alive until the text is built.
    const RowMap& first = rows.value().first();
    const RowMap contract = first.embedded(QStringLiteral("installments"));
    const QString name =
        nameOr(first.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")), who.name);
    openChat(context, who.number,
             invoiceSummaryText(name, moneyOf(contract.value(QStringLiteral("total_with_interest"))),
                                moneyOf(contract.value(QStringLiteral("remaining_amount")))));
    co_return std::nullopt;
}

// Unlike the single-contract summary, this one queries the contracts themselves, so contracts
// without any payment are included too.
QCoro::Task<std::optional<Notice>> sendAllInvoicesSummaryWhatsApp(const AppContext& context, RowMap payment)
{
    const auto failed = [](const QString& why) -> std::optional<Notice> {
        diag::log(QStringLiteral("❌ فشل إرسال جميع الفواتير عبر واتساب: ") + why);
        return Notice::failure(QStringLiteral("❌ حدث خطأ أثناء إرسال تقرير الفواتير على الواتساب"));
    };
    const Recipient who = co_await recipientOf(context, payment.text(QStringLiteral("customer_id")));
    if (who.error)
        co_return failed(who.error->toString());
    if (who.refusal)
        co_return who.refusal;
    // The user id comes from the stored preferences, not from the payment row, and without one no
    // contracts are queried.
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId)
        co_return Notice::plain(QStringLiteral("لا يمكن تحديد هوية المستخدم"));
    const QueryBuilder query =
        context.backend.from(QStringLiteral("installments"))
            .select(QStringLiteral(
                "id, item_type, total_with_interest, remaining_amount, sale_price, customers(cust_name)"))
            .eq(QStringLiteral("customer_id"), payment.value(QStringLiteral("customer_id")))
            .eq(QStringLiteral("user_id"), *userId);
    Result<RowList> contracts = co_await query.execute();
    if (!contracts.ok())
        co_return failed(contracts.error().toString());
    if (contracts.value().isEmpty())
        co_return Notice::plain(QStringLiteral("لا توجد أقساط للعميل"));
    // Adds up what is left on each contract: 150000, null and 50000 give 200000. The count in the
    // message still says 3, because contracts with nothing left are counted as well.
    double remaining = 0;
    for (const RowMap& c : contracts.value())
        remaining += moneyOf(c.value(QStringLiteral("remaining_amount")));
    // The first contract can stand for all of them, as the query is limited to one customer. The
    // empty list was answered above, so first() has a row to read.
    const QString name = nameOr(
        contracts.value().first().embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")),
        who.name);
    openChat(context, who.number, allInvoicesSummaryText(name, int(contracts.value().size()), remaining));
    co_return std::nullopt;
}

} // namespace velto::accounts
