// The price calculator of the new-contract form: which fields follow a typed one, the colour of the
// sale price, the busy flag that keeps a write from bouncing back, and the input rules of the rate
// and the periodic payment.
#include "installments/contracts/PriceCalculator.h"

#include <QTest>

using namespace velto::installments;

// Feeds texts into the calculator the way a form would: the texts are set first, the handler of
// the touched field runs next, and the derived texts, sale colour and busy flag are read back.
// Tables of cases cover empty, zero, rounding and loss inputs, while two scripted tests follow
// several edits on one calculator. The input rules at the end are free functions from text to
// text, so they are tested without a calculator. Amounts are compared as shown text, which makes
// grouping commas and decimals part of what is checked.
Q_DECLARE_METATYPE(PriceField)
Q_DECLARE_METATYPE(SaleMark)

namespace {

// Rows fill this by position, so the order of the fields matters. Purchase, typed and text go in;
// profit, sale, rate and mark are what must come out.
struct CalculatorCase
{
    QString purchase;
    PriceField typed;
    QString text;
    QString profit;
    QString sale;
    QString rate;
    SaleMark mark;
};

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, and comes
// before the first addColumn or QFETCH that needs the type.
Q_DECLARE_METATYPE(CalculatorCase)

class PriceCalculatorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typedFieldDerivesTheOtherTwo_data()
    {
        QTest::addColumn<CalculatorCase>("c");
        const auto row = [](const char* name, CalculatorCase c) { QTest::newRow(name) << c; };
        using F = PriceField;
        using M = SaleMark;
        // The sale field keeps what was typed: the expected sale is the typed text.
        row("rate 12.5 on a million",
            {"1,000,000", F::Rate, "12.5", "125,000", "1,125,000", "12.5", M::Green});
        // 0.25 % of 1,000 is 2.5, shown as 3, and 1,002.5 is shown as 1,003. Rounding halves to
        // even would give 2 and 1,002.
        row("rate 0.25 rounds each on its own", {"1,000", F::Rate, "0.25", "3", "1,003", "0.25", M::Green});
        // 124.875 becomes 125 and 1,123.875 becomes 1,124.
        row("rate 12.5 on 999", {"999", F::Rate, "12.5", "125", "1,124", "12.5", M::Green});
        // An empty rate counts as zero for the derived fields but stays empty itself, since it is
        // the typed one.
        row("rate emptied", {"1,000", F::Rate, "", "0", "1,000", "", M::Green});
        row("rate without purchase", {"", F::Rate, "10", "0", "0", "10", M::Green});
        // A derived rate has two decimals, 25.00, whereas a typed one keeps its own form, as 12.5
        // above.
        row("sale a quarter above",
            {"1,000,000", F::Sale, "1,250,000", "250,000", "1,250,000", "25.00", M::Green});
        row("sale 4 over 3", {"3", F::Sale, "4", "1", "4", "33.33", M::Green});
        // The loss of 100,000 is not shown as a negative profit: profit and rate stop at zero, and
        // only the red mark tells.
        row("sale below purchase", {"1,000,000", F::Sale, "900,000", "0", "900,000", "0.00", M::Red});
        // An empty sale is neither a gain nor a loss, so it is black although zero would lie below
        // the purchase.
        row("sale emptied", {"1,000,000", F::Sale, "", "0", "", "0.00", M::Black});
        // With no purchase there is nothing to divide by: the whole sale is profit and the rate
        // stays 0.00.
        row("sale without purchase", {"", F::Sale, "500,000", "500,000", "500,000", "0.00", M::Green});
        // Red needs a sale strictly below the purchase; breaking even is still green.
        row("sale equal to purchase", {"1,000", F::Sale, "1,000", "0", "1,000", "0.00", M::Green});
        row("profit 333", {"1,000", F::Profit, "333", "333", "1,333", "33.30", M::Green});
        // The typed profit stays empty here, while an emptied rate or sale writes a profit of "0".
        row("profit emptied", {"1,000", F::Profit, "", "", "1,000", "0.00", M::Green});
        row("profit without purchase", {"", F::Profit, "250", "250", "250", "0.00", M::Green});
    }
    void typedFieldDerivesTheOtherTwo()
    {
        QFETCH(CalculatorCase, c);
        PriceCalculator calculator;
        calculator.setText(PriceField::Purchase, c.purchase);
        calculator.setText(c.typed, c.text);
        calculator.onFieldChanged(c.typed);
        QCOMPARE(calculator.text(PriceField::Profit), c.profit);
        QCOMPARE(calculator.text(PriceField::Sale), c.sale);
        QCOMPARE(calculator.text(PriceField::Rate), c.rate);
        QCOMPARE(calculator.saleMark(), c.mark);
        // The purchase is only read by these handlers, so even an empty one is not rewritten as
        // "0".
        QCOMPARE(calculator.text(PriceField::Purchase), c.purchase);
        QVERIFY(!calculator.isBusy());
    }

    // A view shows each written text and so runs that field's handler again at once; those runs
    // must find the flag set and change nothing, and the typed field is never written.
    void writesDoNotBounceBetweenTheFields()
    {
        PriceCalculator calculator;
        QList<PriceField> writes;
        // The connection is direct, so this runs inside the write, while the outer handler is
        // still at work. The failing QVERIFY would leave only the lambda, but the test is still
        // marked as failed.
        connect(&calculator, &PriceCalculator::written, this, [&](PriceField field) {
            writes.append(field);
            QVERIFY(calculator.isBusy());
            calculator.onFieldChanged(field);
        });
        calculator.setText(PriceField::Purchase, QStringLiteral("1,000"));
        calculator.setText(PriceField::Sale, QStringLiteral("1,250"));
        calculator.onSalePriceChanged();
        // Two entries prove that the nested runs wrote nothing. Their order counts as well: profit
        // is written before rate.
        QCOMPARE(writes, (QList<PriceField>{PriceField::Profit, PriceField::Rate}));
        QCOMPARE(calculator.text(PriceField::Profit), QStringLiteral("250"));
        QCOMPARE(calculator.text(PriceField::Rate), QStringLiteral("25.00"));
        QCOMPARE(calculator.text(PriceField::Sale), QStringLiteral("1,250"));
        QVERIFY(!calculator.isBusy());
    }

    // A new purchase price recomputes nothing until one of the three fields is touched again; the
    // caret placed in the profit field then rebuilds the sale from the new price.
    void purchaseChangeWaitsForTheNextHandler()
    {
        PriceCalculator calculator;
        calculator.setText(PriceField::Purchase, QStringLiteral("1,000"));
        calculator.setText(PriceField::Sale, QStringLiteral("1,250"));
        calculator.onSalePriceChanged();
        // Typed without a comma on purpose, so that the regrouping at the end has something to
        // change.
        calculator.setText(PriceField::Purchase, QStringLiteral("2000"));
        QCOMPARE(calculator.text(PriceField::Sale), QStringLiteral("1,250"));
        QCOMPARE(calculator.saleMark(), SaleMark::Green);
        // The profit still holds 250 from the old price, so the sale becomes 2,000 + 250 and the
        // rate 250 / 2,000, or 12.50 %.
        calculator.onProfitChanged();
        QCOMPARE(calculator.text(PriceField::Sale), QStringLiteral("2,250"));
        QCOMPARE(calculator.text(PriceField::Rate), QStringLiteral("12.50"));
        // Enter in the purchase field regroups it and touches nothing else.
        calculator.finishPurchase();
        QCOMPARE(calculator.text(PriceField::Purchase), QStringLiteral("2,000"));
        QCOMPARE(calculator.text(PriceField::Sale), QStringLiteral("2,250"));
    }

    void rateInputKeepsTheLeadingNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The third decimal is cut off, not rounded.
        QTest::newRow("three decimals") << "12.345"
                                        << "12.34";
        QTest::newRow("a letter after") << "7a"
                                        << "7";
        // A point needs a digit before it; otherwise nothing is kept.
        QTest::newRow("point first") << ".5"
                                     << "";
        QTest::newRow("two points") << "1.2.3"
                                    << "1.2";
        // The bare point must survive, or "12.5" could not be typed one character at a time.
        QTest::newRow("trailing point") << "12."
                                        << "12.";
        QTest::newRow("minus") << "-5"
                               << "";
        // Only Latin digits count as a number here.
        QTest::newRow("arabic digits") << QStringLiteral("١٢") << "";
    }
    void rateInputKeepsTheLeadingNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(rateInputText(typed), kept);
    }

    void periodicPaymentIsHeldAtTheSale_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QString>("purchase");
        QTest::addColumn<QString>("replaced"); // "-" for none
        QTest::newRow("above the sale") << "1500"
                                        << "1,200"
                                        << "1,000"
                                        << "1,200";
        // The cap is inclusive: an equal amount is left alone.
        QTest::newRow("at the sale") << "1,200"
                                     << "1,200"
                                     << "1,000"
                                     << "-";
        QTest::newRow("below the sale") << "100"
                                        << "1,200"
                                        << "1,000"
                                        << "-";
        QTest::newRow("sale empty: the purchase") << "400,000"
                                                  << ""
                                                  << "300,000"
                                                  << "300,000";
        // With neither price the cap is zero, so 5 is replaced by "0", while the zero of the next
        // row does not exceed it.
        QTest::newRow("both empty") << "5"
                                    << ""
                                    << ""
                                    << "0";
        QTest::newRow("zero with both empty") << "0"
                                              << ""
                                              << ""
                                              << "-";
        QTest::newRow("nothing typed") << ""
                                       << "1,200"
                                       << ""
                                       << "-";
        // The cap is read with or without commas but written with them.
        QTest::newRow("large cap regrouped") << "2,000,000"
                                             << "1234567"
                                             << ""
                                             << "1,234,567";
    }
    void periodicPaymentIsHeldAtTheSale()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sale);
        QFETCH(QString, purchase);
        QFETCH(QString, replaced);
        const std::optional<QString> capped = cappedPeriodicPayment(typed, sale, purchase);
        // No value means the typed text may stand. The "-" keeps that apart from a replacement by
        // "0".
        QCOMPARE(capped.value_or(QStringLiteral("-")), replaced);
    }
};

QTEST_GUILESS_MAIN(PriceCalculatorTest)
#include "PriceCalculatorTest.moc"
