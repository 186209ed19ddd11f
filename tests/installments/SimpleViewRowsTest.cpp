// The simple view's lines without a display: which contracts make a customer's line, what the line
// says over a customer's contracts, and what the summary counts.
#include "installments/SimpleViewRows.h"

#include <QTest>

using namespace velto;
using namespace velto::installments;

namespace {

const QDate kToday(2025, 7, 15);

// A contract of `customer` due `days` from today ("" for no due date) with `remaining` left.
RowMap contract(const QVariant& customer, const QVariant& due, const QVariant& remaining,
                const QVariant& name = QStringLiteral("أحمد"))
{
    RowMap customers{{"id", customer}, {"cust_name", name}};
    return RowMap{{"id", QStringLiteral("i")},
                  {"customer_id", customer},
                  {"remaining_amount", remaining},
                  {"due_date", due},
                  {"customers", QVariant::fromValue(customers)}};
}

QString dueIn(int days)
{
    return kToday.addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
}

struct LineCase
{
    const char* name;
    QList<QPair<QVariant, QVariant>> contracts; // due date, remaining
    QString text;
    CustomerStateTone tone;
};

} // namespace

Q_DECLARE_METATYPE(CustomerStateTone)
Q_DECLARE_METATYPE(LineCase)

class SimpleViewRowsTest : public QObject
{
    Q_OBJECT

private slots:
    void stateLine_data()
    {
        QTest::addColumn<LineCase>("c");
        const QList<LineCase> cases{
            {"two late: count and days added up",
             {{dueIn(-3), 500}, {dueIn(-5), 200}},
             QStringLiteral("متأخر 2 فاتورة • 8 يوم"),
             CustomerStateTone::Late},
            {"one late beside one due today",
             {{dueIn(-2), 500}, {dueIn(0), 200}},
             QStringLiteral("متأخر 1 فاتورة • 2 يوم"),
             CustomerStateTone::Late},
            {"due today before one later",
             {{dueIn(4), 500}, {dueIn(0), 200}},
             QStringLiteral("مستحق اليوم"),
             CustomerStateTone::DueToday},
            {"days left: the nearest",
             {{dueIn(9), 500}, {dueIn(4), 200}},
             QStringLiteral("تبقى 4 يوم"),
             CustomerStateTone::DaysLeft},
            {"no due dates",
             {{QString(), 500}, {QVariant(), 200}, {QStringLiteral("soon"), 100}},
             QStringLiteral("لا توجد أقساط نشطة"),
             CustomerStateTone::NoActiveInstallment},
            {"finished contracts take no part",
             {{dueIn(-9), 0},
              {dueIn(-9), QStringLiteral("0")},
              {dueIn(-9), QStringLiteral("n/a")},
              {dueIn(-9), QVariant()},
              {dueIn(-9), -50},
              {dueIn(2), 10}},
             QStringLiteral("تبقى 2 يوم"),
             CustomerStateTone::DaysLeft},
            {"only finished contracts",
             {{dueIn(-1), 0}},
             QStringLiteral("لا توجد أقساط نشطة"),
             CustomerStateTone::NoActiveInstallment},
            {"remaining as decimal text",
             {{dueIn(-1), QStringLiteral("0.5")}},
             QStringLiteral("متأخر 1 فاتورة • 1 يوم"),
             CustomerStateTone::Late},
            // The due day counts, not the hour: due yesterday afternoon is a day late, due later
            // today is due today, due tomorrow morning is one day away.
            {"due yesterday afternoon",
             {{kToday.addDays(-1).toString(Qt::ISODate) + "T15:30:00", 100}},
             QStringLiteral("متأخر 1 فاتورة • 1 يوم"),
             CustomerStateTone::Late},
            {"due later today",
             {{kToday.toString(Qt::ISODate) + "T23:00:00", 100}},
             QStringLiteral("مستحق اليوم"),
             CustomerStateTone::DueToday},
            {"due tomorrow morning",
             {{kToday.addDays(1).toString(Qt::ISODate) + "T08:00:00.000", 100}},
             QStringLiteral("تبقى 1 يوم"),
             CustomerStateTone::DaysLeft},
            {"a year late",
             {{dueIn(-365), 100}},
             QStringLiteral("متأخر 1 فاتورة • 365 يوم"),
             CustomerStateTone::Late},
        };
        for (const LineCase& c : cases)
            QTest::newRow(c.name) << c;
    }

    void stateLine()
    {
        QFETCH(LineCase, c);
        RowList rows;
        for (const auto& [due, remaining] : c.contracts)
            rows << contract(QStringLiteral("c1"), due, remaining);
        const CustomerStateLine line = customerStateLine(rows, kToday);
        QCOMPARE(line.text, c.text);
        QCOMPARE(line.tone, c.tone);
    }

    // One group per customer in the order each first occurs, later contracts joining it; a
    // contract of no customer joins none.
    void groupsByCustomerInFirstOrder()
    {
        const RowList rows{
            contract(QStringLiteral("c2"), dueIn(1), 100, QStringLiteral("سارة")),
            contract(QStringLiteral("c1"), dueIn(2), 250, QStringLiteral("علي")),
            contract(QVariant(), dueIn(3), 1000),
            contract(QStringLiteral("c2"), dueIn(4), 50, QStringLiteral("سارة الثانية")),
            contract(QString(), dueIn(3), 7),
            contract(QStringLiteral("c2"), dueIn(5), QStringLiteral("x")),
        };
        const QList<CustomerGroup> list = groupRowsByCustomer(rows);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].customerId, QStringLiteral("c2"));
        // The name of the customer's first row, whatever the later rows say.
        QCOMPARE(list[0].name, QStringLiteral("سارة"));
        QCOMPARE(list[0].rows.size(), 3);
        QCOMPARE(list[0].rows[1].text(QStringLiteral("due_date")), dueIn(4));
        QCOMPARE(list[1].customerId, QStringLiteral("c1"));
        QCOMPARE(list[1].rows.size(), 1);
    }

    void unknownNames()
    {
        RowMap noEmbed{{"customer_id", 7}, {"remaining_amount", 10}};
        const RowList rows{noEmbed, contract(8, dueIn(0), 5, QVariant()),
                           contract(9, dueIn(0), 5, QString())};
        const QList<CustomerGroup> list = groupRowsByCustomer(rows);
        QCOMPARE(list.size(), 3);
        // A numeric id is grouped by its text.
        QCOMPARE(list[0].customerId, QStringLiteral("7"));
        for (const CustomerGroup& g : list)
            QCOMPARE(g.name, QStringLiteral("اسم غير معروف"));
    }
};

QTEST_GUILESS_MAIN(SimpleViewRowsTest)
#include "SimpleViewRowsTest.moc"
