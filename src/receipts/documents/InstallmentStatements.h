#pragma once

#include "common/Notice.h"
#include "core/Result.h"
#include "core/RowMap.h"
#include "receipts/documents/StatementDocument.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <optional>

namespace velto {
struct AppContext;
} // namespace velto

namespace velto::receipts {

// The print stamps: one contract's " yyyy/MM/dd -  a hh:mm ", all contracts' " yyyy/MM/dd - hh:mm a ".
QString oneContractStamp(const QDateTime& now);
QString allContractsStamp(const QDateTime& now);

// The statement's lines of payment rows, in the rows' order.
QList<StatementLine> statementLines(const RowList& payments);

// Whose statement it is: the customer, the contract and its owner.
struct StatementKey
{
    QString customerId;
    QString installmentId;
    QString userId;
};

// The signed-in merchant's payments of one contract of one customer, in the store's order.
QCoro::Task<Result<RowList>> loadContractPayments(const AppContext& context, StatementKey key);

// One contract's statement of these payment rows: the customer, item, total and remaining come
// from the first payment of the key with its contract; none fails with
// "لا توجد بيانات للعميل أو القسط المحدد.".
QCoro::Task<Result<StatementData>> installmentStatement(const AppContext& context, RowList payments,
                                                        StatementKey key);
// The same as the one statement of a document.
QCoro::Task<Result<QList<StatementData>>> installmentStatements(const AppContext& context, RowList payments,
                                                                StatementKey key);
QCoro::Task<Result<QByteArray>> installmentStatementPdf(const AppContext& context, QStringList fontFamilies,
                                                        RowList payments, StatementKey key);

// The merchant's contracts of a customer (all columns, with the customer's name).
QCoro::Task<Result<RowList>> loadCustomerContracts(const AppContext& context, QString customerId);

// A statement per contract, in the order given, each with its payments newest first (undated
// ones last).
QCoro::Task<Result<QList<StatementData>>> customerStatements(const AppContext& context, RowList contracts,
                                                             QString customerName);
QCoro::Task<Result<QByteArray>> customerStatementsPdf(const AppContext& context, QStringList fontFamilies,
                                                      RowList contracts, QString customerName);

// The customer page's "طباعة تسديدات العميل": the contract's payments oldest first, as a PDF
// written over "installment_receipt.pdf" in the temporary folder and opened in the system's
// viewer (the path handed over as one argument). Answers what to tell the merchant, or nothing.
QCoro::Task<std::optional<Notice>> printInstallmentStatement(const AppContext& context,
                                                             QStringList fontFamilies, RowMap contract);

} // namespace velto::receipts
