// A contract's details without a display: its period counts, its last payment, the type chooser's
// save and its undoing, the edit form's recomputations and checks, and the save over the store
// with a payment taken while the form was open.
#include "installments/account/InstallmentDetailsState.h"

#include "common/PreferenceKeys.h"
#include "installments/InstallmentCardTexts.h"
#include "installments/account/InstallmentEditState.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::installments;
using Field = InstallmentEditState::Field;

namespace {

// The sums are QVariant because rows bring them as numbers, as text with separators or not at all.
// An empty type makes the test pass a word that is no known type.
struct Counts
{
    QVariant total;
    QVariant remaining;
    QVariant payment;
    QString type;
    qint64 totalCount = 0;
    qint64 remainingCount = 0;
    QString totalText;
    QString paymentLabel;
};

// The wanted fields are the exact texts of the form, separators and decimals included, because a
// rate that was typed and one that was computed look different.
struct Recompute
{
    QString price;
    QString rate;
    QString total; // typed after price and rate; empty: not typed
    // Taken as a payment before the form exists; 0 records none.
    double paid = 0;
    QString wantTotal;
    QString wantRate;
    QString wantRemaining;
    QString refusal; // what a save would say, empty: none
};

// The amount is text, and the record time a QVariant so that a payment can come without one.
RowMap payment(const QString& amount, const QString& day, const QVariant& createdAt,
               const QVariant& note = {})
{
    return RowMap{{"amount_paid", amount}, {"payment_date", day}, {"created_at", createdAt}, {"notes", note}};
}

// A merchant's contract on the fake backend.
struct FakeShop
{
    // Declared first because the merchant below is added through it.
    test::FakeContext fx;
    QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
    // The figures agree with each other: 500,000 and 10 percent make 550,000, all of it still
    // owed. There is no group, which the test of the sent keys relies on.
    RowMap contract{{"id", QStringLiteral("k1")},
                    {"customer_id", QStringLiteral("c1")},
                    {"sale_price", 500000},
                    {"interest_rate", 10},
                    {"total_with_interest", 550000},
                    {"monthly_payment", 50000},
                    {"remaining_amount", 550000},
                    {"installment_type", QStringLiteral("monthly")},
                    {"start_date", QStringLiteral("2025-07-01")},
                    {"due_date", QStringLiteral("2025-08-01")}};

    FakeShop()
    {
        // Only the stored copy carries the owner. The contract handed to the state stays without
        // it.
        RowMap stored = contract;
        stored.insert(QStringLiteral("user_id"), uid);
        fx.backend.tables[QStringLiteral("installments")].append(stored);
    }
    // A payment taken, as the store takes one: the contract owes that much less.
    void addPayment(double amount)
    {
        // Both copies are lowered, the opener's row and the stored one, so a state built
        // afterwards starts from matching figures. Call this before building the state. The result
        // may fall below zero: 1,150,000 paid on 550,000 leaves -600,000.
        const double remaining = contract.value(QStringLiteral("remaining_amount")).toDouble() - amount;
        contract.insert(QStringLiteral("remaining_amount"), remaining);
        fx.backend.tables[QStringLiteral("installments")].first().insert(QStringLiteral("remaining_amount"),
                                                                         remaining);
        fx.backend.tables[QStringLiteral("payments")].append(
            RowMap{{"installment_id", QStringLiteral("k1")},
                   {"user_id", uid},
                   {"amount_paid", amount},
                   {"payment_date", QStringLiteral("2025-07-10")}});
    }
};

// A signed-in merchant's contract of 1,000,000 on an embedded store.
struct StoreShop
{
    // The order of these members matters twice: each one is built from those above it, and the
    // tests unpack the struct by position.
    test::StoreFixture store;
    test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    QString customer;
    QString id;

    StoreShop()
    {
        test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
        customer = test::addCustomer(store.client(), merchant.id);
        id = test::addContract(store.client(), merchant.id, customer, 1000000);
    }
};

} // namespace

Q_DECLARE_METATYPE(Counts)
Q_DECLARE_METATYPE(Recompute)

class InstallmentDetailsStateTest : public QObject
{
    Q_OBJECT
private slots:
    // Both counts round up: 1,000,000 / 300,000 = 3.33 gives 4, and 250,000 / 300,000 = 0.83 gives
    // 1. In the daily case 150 / 100 = 1.5 gives 2, while exact quotients such as 900 / 300 stay
    // at 3. A payment of zero or a missing one gives 0 for both counts.
    void periodCounts_data()
    {
        QTest::addColumn<Counts>("c");
        QTest::newRow("monthly rounds up")
            << Counts{1000000, 250000, 300000, "monthly", 4, 1, "4 شهر تقريباً", "القسط الشهري"};
        QTest::newRow("weekly stands two spaces from its word")
            << Counts{1000000, 250000, 300000, "weekly", 4, 1, "4  أسبوع تقريباً", "القسط الأسبوعي"};
        QTest::newRow("daily") << Counts{600, 150, 100, "daily", 6, 2, "6 يوم تقريباً", "القسط اليومي"};
        QTest::newRow("no type counts in months")
            << Counts{900, 900, 300, "", 3, 3, "3 شهر تقريباً", "القسط الشهري"};
        QTest::newRow("amounts stored as text with separators")
            << Counts{"1,200,000", "600,000", "100,000", "monthly", 12, 6, "12 شهر تقريباً", "القسط الشهري"};
        QTest::newRow("no periodic payment")
            << Counts{1000000, 250000, 0, "monthly", 0, 0, "0 شهر تقريباً", "القسط الشهري"};
        QTest::newRow("periodic payment missing")
            << Counts{1000000, 250000, QVariant(), "monthly", 0, 0, "0 شهر تقريباً", "القسط الشهري"};
    }
    void periodCounts()
    {
        QFETCH(Counts, c);
        // The row always says daily, so a chosen "weekly" or "monthly" can show only if the choice
        // outranks the row.
        const RowMap row{{"total_with_interest", c.total},
                         {"remaining_amount", c.remaining},
                         {"monthly_payment", c.payment},
                         {"installment_type", QStringLiteral("daily")}};
        // The chosen type decides the words, the row's only when none was chosen.
        const PeriodCounts counts =
            installmentPeriodCounts(row, c.type.isEmpty() ? QStringLiteral("other") : c.type);
        QCOMPARE(counts.total, c.totalCount);
        QCOMPARE(counts.remaining, c.remainingCount);
        QCOMPARE(counts.totalText(), c.totalText);
        QCOMPARE(counts.paymentLabel, c.paymentLabel);
        // With no type chosen the row's own "daily" decides the word. This differs from an unknown
        // type such as "other", which counts in months.
        QCOMPARE(installmentPeriodCounts(row, {}).word, QStringLiteral("يوم تقريباً"));
    }

    // Here the fraction is dropped, 3.33 to 3, and each payment takes off one month whatever its
    // amount: 12 - 2 = 10. Four payments against three months give 0 and not -1.
    void readOnlyMonthsNeverRoundUp_data()
    {
        QTest::addColumn<QVariant>("total");
        QTest::addColumn<QVariant>("payment");
        QTest::addColumn<int>("payments");
        QTest::addColumn<qint64>("months");
        QTest::addColumn<qint64>("left");
        QTest::newRow("three whole months")
            << QVariant(1000000) << QVariant(300000) << 0 << qint64(3) << qint64(3);
        QTest::newRow("more payments than months")
            << QVariant(1000000) << QVariant(300000) << 4 << qint64(3) << qint64(0);
        QTest::newRow("text with separators")
            << QVariant("1,200,000") << QVariant("100,000") << 2 << qint64(12) << qint64(10);
        QTest::newRow("no periodic payment")
            << QVariant(1000000) << QVariant("abc") << 0 << qint64(0) << qint64(0);
    }
    void readOnlyMonthsNeverRoundUp()
    {
        QFETCH(QVariant, total);
        QFETCH(QVariant, payment);
        QFETCH(int, payments);
        QFETCH(qint64, months);
        QFETCH(qint64, left);
        // The row is marked daily on purpose; the text still counts in months, so the type has no
        // say here.
        const PeriodCounts counts = readOnlyMonthCounts(RowMap{{"total_with_interest", total},
                                                               {"monthly_payment", payment},
                                                               {"installment_type", "daily"}},
                                                        payments);
        QCOMPARE(counts.total, months);
        QCOMPARE(counts.remaining, left);
        QCOMPARE(counts.remainingText(), QString::number(left) + QStringLiteral(" شهر"));
    }

    // The last payment is the one recorded last, whatever its payment day; one without a record
    // time counts as recorded in 1900.
    void lastPaymentIsTheNewestRecorded()
    {
        // The three rows set payment day against record time. The 200 was paid on the 5th but
        // recorded last, on the 21st; the 300 has the latest payment day but no record time, so it
        // sinks to the end.
        const RowList rows{payment("100", "2025-07-20", "2025-07-01T09:00:00"),
                           payment("200", "2025-07-05", "2025-07-21T09:00:00", "دفعة متأخرة"),
                           payment("300", "2025-07-25", QVariant())};
        // lastPaymentOf takes the first row of the list as it stands and does not sort. The rows
        // must therefore pass through newestRecordedFirst before it.
        const LastPayment last = lastPaymentOf(newestRecordedFirst(rows));
        QCOMPARE(last.amount, QStringLiteral("200.00"));
        QCOMPARE(last.date, QStringLiteral("2025-07-05"));
        QCOMPARE(last.note, QStringLiteral("دفعة متأخرة"));
        QCOMPARE(newestRecordedFirst(rows).last().text(QStringLiteral("amount_paid")), QStringLiteral("300"));
        // Listed by payment day: the late-recorded one is first.
        QCOMPARE(test::StoreFixture::texts(byPaymentDate(rows), QStringLiteral("amount_paid")),
                 (QStringList{"200", "100", "300"}));
        // 100 + 200 + 300, read from texts.
        QCOMPARE(paidTotal(rows), 600.0);
        // Amounts come back as numbers from the store and as text with separators from old rows.
        const RowList mixed{RowMap{{"amount_paid", 300000.0}}, RowMap{{"amount_paid", "1,500"}},
                            RowMap{{"amount_paid", QVariant()}}};
        // 300,000 + 1,500 + 0: a payment without an amount adds nothing and does not spoil the
        // sum.
        QCOMPARE(paidTotal(mixed), 301500.0);
        QCOMPARE(lastPaymentOf(mixed).amount, QStringLiteral("300000.00"));

        // An empty list gives a complete answer with texts for the date and the note, so a caller
        // need not test for it first.
        const LastPayment none = lastPaymentOf({});
        QCOMPARE(none.amount, QStringLiteral("0.00"));
        QCOMPARE(none.date, QStringLiteral("لا توجد تسديدات"));
        QCOMPARE(none.note, QStringLiteral("بدون ملاحظات"));
        // A missing note and an empty one read the same. The amount "abc" does not keep the rest
        // of the row from being answered.
        QCOMPARE(lastPaymentOf({payment("abc", "2025-07-05", "2025-07-21T09:00:00")}).note,
                 QStringLiteral("بدون ملاحظات"));
        QCOMPARE(lastPaymentOf({payment("5", "2025-07-05", "2025-07-21T09:00:00", QString(""))}).note,
                 QStringLiteral("بدون ملاحظات"));
    }

    // The receipt is of the last payment as stored now: when the payments cannot be read again
    // no receipt is handed on (the one shown before may be stale), and the next press, with the
    // store back, gives it.
    void failedReloadGivesNoReceipt()
    {
        FakeShop shop;
        shop.addPayment(50000);
        InstallmentDetailsState state(shop.fx.context, shop.contract);
        // The first load succeeds, so the state already knows a payment when the next read fails.
        // That is what makes a stale receipt possible here.
        QVERIFY(test::run(state.loadContractPayments()));
        // The failure is named by table and operation and is used up by the next matching call, so
        // the read after it works again.
        shop.fx.backend.failNext.insert(QStringLiteral("payments:select"),
                                        Error::of(QLatin1String("x"), QStringLiteral("down")));
        QVERIFY(!test::run(state.lastPaymentReceipt()).has_value());
        const std::optional<PaymentReceipt> receipt = test::run(state.lastPaymentReceipt());
        QVERIFY(receipt.has_value());
        QCOMPARE(receipt->amountPaid, QStringLiteral("50000.00"));
        QCOMPARE(receipt->note, QStringLiteral("بدون ملاحظات"));
    }

    void typeChangeShowsAtOnceAndSaves()
    {
        FakeShop shop;
        InstallmentDetailsState state(shop.fx.context, shop.contract);
        QSignalSpy messages(&state, &InstallmentDetailsState::message);
        // The task runs up to its first wait as soon as it is called. That is why the new type and
        // the saving flag can be checked before the task is run to its end.
        auto task = state.updateInstallmentType(QStringLiteral("weekly"));
        QCOMPARE(state.currentType(), QStringLiteral("weekly"));
        QVERIFY(state.typeSaving());
        // A second tap while saving does nothing.
        test::run(state.updateInstallmentType(QStringLiteral("daily")));
        // Finishes the first save. The type has to be weekly still, although daily was asked for
        // in between.
        test::run(std::move(task));
        QCOMPARE(state.currentType(), QStringLiteral("weekly"));
        QVERIFY(!state.typeSaving());
        QCOMPARE(state.row().text(QStringLiteral("installment_type")), QStringLiteral("weekly"));
        QCOMPARE(shop.fx.backend.tables[QStringLiteral("installments")].first().text(
                     QStringLiteral("installment_type")),
                 QStringLiteral("weekly"));
        // One message for two calls: the ignored tap is silent as well. The second argument is
        // false for a success and true for a failure, as the next test shows.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("تم تحديث نوع القسط إلى أسبوعي"));
        QCOMPARE(messages.first().at(1).toBool(), false);
    }

    void failedTypeChangeRestoresThePrevious()
    {
        FakeShop shop;
        // Fails the next update of the contracts table only, and has to be set before the change
        // is asked for.
        shop.fx.backend.failNext.insert(QStringLiteral("installments:update"),
                                        Error::of(QLatin1String("x"), QStringLiteral("down")));
        InstallmentDetailsState state(shop.fx.context, shop.contract);
        QSignalSpy messages(&state, &InstallmentDetailsState::message);
        test::run(state.updateInstallmentType(QStringLiteral("daily")));
        // The type was shown before it was saved, so a failure has to put back both the chosen
        // type and the one in the row. The saving flag must clear too, or no further tap would be
        // accepted.
        QCOMPARE(state.currentType(), QStringLiteral("monthly"));
        QCOMPARE(state.row().text(QStringLiteral("installment_type")), QStringLiteral("monthly"));
        QVERIFY(!state.typeSaving());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(0).toString(), InstallmentDetailsState::typeSaveFailedMessage());
        QCOMPARE(messages.first().at(1).toBool(), true);
    }

    // The field typed last leads. A price or rate sets the total, 1,000,000 + 20% = 1,200,000, and
    // a typed total sets the rate, (1,250,000 - 1,000,000) / 1,000,000 = 25.00. Computed rates
    // have two decimals, typed ones stay as typed. What is owed does not fall below zero:
    // 1,100,000 - 1,150,000 gives "0".
    void recomputations_data()
    {
        QTest::addColumn<Recompute>("r");
        QTest::newRow("price and rate give the total")
            << Recompute{"1,000,000", "20", "", 0, "1,200,000", "20", "1,200,000", ""};
        QTest::newRow("paid comes off the remaining")
            << Recompute{"1,000,000", "20", "", 300000, "1,200,000", "20", "900,000", ""};
        QTest::newRow("a typed total sets the rate")
            << Recompute{"1,000,000", "20", "1,250,000", 0, "1,250,000", "25.00", "1,250,000", ""};
        QTest::newRow("total equal to the price")
            << Recompute{"1,000,000", "20", "1,000,000", 0, "1,000,000", "0.00", "1,000,000", ""};
        // The fields still follow the typed total, down to a rate of -10.00. The bad figure is
        // stopped by the refusal and not while typing.
        QTest::newRow("total below the price is refused") << Recompute{
            "1,000,000", "20",     "900,000", 0,
            "900,000",   "-10.00", "900,000", "المبلغ بعد الفائدة لا يمكن أن يكون أقل من سعر الشراء"};
        QTest::newRow("total below what was paid leaves nothing")
            << Recompute{"1,000,000", "20", "1,100,000", 1150000, "1,100,000", "10.00", "0", ""};
        // An empty rate counts as zero in the sum but is not filled in: the field stays empty.
        QTest::newRow("an empty rate gives the price")
            << Recompute{"1,000,000", "", "", 0, "1,000,000", "", "1,000,000", ""};
        QTest::newRow("a cleared price empties total and remaining and is refused")
            << Recompute{"", "20", "", 0, "", "20", "", "سعر الشراء يجب أن يكون أكبر من صفر"};
        QTest::newRow("a zero price is refused")
            << Recompute{"0", "20", "", 0, "", "20", "", "سعر الشراء يجب أن يكون أكبر من صفر"};
        // A single blank stands for the emptied total, because an empty text in this table means
        // that the total is not typed at all.
        QTest::newRow("an emptied total is refused")
            << Recompute{"1,000,000", "20", " ", 0, " ", "", "0", "أدخل المبلغ بعد الفائدة"};
    }
    void recomputations()
    {
        QFETCH(Recompute, r);
        FakeShop shop;
        // The payment has to be recorded before the state is built, since the state takes the
        // contract's row with its remaining sum.
        if (r.paid > 0)
            shop.addPayment(r.paid);
        InstallmentDetailsState details(shop.fx.context, shop.contract);
        test::run(details.loadContractPayments());
        InstallmentEditState form(details);
        // Set before the other fields, so any recompute that touched the periodic payment would be
        // caught by the check below.
        form.setText(Field::Monthly, QStringLiteral("77,000"));
        // Price, rate and then total is part of each case: typing the total last lets it replace
        // the rate, and another order would give other results.
        form.setText(Field::Price, r.price);
        form.setText(Field::Rate, r.rate);
        if (!r.total.isEmpty())
            form.setText(Field::Total, r.total);
        QCOMPARE(form.text(Field::Total), r.wantTotal);
        QCOMPARE(form.text(Field::Rate), r.wantRate);
        QCOMPARE(form.text(Field::Remaining), r.wantRemaining);
        // Neither recompute touches the periodic payment.
        QCOMPARE(form.text(Field::Monthly), QStringLiteral("77,000"));
        QCOMPARE(form.refusal().value_or(QString()), r.refusal);
    }

    // A date must have the form year-month-day and exist: 2025-02-30 has the form but is refused.
    // Outer blanks are cut off before sending, and an empty field is allowed and sent as no value.
    void datesAreCalendarDays_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("sent");
        QTest::newRow("a day") << "2025-09-01" << true << QVariant("2025-09-01");
        QTest::newRow("spaces around a day") << " 2025-09-01 " << true << QVariant("2025-09-01");
        QTest::newRow("empty is none") << "" << true << QVariant();
        QTest::newRow("day first") << "01/09/2025" << false << QVariant();
        QTest::newRow("no such day") << "2025-02-30" << false << QVariant();
        QTest::newRow("words") << "غداً" << false << QVariant();
    }
    void datesAreCalendarDays()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QVariant, sent);
        FakeShop shop;
        InstallmentDetailsState details(shop.fx.context, shop.contract);
        InstallmentEditState form(details);
        form.setText(Field::DueDate, typed);
        // The other fields come from a valid contract, so a refusal here can only be about the due
        // date.
        QCOMPARE(!form.refusal().has_value(), accepted);
        if (!accepted) {
            QCOMPARE(*form.refusal(), QStringLiteral("تاريخ الاستحقاق غير صالح، اكتبه بالشكل yyyy-MM-dd"));
            // Refused before anything is written.
            test::run(form.saveInstallmentEdit());
            // Neither a call nor a saving flag remains from the refused save, so the form can be
            // saved again after a correction.
            QVERIFY(shop.fx.backend.rpcCalls.isEmpty());
            QVERIFY(!details.editSaving());
            return;
        }
        const QVariant value = form.changeMap().value(QStringLiteral("due_date"));
        // Compared for null first, because toString turns a missing value and an empty text into
        // the same empty string.
        QCOMPARE(value.isNull(), sent.isNull());
        if (!sent.isNull())
            QCOMPARE(value.toString(), sent.toString());
    }

    void thePhotoIsSentOnlyWhenThereIsOne()
    {
        FakeShop shop;
        InstallmentDetailsState details(shop.fx.context, shop.contract);
        InstallmentEditState form(details);
        QStringList keys = form.changeMap().keys();
        // The keys come back in the order they were put in, not sorted, and the list is complete:
        // a key added to the change has to be added here. image_base64 is missing because no photo
        // was set.
        QCOMPARE(keys, (QStringList{"item_type", "sponsor_name", "group_id", "sale_price", "interest_rate",
                                    "total_with_interest", "monthly_payment", "start_date", "due_date",
                                    "notes", "remaining_amount"}));
        // A contract without a group still sends the key, with no value, so the change can state
        // that there is none.
        QVERIFY(form.changeMap().value(QStringLiteral("group_id")).isNull());
        // An empty text counts as no photo. The key stays out, so the change says nothing about
        // the stored picture.
        details.setItemImage(QStringLiteral(""));
        QVERIFY(!form.changeMap().contains(QStringLiteral("image_base64")));
        details.setItemImage(QStringLiteral("aGVsbG8="));
        QCOMPARE(form.changeMap().value(QStringLiteral("image_base64")).toString(),
                 QStringLiteral("aGVsbG8="));
    }

    // Over the store: the form opens on the stored contract, a payment taken meanwhile is not
    // overwritten, and a second edit starts from the first.
    void editsOverTheStoreKeepPaymentsAndEachOther()
    {
        StoreShop shop;
        // Binds the struct's members by position, so adding or moving one in StoreShop has to be
        // followed here.
        auto& [store, merchant, fx, customer, id] = shop;
        // The row as it was when the screen opened. It goes stale when the payment below is
        // recorded, and the form must not build on its 1,000,000 remaining.
        const RowMap opened{{"id", id},
                            {"customer_id", customer},
                            {"total_with_interest", 1000000},
                            {"sale_price", 800000},
                            {"remaining_amount", 1000000},
                            {"installment_type", "monthly"}};
        InstallmentDetailsState details(fx.context, opened);
        test::run(details.loadContractPayments());

        // A payment taken elsewhere after the screen opened.
        store.clock.advanceMs(60'000);
        auto paid =
            test::run(store.client().rpc(QStringLiteral("save_payment_tx_v2"),
                                         test::paymentParams(merchant.id, id, customer, {}, 100000, 900000)));
        QVERIFY2(paid.ok() && paid->toMap().value(QStringLiteral("success")).toBool(), test::why(paid));

        // open() reads the contract and payments anew: the form shows 900,000 remaining and
        // 100,000 paid although the state was loaded before the payment.
        InstallmentEditState first(details);
        test::run(first.open());
        QVERIFY(first.groupsLoaded());
        QCOMPARE(first.text(Field::Remaining), QStringLiteral("900,000"));
        QCOMPARE(first.text(Field::Paid), QStringLiteral("100,000"));
        first.setText(Field::Item, QStringLiteral("  غسالة "));
        first.setText(Field::Rate, QStringLiteral("50")); // 800,000 → 1,200,000
        // The spy has to be connected before the save, whose single signal it counts.
        QSignalSpy saved(&first, &InstallmentEditState::saved);
        test::run(first.saveInstallmentEdit());
        QCOMPARE(saved.size(), 1);
        QVERIFY(!details.editSaving());
        // 1,200,000 less the 100,000 paid meanwhile. Working from the row the screen opened with
        // would have stored 1,200,000 and lost the payment.
        QCOMPARE(test::scalar(store.client().database(),
                              QStringLiteral("SELECT remaining_amount FROM installments WHERE id = ?"), {id})
                     .toDouble(),
                 1100000.0);
        // The screen shows what is stored now.
        QCOMPARE(details.row().text(QStringLiteral("item_type")), QStringLiteral("غسالة"));

        // A new form on the same state. It has to start from the first edit, or saving the note
        // would bring back the old item and total.
        InstallmentEditState second(details);
        test::run(second.open());
        QCOMPARE(second.text(Field::Item), QStringLiteral("غسالة"));
        QCOMPARE(second.text(Field::Total), QStringLiteral("1,200,000"));
        second.setText(Field::Notes, QStringLiteral("ثانية"));
        test::run(second.saveInstallmentEdit());
        // Item and note are read together in one text, so a single comparison shows that the
        // second edit kept the first one's item.
        QCOMPARE(test::scalar(
                     store.client().database(),
                     QStringLiteral("SELECT item_type || '|' || notes FROM installments WHERE id = ?"), {id})
                     .toString(),
                 QStringLiteral("غسالة|ثانية"));
        QCOMPARE(test::scalar(store.client().database(),
                              QStringLiteral("SELECT total_with_interest FROM installments WHERE id = ?"),
                              {id})
                     .toDouble(),
                 1200000.0);
        // One log entry for each of the two saves.
        QCOMPARE(test::scalar(
                     store.client().database(),
                     QStringLiteral("SELECT COUNT(*) FROM installments_edit_log WHERE installment_id = ?"),
                     {id})
                     .toLongLong(),
                 qint64(2));
    }

    // A paid-off contract one of whose payments went to the bin owes nothing still: an edit of
    // its note alone leaves it paid off and not late, and the form's success follows the save.
    void aNoteEditLeavesAPaidOffContractPaidOff()
    {
        StoreShop shop;
        auto& [store, merchant, fx, customer, id] = shop;
        QString firstPayment;
        // Four payments of 250,000 bring the remaining sum from 750,000 through 500,000 and
        // 250,000 to 0. The first payment's id is kept for the bin.
        for (int i = 1; i <= 4; ++i) {
            store.clock.advanceMs(60'000);
            // The next due day has passed: anything still owed would be late.
            auto paid = test::run(store.client().rpc(
                QStringLiteral("save_payment_tx_v2"),
                test::paymentParams(merchant.id, id, customer, {}, 250000, 1000000 - i * 250000.0,
                                    QStringLiteral("2025-07-15"), QStringLiteral("2025-07-01"))));
            QVERIFY2(paid.ok() && paid->toMap().value(QStringLiteral("success")).toBool(), test::why(paid));
            if (firstPayment.isEmpty())
                firstPayment = paid->toMap().value(QStringLiteral("payment_id")).toString();
        }
        // After this the listed payments add up to 750,000 while the contract still owes 0. The
        // total less the payments is therefore no longer the remaining sum.
        auto binned = test::run(store.client().rpc(QStringLiteral("move_payment_to_trash"),
                                                   QVariantMap{{QStringLiteral("p_payment_id"), firstPayment},
                                                               {QStringLiteral("p_user_id"), merchant.id}}));
        QVERIFY2(binned.ok() && binned->toMap().value(QStringLiteral("success")).toBool(), test::why(binned));

        // The row holds only the ids, so the figures checked below have to come from what open()
        // reads.
        InstallmentDetailsState details(fx.context, RowMap{{"id", id}, {"customer_id", customer}});
        InstallmentEditState form(details);
        test::run(form.open());
        QCOMPARE(form.text(Field::Paid), QStringLiteral("750,000"));
        QCOMPARE(form.text(Field::Remaining), QStringLiteral("0"));
        form.setText(Field::Notes, QStringLiteral("ملاحظة جديدة"));
        // The form's own figure after a change of the total is the one the store will keep.
        form.setText(Field::Total, QStringLiteral("1,100,000"));
        // The settled part is the old total less the old remaining sum, 1,000,000 - 0, and so
        // 1,100,000 leaves 100,000. Counting from the 750,000 in the Paid field would give
        // 350,000. Putting the total back brings the remaining sum to 0 again.
        QCOMPARE(form.text(Field::Remaining), QStringLiteral("100,000"));
        form.setText(Field::Total, QStringLiteral("1,000,000"));
        QCOMPARE(form.text(Field::Remaining), QStringLiteral("0"));
        // Created after open(), so the one message counted below belongs to the save.
        QSignalSpy messages(&details, &InstallmentDetailsState::message);
        test::run(form.saveInstallmentEdit());

        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("تم تعديل البيانات بنجاح"));
        QCOMPARE(messages.first().at(1).toBool(), false);
        QCOMPARE(test::scalar(
                     store.client().database(),
                     QStringLiteral("SELECT remaining_amount || '|' || notes FROM installments WHERE id = ?"),
                     {id})
                     .toString(),
                 QStringLiteral("0|ملاحظة جديدة"));
        // The due day has passed, so even a small remaining sum would make this Late. Finished
        // shows that the saved row, as the state holds it now, still owes nothing.
        QCOMPARE(installmentDueStatus(details.row(), store.clock.now().date()).state, DueState::Finished);
    }
};

QTEST_GUILESS_MAIN(InstallmentDetailsStateTest)
#include "InstallmentDetailsStateTest.moc"
