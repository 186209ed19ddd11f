// The statements as documents: a long one flows over pages with the credit line on each; the
// customer page refuses a contract without payments and writes no file; the all-contracts
// document and the WhatsApp summaries count every contract.
#include "accounts/CustomerInvoices.h"
#include "receipts/documents/InstallmentStatements.h"
#include "receipts/documents/StatementDocument.h"
#include "support/FakeContext.h"
#include "support/MerchantStore.h"
#include "support/PdfText.h"
#include "support/StoreFixture.h"
#include "ui/Theme.h"

#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace velto;
using namespace velto::accounts;
using namespace velto::receipts;

namespace {

// The text of each page of a PDF, by poppler's pdftotext, with pictures of the pages for a look by
// eye.
QStringList pageTexts(const QByteArray& pdf, const QString& name)
{
    const test::PdfFile file(pdf);
    file.shoot(name);
    return file.pageTexts();
}

struct Shop : test::MerchantStore
{
    QString uid = merchant.id;
    QString ali;

    Shop()
    {
        store.clock.set(QDateTime(QDate(2025, 7, 15), QTime(15, 4)));
        ali = test::insertReturningId(store.client(), QStringLiteral("customers"),
                                      RowMap{{"user_id", uid},
                                             {"cust_name", QStringLiteral("علي حسن")},
                                             {"cust_phone", QStringLiteral("+964 770-123 4567")}});
    }
    QString contract(double total, double remaining)
    {
        return test::insertReturningId(store.client(), QStringLiteral("installments"),
                                       RowMap{{"customer_id", ali},
                                              {"item_type", QStringLiteral("ثلاجة")},
                                              {"sale_price", 800},
                                              {"total_with_interest", total},
                                              {"monthly_payment", 100},
                                              {"remaining_amount", remaining},
                                              {"start_date", QStringLiteral("2025-06-01")},
                                              {"due_date", QStringLiteral("2025-08-01")},
                                              {"installment_type", QStringLiteral("monthly")},
                                              {"user_id", uid}});
    }
    void pay(const QString& contractId, int n)
    {
        for (int i = 0; i < n; ++i)
            test::insertReturningId(
                store.client(), QStringLiteral("payments"),
                RowMap{{"installment_id", contractId},
                       {"customer_id", ali},
                       {"amount_paid", 1000 + i},
                       {"payment_date", QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate)},
                       {"notes", i == 0 ? QVariant() : QVariant(QStringLiteral("دفعة"))},
                       {"user_id", uid}});
    }
};

} // namespace

class InstallmentStatementTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::Theme::installFonts(); }

    // Forty payments do not fit one A4 page: the table flows onto a second, and the credit line
    // stands on both; the totals follow the last payment.
    void longStatementFlowsOverPages()
    {
        Shop shop;
        const QString contract = shop.contract(1200000, 1000000);
        shop.pay(contract, 40);
        const StatementKey key{shop.ali, contract, shop.uid};
        const RowList rows = test::run(loadContractPayments(shop.fx.context, key)).value();
        QCOMPARE(rows.size(), 40);
        const Result<QByteArray> pdf =
            test::run(installmentStatementPdf(shop.fx.context, ui::Theme::fontFamilies(), rows, key));
        QVERIFY2(pdf.ok(), test::why(pdf));
        QVERIFY(pdf.value().startsWith("%PDF"));
        const QStringList pages = pageTexts(pdf.value(), QStringLiteral("statement-40"));
        QCOMPARE(pages.size(), 2);
        for (const QString& page : pages)
            QVERIFY2(page.contains(QStringLiteral("Velto Installments")), qPrintable(page));
        QVERIFY(pages.first().contains(QStringLiteral("2025/07/15")));
        QVERIFY(pages.last().contains(QStringLiteral("1,000,000")));
        QVERIFY(pages.last().contains(QStringLiteral("1,200,000")));
        QVERIFY(!pages.join(QString()).contains(QStringLiteral("null")));
    }

    void stamps()
    {
        const QDateTime at(QDate(2025, 7, 5), QTime(15, 4));
        QCOMPARE(oneContractStamp(at), QStringLiteral(" 2025/07/05 -  PM 03:04 "));
        QCOMPARE(allContractsStamp(at), QStringLiteral(" 2025/07/05 - 03:04 PM "));
    }

    void reportNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("printed");
        QTest::newRow("marks and breaks")
            << QStringLiteral("\u200Fعلي\nحسن\u202C ") << QStringLiteral("عليحسن");
        QTest::newRow("twenty") << QString(20, QLatin1Char('a')) << QString(20, QLatin1Char('a'));
        QTest::newRow("longer") << QString(21, QLatin1Char('a'))
                                << QString(20, QLatin1Char('a')) + QStringLiteral("...");
    }
    void reportNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, printed);
        QCOMPARE(reportName(name), printed);
    }

    // The customer's name is cut at 20 characters as every report cuts names; the item is
    // printed whole.
    void onlyTheNameIsCut()
    {
        StatementData data;
        data.customerName = QStringLiteral("Abdulrahman Mohammed Kadhim");
        data.item = QStringLiteral("Samsung refrigerator 500 litres");
        data.printStamp = QStringLiteral(" 2025/07/05 -  PM 03:04 ");
        const QString text =
            pageTexts(statementsPdf({data}, StatementStyle::OneContract, ui::Theme::fontFamilies()),
                      QStringLiteral("statement-long-names"))
                .join(QString());
        QVERIFY2(text.contains(QStringLiteral("Samsung refrigerator 500 litres")), qPrintable(text));
        // The dots stand at the cut's end, which reads on its left in this right-to-left line.
        QVERIFY2(text.contains(QStringLiteral("...Abdulrahman Mohammed :")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Kadhim")));
    }

    // The customer page's print of a contract with no payment is refused and writes nothing; one
    // with payments replaces the file in the temporary folder and hands its path to the viewer.
    void customerPagePrint()
    {
        Shop shop;
        const QString empty = shop.contract(1000, 1000);
        const RowMap emptyRow{{"id", empty}};
        const std::optional<Notice> refused =
            test::run(printInstallmentStatement(shop.fx.context, ui::Theme::fontFamilies(), emptyRow));
        QVERIFY(refused);
        QCOMPARE(refused->text(), QStringLiteral("لا توجد دفعات لهذا القسط"));
        QVERIFY(shop.fx.files.m_files.isEmpty());
        QVERIFY(shop.fx.links.openedFiles.isEmpty());

        const QString paid = shop.contract(1000, 500);
        shop.pay(paid, 2);
        const RowMap paidRow{{"id", paid}};
        const std::optional<Notice> done =
            test::run(printInstallmentStatement(shop.fx.context, ui::Theme::fontFamilies(), paidRow));
        QVERIFY(!done);
        const QString path = QStringLiteral("/tmp/fake/installment_receipt.pdf");
        QVERIFY(shop.fx.files.m_files.value(path).startsWith("%PDF"));
        QCOMPARE(shop.fx.links.openedFiles, QStringList{path});

        // No viewer opens it: the statement is written all the same and the merchant is told where.
        shop.fx.links.accept = false;
        const std::optional<Notice> unopened =
            test::run(printInstallmentStatement(shop.fx.context, ui::Theme::fontFamilies(), paidRow));
        QVERIFY(unopened);
        QCOMPARE(unopened->kind(), Notice::Kind::Warning);
        QCOMPARE(unopened->text(), QStringLiteral("📁 تم حفظ كشف الحساب في: ") + path);
        QVERIFY(shop.fx.files.m_files.value(path).startsWith("%PDF"));
    }

    // Three contracts, one of them paid off: the document has a statement per contract (the one
    // without payments too) and the summary counts all three and adds every remaining amount.
    void allContracts()
    {
        Shop shop;
        const QString a = shop.contract(1000, 400);
        shop.contract(2000, 0);
        shop.contract(3000, 1500);
        shop.pay(a, 3);
        const RowList contracts = test::run(loadCustomerContracts(shop.fx.context, shop.ali)).value();
        QCOMPARE(contracts.size(), 3);
        const auto statements =
            test::run(customerStatements(shop.fx.context, contracts, QStringLiteral("علي حسن"))).value();
        QCOMPARE(statements.size(), 3);
        QCOMPARE(statements.at(0).lines.size(), 3);
        QCOMPARE(statements.at(0).lines.first().date, QStringLiteral("2025-01-03")); // newest first
        QCOMPARE(statements.at(0).paid, 3003.0);
        QCOMPARE(statements.at(1).lines.size(), 0);
        QCOMPARE(pageTexts(statementsPdf(statements, StatementStyle::AllContracts, ui::Theme::fontFamilies()),
                           QStringLiteral("statements-all"))
                     .size(),
                 3);

        const RowMap payment{{"customer_id", shop.ali}, {"installment_id", a}, {"user_id", shop.uid}};
        const std::optional<Notice> sent =
            test::run(sendAllInvoicesSummaryWhatsApp(shop.fx.context, payment));
        QVERIFY(!sent);
        QCOMPARE(shop.fx.links.opened.size(), 1);
        const QUrl link = shop.fx.links.opened.first();
        QCOMPARE(link.path(), QStringLiteral("/9647701234567"));
        QCOMPARE(QUrlQuery(link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
                 allInvoicesSummaryText(QStringLiteral("علي حسن"), 3, 1900));
        QCOMPARE(
            allInvoicesSummaryText(QStringLiteral("علي"), 3, 1900),
            QStringLiteral("تقرير جميع فواتير الأقساط للعميل علي، بعدد 3 فواتير، وإجمالي متبقي 1,900 د.ع."));

        test::run(sendInvoiceSummaryWhatsApp(shop.fx.context, payment));
        QCOMPARE(
            QUrlQuery(shop.fx.links.opened.last()).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
            QStringLiteral("تقرير الفاتورة للعميل علي حسن بمبلغ كلي 1,000 ومتبقي 400 د.ع"));
    }
};

QTEST_MAIN(InstallmentStatementTest)
#include "InstallmentStatementTest.moc"
