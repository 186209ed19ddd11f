// How a payment splits into profit and capital on its card and in the log's sums, and how the
// card writes the contract's rate.
#include "receipts/PaymentSplit.h"

#include <QTest>

using namespace velto;
using namespace velto::receipts;

namespace {

// Checks payment splitting through tables of sample payments: Qt runs each _data slot first and
// then its test slot once for every row. A SplitCase holds the input money with two expected
// splits, since the card and the log's sums can disagree on the same payment. Other slots check
// how the amounts and the rate are read from a row whose contract sits nested under
// "installments".
struct SplitCase
{
    PaymentMoney money;
    PaymentSplit card;
    PaymentSplit summary;
};

} // namespace

Q_DECLARE_METATYPE(SplitCase)

class PaymentSplitTest : public QObject
{
    Q_OBJECT
private slots:
    void splits_data()
    {
        QTest::addColumn<SplitCase>("c");
        // amount, purchase, selling, rate
        QTest::newRow("selling above cost") << SplitCase{{300, 1000, 1200, 0}, {50, 250}, {50, 250}};
        // With 900 below the cost of 1000 the card counts no profit, while the sums take it from
        // the rate: 110 * 10 / (100 + 10) = 10, leaving 100 as capital.
        QTest::newRow("selling below cost, rate decides the sums")
            << SplitCase{{110, 1000, 900, 10}, {0, 110}, {10, 100}};
        // Without a selling price the card puts the whole 150 down as profit, and the sums again
        // use the rate: 150 * 20 / 120 = 25.
        QTest::newRow("no selling price") << SplitCase{{150, 1000, 0, 20}, {150, 0}, {25, 125}};
        // The payment is not capped at the selling price: 1500 * (1200 - 1000) / 1200 = 250.
        QTest::newRow("paid beyond the selling price")
            << SplitCase{{1500, 1000, 1200, 0}, {250, 1250}, {250, 1250}};
        QTest::newRow("nothing known") << SplitCase{{500, 0, 0, 0}, {0, 500}, {0, 500}};
        QTest::newRow("negative amount") << SplitCase{{-100, 1000, 1200, 0}, {0, 0}, {0, 0}};
    }
    void splits()
    {
        QFETCH(SplitCase, c);
        const PaymentSplit card = cardPaymentSplit(c.money);
        const PaymentSplit summary = summaryPaymentSplit(c.money);
        QCOMPARE(card.profit, c.card.profit);
        QCOMPARE(card.capital, c.card.capital);
        QCOMPARE(summary.profit, c.summary.profit);
        QCOMPARE(summary.capital, c.summary.capital);
    }

    // The amounts come from the row's text: thousands separators read, a missing contract is 0.
    void moneyIsReadFromTheRow()
    {
        // The contract's "sale_price" becomes the purchase cost and "total_with_interest" the
        // selling price; the null rate must read as 0.
        const RowMap row{
            {"amount_paid", QStringLiteral("1,500")},
            {"installments", QVariant::fromValue(RowMap{{"sale_price", QStringLiteral(" 1,000 ")},
                                                        {"total_with_interest", 1200},
                                                        {"interest_rate", QVariant()}})}};
        const PaymentMoney money = PaymentMoney::of(row);
        QCOMPARE(money.amount, 1500.0);
        QCOMPARE(money.purchase, 1000.0);
        QCOMPARE(money.selling, 1200.0);
        QCOMPARE(money.rate, 0.0);
        const PaymentMoney none = PaymentMoney::of(RowMap{{"amount_paid", 10}});
        QCOMPARE(none.selling, 0.0);
    }

    void rateText_data()
    {
        QTest::addColumn<QVariant>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal") << QVariant(12.5) << QStringLiteral("12.5%");
        QTest::newRow("missing") << QVariant() << QStringLiteral("0.0%");
        QTest::newRow("text") << QVariant(QStringLiteral("20")) << QStringLiteral("20.0%");
        // Unlike the amounts, the rate takes no comma, so "1,5" falls back to zero instead of
        // reading as 15.
        QTest::newRow("unreadable") << QVariant(QStringLiteral("1,5")) << QStringLiteral("0.0%");
    }
    void rateText()
    {
        QFETCH(QVariant, rate);
        QFETCH(QString, text);
        const RowMap row{{"installments", QVariant::fromValue(RowMap{{"interest_rate", rate}})}};
        QCOMPARE(interestRateText(cardInterestRate(row)), text);
    }
};

QTEST_GUILESS_MAIN(PaymentSplitTest)
#include "PaymentSplitTest.moc"
