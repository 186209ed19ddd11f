// The portal home's rules without a store: the merchants assembled from the rows of their reads,
// the paid sums and amounts as shown, the late badge and the id-set comparison.

#include "portal/PortalHomeData.h"

#include "core/Phone.h"

#include <QTest>

using namespace velto;
using namespace velto::portal;

// Feeds hand-built rows to the functions behind the portal home and compares the exact texts and
// numbers they return, with no store, session or window involved. The helpers installment and
// payment make base rows, and tests replace the columns they are about. Where lateness is checked,
// the current time is passed in as a fixed moment, so results do not change with the day the tests
// run. Two tests take their cases from a _data function of the same name, which Qt Test runs
// first.
Q_DECLARE_METATYPE(QVariant)

namespace {

// Due 2025-08-01, after the 2025-07-15 the badge tests use as now, so the row is not late until a
// test replaces its due date.
RowMap installment(const QString& id, const QString& customer)
{
    return RowMap{{"id", id},
                  {"customer_id", customer},
                  {"due_date", "2025-08-01"},
                  {"remaining_amount", 90000},
                  {"item_type", "ثلاجة"},
                  {"monthly_payment", 10000}};
}

// The amount is a QVariant so that a test can pass a number, a text or nothing at all.
RowMap payment(const QString& installmentId, const QVariant& amount)
{
    return RowMap{{"installment_id", installmentId}, {"amount_paid", amount}, {"customer_id", "c1"}};
}

// One case of the lateBadge table: the due date as stored, the badge it must give and the due date
// as shown.
struct BadgeCase
{
    QVariant due;
    QString badge;
    QString dueText;
};

} // namespace

// Has to follow the complete type and stand outside the namespace; addColumn and QFETCH need it to
// carry a BadgeCase.
Q_DECLARE_METATYPE(BadgeCase)

class PortalHomeDataTest : public QObject
{
    Q_OBJECT

private slots:
    void paidAmountsAreSummedWithTwoDecimals()
    {
        const RowList links{RowMap{{"user_id", "m1"}, {"customer_table_id", "c1"}}};
        const RowList profiles{
            RowMap{{"id", "m1"}, {"display_name", "متجر النور"}, {"phone", "+9647701234567"}}};
        const RowList installments{installment("i1", "c1"), installment("i2", "c1"), installment("i3", "c1")};
        // i1 gets 1000 + 500.5 = 1500.50, i2 has no payment and gets 0.00, i3 gets its "250", and
        // the payment for "other" matches no installment and is left out.
        const RowList payments{payment("i1", 1000),  payment("i1", 500.5), payment("i3", QVariant()),
                               payment("i3", "abc"), payment("i3", "250"), payment("other", 99)};
        const RowList merchants = assembleLinkedMerchants(links, profiles, installments, payments);
        QCOMPARE(merchants.size(), 1);
        const QList<RowMap> rows = merchants.first().embeddedList(portalkey::installments);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).text(portalkey::paidAmount), QStringLiteral("1500.50"));
        QCOMPARE(rows.at(1).text(portalkey::paidAmount), QStringLiteral("0.00"));
        // Missing and unreadable amounts count 0.
        QCOMPARE(rows.at(2).text(portalkey::paidAmount), QStringLiteral("250.00"));
        QCOMPARE(rows.at(0).text("item_type"), QStringLiteral("ثلاجة"));
        QCOMPARE(merchants.first().text(portalkey::displayName), QStringLiteral("متجر النور"));
        QVERIFY(!merchants.first().contains("id"));
    }

    // One record per merchant profile, with the first link's customer row; merchants without a
    // profile are not listed; a merchant with no installments still is.
    void merchantsAreListedOncePerProfile()
    {
        // m1 is linked twice and keeps c1, so i2 under c2 does not show; "gone" has no profile, so
        // i4 is dropped with it. Four links give two merchants.
        const RowList links{RowMap{{"user_id", "m1"}, {"customer_table_id", "c1"}},
                            RowMap{{"user_id", "m1"}, {"customer_table_id", "c2"}},
                            RowMap{{"user_id", "m2"}, {"customer_table_id", "c3"}},
                            RowMap{{"user_id", "gone"}, {"customer_table_id", "c4"}}};
        const RowList profiles{RowMap{{"id", "m1"}, {"display_name", "أ"}, {"phone", QVariant()}},
                               RowMap{{"id", "m2"}, {"display_name", "ب"}, {"phone", "+9647700000002"}}};
        const RowList installments{installment("i1", "c1"), installment("i2", "c2"), installment("i4", "c4")};
        const RowList merchants = assembleLinkedMerchants(links, profiles, installments, {});
        QCOMPARE(merchants.size(), 2);
        const QList<RowMap> first = merchants.at(0).embeddedList(portalkey::installments);
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.first().text("id"), QStringLiteral("i1"));
        // A null phone leaves the key out of the record instead of storing an empty value.
        QVERIFY(!merchants.at(0).contains(portalkey::phone));
        QVERIFY(merchants.at(1).embeddedList(portalkey::installments).isEmpty());
        QCOMPARE(merchants.at(1).text(portalkey::phone), QStringLiteral("+9647700000002"));
    }

    void lateBadge_data()
    {
        QTest::addColumn<BadgeCase>("c");
        // Lateness is counted from 2025-07-15 10:00 in whole 24-hour spans, not calendar days.
        // Midnight today is 10 hours back and gives 0, which already counts as late;
        // 2025-07-13T22:00 is 36 hours back and gives 1, where the dates alone would give 2.
        QTest::newRow("due today") << BadgeCase{"2025-07-15", "متأخر ٠ يوم", "2025-07-15"};
        QTest::newRow("ten days ago") << BadgeCase{"2025-07-05", "متأخر ١٠ يوم", "2025-07-05"};
        QTest::newRow("a timestamp a day and a half ago")
            << BadgeCase{"2025-07-13T22:00:00", "متأخر ١ يوم", "2025-07-13T22:00:00"};
        QTest::newRow("tomorrow") << BadgeCase{"2025-07-16", "نشط", "2025-07-16"};
        QTest::newRow("missing") << BadgeCase{QVariant(), "نشط", "غير محدد"};
        QTest::newRow("unreadable") << BadgeCase{"قريباً", "نشط", "قريباً"};
        // An impossible date is treated as unreadable, not rolled over into March.
        QTest::newRow("no such day") << BadgeCase{"2025-02-30", "نشط", "2025-02-30"};
    }
    void lateBadge()
    {
        QFETCH(BadgeCase, c);
        RowMap row = installment("i1", "c1");
        row.insert("due_date", c.due);
        const QDateTime now(QDate(2025, 7, 15), QTime(10, 0));
        const PortalInstallmentFacts facts = portalInstallmentFacts(row, now);
        QCOMPARE(lateBadgeText(facts), c.badge);
        QCOMPARE(facts.dueText, c.dueText);
    }

    // A contract with nothing left is neither late nor asks for a payment, however old its due
    // date; one whose remaining amount is unknown (old rows) is judged by its date alone.
    void settledContract_data()
    {
        QTest::addColumn<QVariant>("remaining");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<double>("asked");
        QTest::newRow("paid off") << QVariant(0) << "نشط" << 0.0;
        QTest::newRow("paid off, as text") << QVariant("0.00") << "نشط" << 0.0;
        QTest::newRow("paid past the price") << QVariant(-250) << "نشط" << 0.0;
        // From 2025-06-14 to 2025-07-15 is 31 days, 16 in June and 15 in July. The amount asked is
        // the monthly 10000, not the 59750 left.
        QTest::newRow("something left") << QVariant(59750) << "متأخر ٣١ يوم" << 10000.0;
        // Null must not be read as 0 here, although the amount texts show it as 0; otherwise such
        // a contract would pass for settled.
        QTest::newRow("remaining unknown") << QVariant() << "متأخر ٣١ يوم" << 10000.0;
    }
    void settledContract()
    {
        QFETCH(QVariant, remaining);
        QFETCH(QString, badge);
        QFETCH(double, asked);
        RowMap row = installment("i1", "c1");
        row.insert("due_date", "2025-06-14");
        row.insert("remaining_amount", remaining);
        const PortalInstallmentFacts facts =
            portalInstallmentFacts(row, QDateTime(QDate(2025, 7, 15), QTime(10, 0)));
        QCOMPARE(lateBadgeText(facts), badge);
        QCOMPARE(facts.askedAmount, asked);
    }

    void textsOfTheCards()
    {
        QCOMPARE(toArabicIndicDigits(15), QStringLiteral("١٥"));
        QCOMPARE(toArabicIndicDigits(0), QStringLiteral("٠"));
        QCOMPARE(toArabicIndicDigits(1000000), QStringLiteral("١٠٠٠٠٠٠"));
        QCOMPARE(portalAmountText("150000.00"), QStringLiteral("150,000 د.ع"));
        // Rounded to whole units: 1234567.6 becomes 1,234,568.
        QCOMPARE(portalAmountText(1234567.6), QStringLiteral("1,234,568 د.ع"));
        QCOMPARE(portalAmountText(QVariant()), QStringLiteral("0 د.ع"));
        QCOMPARE(portalAmountText("not a number"), QStringLiteral("0 د.ع"));
        // A large amount held as a number (its text form would be "1e+06").
        QCOMPARE(amountValue(QVariant(1000000.0)), 1000000.0);
        RowMap unnamed;
        // The row is empty and just the fallback item name is checked, so the real current time
        // does no harm here.
        QCOMPARE(portalInstallmentFacts(unnamed, QDateTime::currentDateTime()).item,
                 QStringLiteral("غير محدد"));
        // The merchant's phone as the cards show it.
        QCOMPARE(phoneForDisplay(QStringLiteral("+9647701234567")), QStringLiteral("07701234567"));
        QCOMPARE(phoneForDisplay(QStringLiteral("07701234567")), QStringLiteral("07701234567"));
        QCOMPARE(phoneForDisplay(QString()), QString());
    }

    void sameIdSetIgnoresOrderOnly()
    {
        QVERIFY(sameIdSet({"a", "b"}, {"b", "a"}));
        QVERIFY(sameIdSet({}, {}));
        // Duplicates count despite the name: one "a" and two are different.
        QVERIFY(!sameIdSet({"a"}, {"a", "a"}));
        QVERIFY(!sameIdSet({"a", "b"}, {"a", "c"}));
    }
};

QTEST_GUILESS_MAIN(PortalHomeDataTest)
#include "PortalHomeDataTest.moc"
