/*
 * Gathers the figures of instalment statements from the backend and turns them into PDFs, for one
 * contract or for all contracts passed in for a customer. Rows become `StatementLine` values,
 * these are gathered with names and totals into `StatementData`, and `statementsPdf` draws the
 * result in the style of the case. An error ends the chain at the step where it occurs and is
 * handed up unchanged. `printInstallmentStatement` runs the whole path for one contract, from
 * reading its payments to opening the written file, and turns the outcome into a notice.
 */
#include "receipts/documents/InstallmentStatements.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/Identity.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "platform/ExternalLinks.h"
#include "platform/Files.h"

#include <QDir>
#include <QLocale>

namespace velto::receipts {

namespace {

const QString kPayments = QStringLiteral("payments");

// A missing or null amount counts as 0, so it adds nothing to a sum.
double moneyOf(const QVariant& v)
{
    return (v.isValid() && !v.isNull()) ? parseAmount(v.toString()) : 0;
}

// The fallback also replaces a value that is present but empty.
QString textOr(const QVariant& v, const QString& fallback)
{
    const QString text = (v.isValid() && !v.isNull()) ? v.toString() : QString();
    return text.isEmpty() ? fallback : text;
}

double paidSum(const QList<StatementLine>& lines)
{
    double sum = 0;
    for (const StatementLine& l : lines)
        sum += l.amount;
    return sum;
}

Error noDataError()
{
    return Error::of(QLatin1String("no_data"), QStringLiteral("لا توجد بيانات للعميل أو القسط المحدد."));
}

} // namespace

// The English locale fixes the digits and the AM/PM mark whatever the system language. 5 March
// 2024 at 14:07 gives " 2024/03/05 -  PM 02:07 ": the mark makes `hh` count to 12, and the spaces
// of the patterns are part of the result.
QString oneContractStamp(const QDateTime& now)
{
    const QLocale en(QLocale::English);
    return en.toString(now, QStringLiteral(" yyyy/MM/dd")) + QStringLiteral(" - ") +
           en.toString(now, QStringLiteral(" A hh:mm "));
}

// The mark follows the time here: the same moment gives " 2024/03/05 - 02:07 PM ".
QString allContractsStamp(const QDateTime& now)
{
    return QLocale(QLocale::English).toString(now, QStringLiteral(" yyyy/MM/dd - hh:mm A "));
}

// Keeps the order of the rows, so the order of the lines is decided by whoever queried the
// payments.
QList<StatementLine> statementLines(const RowList& payments)
{
    QList<StatementLine> lines;
    lines.reserve(payments.size());
    for (const RowMap& p : payments) {
        StatementLine line;
        line.notes = p.text(QStringLiteral("notes"));
        line.date = p.text(QStringLiteral("payment_date"));
        line.amount = moneyOf(p.value(QStringLiteral("amount_paid")));
        lines.append(line);
    }
    return lines;
}

// The key is taken by value so that it lives in the coroutine's frame; `context` is a reference
// and must outlive the task. No order is requested, so callers should not count on one.
QCoro::Task<Result<RowList>> loadContractPayments(const AppContext& context, StatementKey key)
{
    const QueryBuilder query = context.backend.from(kPayments)
                                   .select(QStringLiteral("*"))
                                   .eq(QStringLiteral("customer_id"), key.customerId)
                                   .eq(QStringLiteral("installment_id"), key.installmentId)
                                   .eq(QStringLiteral("user_id"), key.userId);
    co_return co_await query.execute();
}

// The lines come from `payments` as given; the query adds what those rows lack, the customer's
// name and the contract's item and amounts. They are embedded in a payment row, and one row is
// enough because the filter on the contract makes them the same for all its payments. With no
// matching row the result is the no-data error, even when `payments` is not empty.
QCoro::Task<Result<StatementData>> installmentStatement(const AppContext& context, RowList payments,
                                                        StatementKey key)
{
    // Read before the query, so the stamp is the time the statement was asked for, not when the
    // backend answered.
    const QDateTime now = context.clock.now();
    const QueryBuilder query =
        context.backend.from(kPayments)
            .select(QStringLiteral("*, installments(id, item_type, total_with_interest, remaining_amount), "
                                   "customers(cust_name)"))
            .eq(QStringLiteral("customer_id"), key.customerId)
            .eq(QStringLiteral("installment_id"), key.installmentId)
            .eq(QStringLiteral("user_id"), key.userId)
            .limit(1);
    Result<RowList> header = co_await query.execute();
    if (!header.ok())
        co_return header.error();
    if (header.value().isEmpty())
        co_return noDataError();
    const RowMap& first = header.value().first();
    const RowMap contract = first.embedded(QStringLiteral("installments"));
    StatementData data;
    data.customerName = textOr(first.embedded(QStringLiteral("customers")).value(QStringLiteral("cust_name")),
                               QStringLiteral("العميل"));
    data.item = textOr(contract.value(QStringLiteral("item_type")), QStringLiteral("الصنف"));
    data.printStamp = oneContractStamp(now);
    data.lines = statementLines(payments);
    data.total = moneyOf(contract.value(QStringLiteral("total_with_interest")));
    data.remaining = moneyOf(contract.value(QStringLiteral("remaining_amount")));
    // Paid is summed from the lines, while total and remaining are taken as stored in the
    // contract. Lines of 100 and 150 give 250 here, whatever the contract says remains.
    data.paid = paidSum(data.lines);
    co_return data;
}

// Wraps the single statement in a list, the form `statementsPdf` takes for both styles.
QCoro::Task<Result<QList<StatementData>>> installmentStatements(const AppContext& context, RowList payments,
                                                                StatementKey key)
{
    Result<StatementData> data = co_await installmentStatement(context, std::move(payments), key);
    if (!data.ok())
        co_return data.error();
    QList<StatementData> one;
    one.append(data.value());
    co_return one;
}

QCoro::Task<Result<QByteArray>> installmentStatementPdf(const AppContext& context, QStringList fontFamilies,
                                                        RowList payments, StatementKey key)
{
    Result<QList<StatementData>> data = co_await installmentStatements(context, std::move(payments), key);
    if (!data.ok())
        co_return data.error();
    co_return statementsPdf(data.value(), StatementStyle::OneContract, fontFamilies);
}

QCoro::Task<Result<RowList>> loadCustomerContracts(const AppContext& context, QString customerId)
{
    const std::optional<QString> userId = storedUserId(context.prefs);
    // Without a stored user the answer is an empty list, not an error, so a caller sees the same
    // as for a customer without contracts. `customerStatements` reports that case as an error
    // instead.
    if (!userId)
        co_return RowList{};
    const QueryBuilder query = context.backend.from(QStringLiteral("installments"))
                                   .select(QStringLiteral("*, customers(cust_name)"))
                                   .eq(QStringLiteral("customer_id"), customerId)
                                   .eq(QStringLiteral("user_id"), *userId);
    co_return co_await query.execute();
}

// Queries the payments contract by contract, waiting for one answer before the next request. The
// first failure ends the whole task and drops the statements gathered so far. An empty `contracts`
// gives an empty list, not an error.
QCoro::Task<Result<QList<StatementData>>> customerStatements(const AppContext& context, RowList contracts,
                                                             QString customerName)
{
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId)
        co_return Error::of(QLatin1String("no_user"), QStringLiteral("لا يمكن تحديد هوية المستخدم"));
    // Taken once before the loop, so all statements of one document carry the same stamp however
    // long the queries take.
    const QString stamp = allContractsStamp(context.clock.now());
    QList<StatementData> statements;
    for (const RowMap& contract : contracts) {
        // Latest payment first, undated ones last; `statementLines` keeps this order. The
        // statement made by `printInstallmentStatement` runs the other way, oldest first.
        const QueryBuilder query =
            context.backend.from(kPayments)
                .select(QStringLiteral("*"))
                .eq(QStringLiteral("installment_id"), contract.value(QStringLiteral("id")))
                .eq(QStringLiteral("user_id"), *userId)
                .order(QStringLiteral("payment_date"), SortOrder::Desc, Nulls::Last);
        Result<RowList> payments = co_await query.execute();
        if (!payments.ok())
            co_return payments.error();
        StatementData data;
        data.customerName = customerName.isEmpty() ? QStringLiteral("العميل") : customerName;
        data.item = textOr(contract.value(QStringLiteral("item_type")), QStringLiteral("الصنف"));
        data.printStamp = stamp;
        // A contract without payments still gets its statement, with no lines and 0 paid.
        data.lines = statementLines(payments.value());
        data.total = moneyOf(contract.value(QStringLiteral("total_with_interest")));
        data.remaining = moneyOf(contract.value(QStringLiteral("remaining_amount")));
        data.paid = paidSum(data.lines);
        statements.append(data);
    }
    co_return statements;
}

QCoro::Task<Result<QByteArray>> customerStatementsPdf(const AppContext& context, QStringList fontFamilies,
                                                      RowList contracts, QString customerName)
{
    Result<QList<StatementData>> statements =
        co_await customerStatements(context, std::move(contracts), std::move(customerName));
    if (!statements.ok())
        co_return statements.error();
    co_return statementsPdf(statements.value(), StatementStyle::AllContracts, fontFamilies);
}

// Returns what to tell the merchant; an empty optional means the viewer took the file and there is
// nothing to say. The parameters are copies, so they stay valid across the waits.
QCoro::Task<std::optional<Notice>> printInstallmentStatement(const AppContext& context,
                                                             QStringList fontFamilies, RowMap contract)
{
    // Logs and shows the same text, so a message the merchant quotes can be found in the log.
    const auto failed = [](const QString& why) -> std::optional<Notice> {
        diag::log(QStringLiteral("حدث خطأ أثناء الطباعة: ") + why);
        return Notice::failure(QStringLiteral("حدث خطأ أثناء الطباعة: ") + why);
    };
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId)
        co_return failed(QStringLiteral("لا يمكن تحديد هوية المستخدم"));
    // Oldest first, undated payments last; only the merchant's own rows.
    const QueryBuilder query =
        context.backend.from(kPayments)
            .select(
                QStringLiteral("id, amount_paid, installment_id, payment_date, notes, customer_id, user_id"))
            .eq(QStringLiteral("installment_id"), contract.value(QStringLiteral("id")))
            .eq(QStringLiteral("user_id"), *userId)
            .order(QStringLiteral("payment_date"), SortOrder::Asc, Nulls::Last);
    Result<RowList> payments = co_await query.execute();
    if (!payments.ok())
        co_return failed(errorDescription(payments.error()));
    // No payments is an ordinary state, hence a plain notice rather than a failure. The check also
    // protects `first()` below, which needs a non-empty list.
    if (payments.value().isEmpty())
        co_return Notice::plain(QStringLiteral("لا توجد دفعات لهذا القسط"));
    // The key comes from a payment row because it needs the customer's id too. Its contract and
    // user match the filters above, so the header query in `installmentStatement` looks among the
    // same payments.
    const RowMap first = payments.value().first();
    StatementKey key{first.text(QStringLiteral("customer_id")), first.text(QStringLiteral("installment_id")),
                     first.text(QStringLiteral("user_id"))};
    Result<QByteArray> pdf = co_await installmentStatementPdf(context, fontFamilies, payments.value(), key);
    if (!pdf.ok())
        co_return failed(errorDescription(pdf.error()));
    if (!context.files)
        co_return failed(QStringLiteral("لا يوجد مجلد مؤقت"));
    const QString folder = context.files->temporaryDirectory();
    if (folder.isEmpty())
        co_return failed(QStringLiteral("لا يوجد مجلد مؤقت"));
    // The name is fixed, so statements printed one after another go to the same path.
    const QString path = folder + QStringLiteral("/installment_receipt.pdf");
    if (Status written = context.files->writeAll(path, pdf.value()); !written)
        co_return failed(errorDescription(written.error()));
    // Without a viewer that opens it, the statement is still written: say where it is.
    const QString shown = QDir::toNativeSeparators(path);
    // Having no link service counts the same as a viewer that did not open the file. It is a
    // warning, not a failure, because the PDF is already written.
    if (!context.links || !context.links->openFile(shown))
        co_return Notice::warning(QStringLiteral("📁 تم حفظ كشف الحساب في: ") + shown);
    co_return std::nullopt;
}

} // namespace velto::receipts
