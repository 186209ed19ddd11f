// What a contract card says about its row: the period chip, the due-date status against a fixed
// today, the number of periods and the details panel's lines with their fallbacks.
#include "installments/InstallmentCardTexts.h"

#include <QTest>

using namespace velto;
using namespace velto::installments;

// Qt Test keeps table values in QVariant, so the two types used as columns below are made known to
// the meta-type system. The macro has to stand at global scope and before the first addColumn or
// QFETCH that names the type.
Q_DECLARE_METATYPE(velto::installments::InstallmentPeriod)
Q_DECLARE_METATYPE(velto::installments::DueState)

namespace {

// Handed to installmentDueStatus in place of the machine's date, so the day counts below hold on
// any day the test runs. It has to stay the same day as the text "2025-07-15" in dueStatus_data.
const QDate kToday(2025, 7, 15);

// Both arguments are QVariant, so a case can give a number, a text or nothing. With an empty
// QVariant the key is still in the row and holds no value.
RowMap contract(const QVariant& remaining, const QVariant& due)
{
    return RowMap{{"id", QStringLiteral("i1")}, {"remaining_amount", remaining}, {"due_date", due}};
}

} // namespace

// Each slot ending in _data fills a table, and Qt Test calls the slot of the same name once per
// table row. Slots are found through the meta-object, so a new test must be a private slot.
class InstallmentCardTextsTest : public QObject
{
    Q_OBJECT
private slots:
    void typeChip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<InstallmentPeriod>("period");
        struct Case
        {
            const char* name;
            QVariant value;
            QString text;
            InstallmentPeriod period;
        };
        // The lookup ignores case and outer blanks: " Weekly " gives the weekly chip. Blank text
        // and the word "null" end up with a missing value as Unknown, and "yearly" shares both
        // text and period with "monthly".
        const QList<Case> cases{
            {"missing", QVariant(), QStringLiteral("غير محدد"), InstallmentPeriod::Unknown},
            {"empty", QStringLiteral("  "), QStringLiteral("غير محدد"), InstallmentPeriod::Unknown},
            {"the word null", QStringLiteral("null"), QStringLiteral("غير محدد"), InstallmentPeriod::Unknown},
            {"Daily in capitals", QStringLiteral("DAILY"), QStringLiteral("يومي"), InstallmentPeriod::Daily},
            {"Weekly between blanks", QStringLiteral(" Weekly "), QStringLiteral("أسبوعي"),
             InstallmentPeriod::Weekly},
            {"monthly", QStringLiteral("monthly"), QStringLiteral("شهري"), InstallmentPeriod::Monthly},
            {"yearly counts as monthly", QStringLiteral("yearly"), QStringLiteral("شهري"),
             InstallmentPeriod::Monthly},
        };
        // Values are streamed in the order of the addColumn calls above, and each must have its
        // column's type.
        for (const Case& c : cases)
            QTest::newRow(c.name) << c.value << c.text << c.period;
    }
    void typeChip()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(InstallmentPeriod, period);
        const InstallmentTypeLabel chip = installmentTypeLabel(value);
        QCOMPARE(chip.text, text);
        QCOMPARE(chip.period, period);
    }

    void dueStatus_data()
    {
        QTest::addColumn<QVariant>("remaining");
        QTest::addColumn<QVariant>("due");
        QTest::addColumn<QString>("text");
        QTest::addColumn<DueState>("state");
        struct Case
        {
            const char* name;
            QVariant remaining;
            QVariant due;
            QString text;
            DueState state;
        };
        const QString today = QStringLiteral("2025-07-15");
        // The remaining sum is judged before the date. The Finished cases are all due today, so a
        // check that began with the date would answer DueToday. Days are counted between calendar
        // dates and the time of day is dropped: 2025-07-14T15:00 is 9 hours before midnight of the
        // 15th, yet one day late. From 2025-06-15 to 2025-07-15 are 30 days.
        const QList<Case> cases{
            {"nothing left", 0, today, QStringLiteral("مكتمل"), DueState::Finished},
            {"the text 0 left", QStringLiteral("0"), today, QStringLiteral("مكتمل"), DueState::Finished},
            {"unreadable remaining", QStringLiteral("abc"), today, QStringLiteral("مكتمل"),
             DueState::Finished},
            {"missing remaining", QVariant(), today, QStringLiteral("مكتمل"), DueState::Finished},
            {"overpaid", -5, today, QStringLiteral("مكتمل"), DueState::Finished},
            {"no due date", 1000, QVariant(), QStringLiteral("غير محدد"), DueState::NoDueDate},
            {"unparsable due date", 1000, QStringLiteral("soon"), QStringLiteral("غير محدد"),
             DueState::NoDueDate},
            {"due today", 1000, today, QStringLiteral("مستحق اليوم"), DueState::DueToday},
            {"later today", QStringLiteral("1000"), QStringLiteral("2025-07-15T18:30:00"),
             QStringLiteral("مستحق اليوم"), DueState::DueToday},
            {"tomorrow", 1000, QStringLiteral("2025-07-16"), QStringLiteral("تبقى 1 يوم"), DueState::Ahead},
            {"tomorrow evening", 1000, QStringLiteral("2025-07-16T23:00:00"), QStringLiteral("تبقى 1 يوم"),
             DueState::Ahead},
            {"yesterday", 1000, QStringLiteral("2025-07-14"), QStringLiteral("متأخر 1 يوم"), DueState::Late},
            {"yesterday afternoon", 1000, QStringLiteral("2025-07-14T15:00:00"),
             QStringLiteral("متأخر 1 يوم"), DueState::Late},
            {"a month late", 1, QStringLiteral("2025-06-15"), QStringLiteral("متأخر 30 يوم"), DueState::Late},
        };
        for (const Case& c : cases)
            QTest::newRow(c.name) << c.remaining << c.due << c.text << c.state;
    }
    void dueStatus()
    {
        QFETCH(QVariant, remaining);
        QFETCH(QVariant, due);
        QFETCH(QString, text);
        QFETCH(DueState, state);
        const InstallmentDueStatus status = installmentDueStatus(contract(remaining, due), kToday);
        QCOMPARE(status.text, text);
        QCOMPARE(status.state, state);
    }

    void monthsCount_data()
    {
        QTest::addColumn<QVariant>("total");
        QTest::addColumn<QVariant>("periodic");
        QTest::addColumn<qint64>("months");
        struct Case
        {
            const char* name;
            QVariant total;
            QVariant periodic;
            qint64 months;
        };
        // The quotient loses its fraction: 1,000,000 / 300,000 = 3.33 gives 3. The decimal case
        // gives 2.999998 and so 2; rounding it, or cutting the payment to 333,333 first, would
        // give 3. A payment of zero or one that cannot be read gives 0 instead of a division.
        const QList<Case> cases{
            {"numbers, truncated", 1000000, 300000, 3},
            {"texts with separators", QStringLiteral(" 1,000,000 "), QStringLiteral("250,000"), 4},
            {"decimal numbers", 1000000.0, 333333.5, 2},
            {"no periodic payment", 1000000, 0, 0},
            {"unreadable periodic payment", 1000000, QStringLiteral("x"), 0},
            {"missing total", QVariant(), 300000, 0},
        };
        for (const Case& c : cases)
            QTest::newRow(c.name) << c.total << c.periodic << c.months;
    }
    void monthsCount()
    {
        QFETCH(QVariant, total);
        QFETCH(QVariant, periodic);
        QFETCH(qint64, months);
        const RowMap row{{"total_with_interest", total}, {"monthly_payment", periodic}};
        QCOMPARE(installmentMonthsCount(row), months);
    }

    // A full row shows its values; an empty one every fallback, in the panel's order.
    void detailLines()
    {
        // The group arrives as a row nested in the contract's row, wrapped in a QVariant, so its
        // name is read one level down.
        const RowMap full{{"sponsor_name", QStringLiteral("أحمد")},
                          {"start_date", QStringLiteral("2025-01-01")},
                          {"due_date", QStringLiteral("2025-08-01")},
                          {"sale_price", 750000},
                          {"interest_rate", 12.5},
                          {"total_with_interest", 900000},
                          {"monthly_payment", 100000},
                          {"groups", QVariant::fromValue(RowMap{{"group_name", QStringLiteral("السوق")}})}};
        QStringList values;
        for (const InstallmentDetailLine& line : installmentDetailLines(full))
            values << line.value;
        // Number of periods is derived, not stored: 900,000 / 100,000 = 9. The sale price gains
        // separators and the currency, while the dates stay as they were written.
        QCOMPARE(values,
                 (QStringList{QStringLiteral("السوق"), QStringLiteral("أحمد"), QStringLiteral("2025-01-01"),
                              QStringLiteral("2025-08-01"), QStringLiteral("750,000 د.ع"),
                              QStringLiteral("12.5%"), QStringLiteral("9 شهر")}));

        // Two kinds of nothing at once: the sponsor is present but blank, the group present
        // without a value, and the other keys are absent. All have to reach a fallback.
        const RowMap bare{{"sponsor_name", QStringLiteral("   ")}, {"groups", QVariant()}};
        QStringList labels;
        values.clear();
        for (const InstallmentDetailLine& line : installmentDetailLines(bare)) {
            labels << line.label;
            values << line.value;
        }
        QCOMPARE(labels.first(), QStringLiteral(" المجموعة :"));
        // The two dates have different fallbacks, so they cannot share one. Missing sums and rates
        // count as zero and keep their unit, as in "0%".
        QCOMPARE(values,
                 (QStringList{QStringLiteral("لا توجد مجموعة"), QStringLiteral("لا يوجد كفيل"),
                              QStringLiteral("غير معروف"), QStringLiteral("غير محدد"),
                              QStringLiteral("0 د.ع"), QStringLiteral("0%"), QStringLiteral("0 شهر")}));
        QCOMPARE(installmentCustomerName(bare), QStringLiteral("غير معروف"));
        QCOMPARE(installmentItemText(bare), QStringLiteral("غير معروف"));
        // Notes have no fallback wording: a text of blanks and line breaks becomes empty.
        QCOMPARE(installmentNotesText(RowMap{{"notes", QStringLiteral(" \n ")}}), QString());
    }
};

// Starts a core application without a GUI, so no display is needed and no widget may be created in
// these tests.
QTEST_GUILESS_MAIN(InstallmentCardTextsTest)
#include "InstallmentCardTextsTest.moc"
