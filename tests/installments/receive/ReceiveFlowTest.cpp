// Receiving a payment without a display, on the fake backend where a reply must be scripted: the
// next due date the sheet proposes, the field map, every check of the save and its order, the
// busy flag on every end, the reload of each host and the push to a linked customer.
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "support/FakeContext.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>

using namespace velto;
using namespace velto::installments;

namespace {

// The name both merchant hosts, the installments window and the customer page, call to store a
// payment. Shop::answer scripts its reply under this name by default. The delegate's window calls
// save_payment_delegate instead, so a delegate test has to script that name or its save gets no
// prepared answer.
const QString kProcedure = QStringLiteral("save_payment_tx_v2");
// The frozen "today" of every test that builds a Shop. Literals across the file hang on it: the
// payment date 2025-07-15, the "tomorrow" and "yesterday" rows on the 16th and 14th, and
// 2025-08-14 as now plus 30 days. Moving it means moving those too.
const QDateTime kNow(QDate(2025, 7, 15), QTime(10, 0));

// One row of the next-due-date table.
struct DueCase
{
    // The rows fill this struct by position, so a new field goes in at the cost of touching each
    // row. An invalid value here makes nextDueDate() pass no settings at all, which is a different
    // case from a settings row with the rule switched off.
    QVariant enabled;   // keep_due_days_enabled; invalid: no settings row
    QVariant days;      // keep_due_days_value
    QVariant type;      // installment_type of the row; invalid: the row has none
    QString storedType; // what the store holds for a row without one
    // More than a year before kNow, so a result counted from the due date lands in March 2024 and
    // one counted from now in July or August 2025. The two bases cannot be mistaken for each
    // other.
    QVariant due = "2024-03-01";
    QDate expected;
};

// One row of the save table: the field texts, the rules, the reply, and what the merchant sees.
struct SaveCase
{
    // The defaults together describe a merchant's save that succeeds, with the amount exactly
    // equal to the remaining sum. A row names just what differs from that. Designated initialisers
    // must follow the order of declaration, so reordering these fields breaks the rows that use
    // them.
    QString amount = "50,000";
    QString remaining = "50,000";
    QString paymentDate = "2025-07-15";
    bool signedIn = true;
    // Applied after the sheet was prepared, since preparing reads the same settings table. "none"
    // empties the table and "fails" makes the next read of it fail.
    QString settings = "row"; // row, none, fails
    bool noPastDueDate = false;
    bool onePerDay = false;
    bool paidToday = false; // a payment of this contract on the payment date is stored
    bool dayCheckFails = false;
    bool noZeroAmount = false;
    // A word outside the listed ones is sent back as the error of a reply with success false, so
    // "duplicate" or "installment_not_found" needs no branch of its own in savePayment().
    QString reply = "success"; // success, fails, text, none (no answer), else the refusal's error
    PaymentOutcome::Kind kind = PaymentOutcome::Kind::Saved;
    QString text;
    bool called = true; // the procedure was called
    ReceiveHost host = ReceiveHost::InstallmentsWindow;
    bool delegateStored = true; // the delegate's window: the delegate's id is on the device
    QStringList logs = {};      // lines the save writes to the log, each the start of one
};

// The scripted backend failure. Both parts are looked for later: the row on the day's failed check
// expects the message "down" in one log line and the code "500" in the next.
Error down()
{
    return Error::of(QLatin1StringView("500"), QStringLiteral("down"));
}

// Waits on the event loop, as a real reload does while its query runs.
QCoro::Task<> pause(int ms)
{
    // The timer lives in the coroutine's frame, so it stays alive while the coroutine is suspended
    // and goes when it ends. Without a real suspension a reload would finish at once, and a host
    // that waits for it would look the same as one that does not.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace, and ahead of the addColumn and QFETCH calls that carry these types through the data
// tables.
Q_DECLARE_METATYPE(DueCase)
Q_DECLARE_METATYPE(SaveCase)
Q_DECLARE_METATYPE(velto::installments::ReceiveHost)

class ReceiveFlowTest : public QObject
{
    Q_OBJECT

    // A merchant on the fake backend and one contract row as the window loaded it.
    struct Shop
    {
        // The order of the members matters: uid comes from fx and flow works on fx.context. They
        // are built in this order and destroyed in reverse, so the flow is gone before the context
        // it refers to.
        test::FakeContext fx;
        QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        // Fixed to the installments window. A test for another host builds its own flow on the
        // same fx.context and leaves this one unused.
        ReceiveInstallmentFlow flow{fx.context, ReceiveHost::InstallmentsWindow};
        // The figures the expectations are worked out from: 50,000 remaining less a payment of
        // 12,500.5 leaves 37,499.5, and the due date 2025-07-01 plus one day gives 2025-07-02. The
        // customer's name sits in a nested map, as a joined table would deliver it.
        RowMap row{{"id", "i-1"},
                   {"customer_id", "c-1"},
                   {"group_id", "g-1"},
                   {"item_type", QStringLiteral("ثلاجة")},
                   {"due_date", "2025-07-01"},
                   {"installment_type", "monthly"},
                   {"monthly_payment", 12500.5},
                   {"total_with_interest", 150000},
                   {"remaining_amount", 50000},
                   {"customers", QVariant::fromValue(RowMap{{"cust_name", QStringLiteral("سارة")}})}};

        // The clock is set after the flow member was built, so the dates the tests expect come
        // from the clock as read when the sheet is prepared or saved, not at construction.
        Shop() { fx.clock.set(kNow); }
        // A reference into the backend's own table, so an insert through it changes what the next
        // query reads. It needs a row to be there and must not be kept across a clear() of the
        // table.
        RowMap& settings() { return fx.backend.tables[QStringLiteral("user_settings")].first(); }
        // The reply is copied into the lambda, so it outlives the caller's argument and is given
        // to each later call as well. Scripting the same name again replaces it.
        void answer(const QVariant& reply, const QString& procedure = kProcedure)
        {
            fx.backend.procedures[procedure] = [reply](const QVariantMap&) {
                return Result<QVariant>(reply);
            };
        }
        // The arguments of the latest call. It takes the last entry of the list, so at least one
        // procedure call must have been made before.
        QVariantMap sent() const { return fx.backend.rpcCalls.last().second; }
    };

private slots:
    void nextDueDate_data()
    {
        QTest::addColumn<DueCase>("c");
        // 2025-07-15 plus 30 days is 2025-08-14. A monthly contract moves by 30 days and not by a
        // calendar month, and it starts from now, whereas daily and weekly start from the stored
        // due date.
        const QDate monthLater = kNow.date().addDays(30);
        // 2024-03-01 plus 10 days is 2024-03-11. The type says daily, which would give 2024-03-02,
        // so the row shows that the kept days come before the type.
        QTest::newRow("keep 10 days, whatever the type")
            << DueCase{true, 10, "daily", {}, "2024-03-01", QDate(2024, 3, 11)};
        // A number stored as text still counts here, unlike the enabled flag further down, which
        // has to be a real boolean.
        QTest::newRow("keep days as a whole-number text")
            << DueCase{true, "10", "monthly", {}, "2024-03-01", QDate(2024, 3, 11)};
        // Zero kept days means there is no fixed interval, so the choice falls through to the
        // type: daily adds one day to 2024-03-01. Taking the zero literally would leave the due
        // date where it was.
        QTest::newRow("keep days 0: the type decides")
            << DueCase{true, 0, "daily", {}, "2024-03-01", QDate(2024, 3, 2)};
        // A negative count is ignored and weekly adds its 7 days. Applied as it stands, -3 would
        // move the due date back to 2024-02-27.
        QTest::newRow("negative days") << DueCase{true, -3, "weekly", {}, "2024-03-01", QDate(2024, 3, 8)};
        // A fraction is rejected, not cut to 10: cutting it would give 2024-03-11, while the daily
        // step gives 2024-03-02.
        QTest::newRow("decimal days") << DueCase{true, 10.5, "daily", {}, "2024-03-01", QDate(2024, 3, 2)};
        QTest::newRow("days no number") << DueCase{true, "ten", "daily", {}, "2024-03-01", QDate(2024, 3, 2)};
        // The text "true" does not switch the rule on. The 10 days are then ignored and the type
        // decides, so the result is 2024-03-02 and not 2024-03-11.
        QTest::newRow("enabled stored as text")
            << DueCase{"true", 10, "daily", {}, "2024-03-01", QDate(2024, 3, 2)};
        QTest::newRow("no settings row") << DueCase{{}, {}, "weekly", {}, "2024-03-01", QDate(2024, 3, 8)};
        QTest::newRow("daily") << DueCase{false, 10, "daily", {}, "2024-03-01", QDate(2024, 3, 2)};
        QTest::newRow("weekly") << DueCase{false, 10, "weekly", {}, "2024-03-01", QDate(2024, 3, 8)};
        // The due date plays no part in this branch: counted from 2024-03-01 the result would be
        // 2024-03-31, but the row expects 2025-08-14.
        QTest::newRow("monthly counts from now")
            << DueCase{false, 0, "monthly", {}, "2024-03-01", monthLater};
        // The type is compared exactly. A capital letter, a leading blank or an unknown word
        // matches neither daily nor weekly and is treated as monthly, which the next two rows show
        // as well.
        QTest::newRow("capital letter") << DueCase{false, 0, "Weekly", {}, "2024-03-01", monthLater};
        QTest::newRow("leading blank") << DueCase{false, 0, " daily", {}, "2024-03-01", monthLater};
        QTest::newRow("other word") << DueCase{false, 0, "yearly", {}, "2024-03-01", monthLater};
        QTest::newRow("missing type read from the store")
            << DueCase{false, 0, {}, "weekly", "2024-03-01", QDate(2024, 3, 8)};
        QTest::newRow("missing type nowhere: monthly") << DueCase{false, 0, {}, "", "2024-03-01", monthLater};
        // The time of day is dropped from the result: 18:30 on the 1st plus one day gives the 2nd
        // as a plain date.
        QTest::newRow("timestamp due date")
            << DueCase{false, 0, "daily", {}, "2024-03-01T18:30:00", QDate(2024, 3, 2)};
        // The text is not in year-month-day form, so the current time takes its place and daily
        // gives 2025-07-16. A missing due date is handled the same way, and weekly then gives
        // 2025-07-22.
        QTest::newRow("unparsable due date counts from now")
            << DueCase{false, 0, "daily", {}, "1/3/2024", kNow.date().addDays(1)};
        QTest::newRow("no due date") << DueCase{false, 0, "weekly", {}, {}, kNow.date().addDays(7)};
    }
    void nextDueDate()
    {
        QFETCH(DueCase, c);
        RowMap row{{"id", "i-1"}, {"due_date", c.due}};
        // For an invalid type the key is left out of the row altogether, which is what makes the
        // function turn to storedType.
        if (c.type.isValid())
            row.insert(QStringLiteral("installment_type"), c.type);
        std::optional<RowMap> settings;
        if (c.enabled.isValid())
            settings = RowMap{{"keep_due_days_enabled", c.enabled}, {"keep_due_days_value", c.days}};
        // The namespace has to be spelled out. Inside the class the plain name finds the test slot
        // nextDueDate(), which takes no arguments and hides the free function.
        QCOMPARE(installments::nextDueDate(row, settings, c.storedType, kNow), c.expected);
    }

    void safeParseDateLogsUnreadableText()
    {
        // The capture collects what is logged from here on. The size checks below are cumulative,
        // so they show which of the calls wrote a line and which stayed silent.
        test::DiagCapture diag;
        QCOMPARE(safeParseDate(QStringLiteral("2024-03-01"), kNow),
                 QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
        QCOMPARE(safeParseDate(QDate(2024, 3, 1), kNow).date(), QDate(2024, 3, 1));
        QVERIFY(diag.lines.isEmpty());
        // Text that cannot be read gives back the fallback and leaves one line in the log, so bad
        // data in a row can be noticed.
        QCOMPARE(safeParseDate(QStringLiteral("1/3/2024"), kNow), kNow);
        QCOMPARE(diag.lines.size(), 1);
        // An empty text and a value that is neither text nor date also give the fallback, but
        // silently: the count stays at the one line written above.
        QCOMPARE(safeParseDate(QString(), kNow), kNow);
        QCOMPARE(safeParseDate(42, kNow), kNow);
        QCOMPARE(diag.lines.size(), 1);
    }

    // The field map and the type looked up for a row without one.
    void prepareFillsTheFields()
    {
        Shop s;
        // Taking the type out forces the lookup. The store answers "daily", so the due date
        // becomes 2025-07-02. Had the lookup been skipped, the monthly default would have given
        // 2025-08-14.
        s.row.remove(QStringLiteral("installment_type"));
        s.fx.backend.tables[QStringLiteral("installments")].append(
            RowMap{{"id", "i-1"}, {"user_id", s.uid}, {"installment_type", "daily"}});
        // With the kept days switched off the type alone decides the due date, so the expected
        // date depends on the looked-up "daily".
        s.settings().insert(QStringLiteral("keep_due_days_enabled"), false);
        test::DiagCapture diag;
        QVERIFY(test::run(s.flow.prepare(s.row)).ready);

        const ReceiveFields& f = s.flow.fields();
        QCOMPARE(f.paymentDate, QStringLiteral("2025-07-15"));
        QCOMPARE(f.dueDate, QStringLiteral("2025-07-02"));
        // The amounts are grouped by thousands and keep a fraction when there is one, while a
        // whole amount shows no ".0". The receipt writes its numbers differently: ungrouped, and
        // with ".0".
        QCOMPARE(f.monthlyAmount, QStringLiteral("12,500.5"));
        QCOMPARE(f.totalWithInterest, QStringLiteral("150,000"));
        QCOMPARE(f.remainingAmount, QStringLiteral("50,000"));
        QCOMPARE(f.note, QString());
        // The flow keeps the row as it was handed over. The type found in the store is used for
        // the due date but is not written into the row.
        QCOMPARE(s.flow.row(), s.row);
        const Query lookup = s.fx.backend.queriesOn(QStringLiteral("installments")).last();
        QCOMPARE(lookup.filters.size(), 2); // by the contract's id and the merchant's
        QCOMPARE(diag.lines.first(), QStringLiteral("🔵 _showReceiveInstallmentSheet START"));
        QVERIFY(diag.text().contains(QStringLiteral("daily +1")));
    }

    // The sheet does not open when the rules cannot be read; a failed type lookup only logs.
    void prepareFailures()
    {
        Shop s;
        // A first successful opening gives the flow a known state. The refused opening below is
        // then measured against it.
        QVERIFY(test::run(s.flow.prepare(s.row)).ready);
        const ReceiveFields before = s.flow.fields();
        RowMap other = s.row;
        other.insert(QStringLiteral("id"), QStringLiteral("i-2"));
        other.insert(QStringLiteral("remaining_amount"), 7);
        // The key is the table and the operation. The failure is used up by the next matching
        // query, so the opening further down reads the settings normally without any reset.
        s.fx.backend.failNext.insert(QStringLiteral("user_settings:select"), down());
        const SheetOpening refused = test::run(s.flow.prepare(other));
        QVERIFY(!refused.ready);
        // The tap is answered: the merchant hears the rules could not be read.
        QCOMPARE(refused.notice, QStringLiteral("تعذر قراءة إعدادات المستخدم، حاول مرة أخرى."));
        // A refused opening leaves the previous fields and row in place: the remaining amount is
        // still that of i-1 and not the 7 of the other row. Row and fields therefore keep
        // belonging to the same contract.
        QCOMPARE(s.flow.fields().remainingAmount, before.remainingAmount);
        QCOMPARE(s.flow.row(), s.row);

        // A key that is present with a null value counts as a missing type, so the store is asked.
        // That query fails, the sheet opens all the same, and the type falls back to monthly.
        other.insert(QStringLiteral("installment_type"), QVariant());
        s.fx.backend.failNext.insert(QStringLiteral("installments:select"), down());
        test::DiagCapture diag;
        QVERIFY(test::run(s.flow.prepare(other)).ready);
        QCOMPARE(s.flow.fields().dueDate, QStringLiteral("2025-08-14")); // monthly: now + 30
        QVERIFY(diag.text().contains(QStringLiteral("❌ خطأ أثناء جلب installment_type: ")));

        // Without a merchant id the sheet opens with no rules read and no type looked up.
        (void)s.fx.prefs.remove(QStringLiteral("UserID"));
        // Counted after the id was removed, so the comparison below covers this opening alone and
        // proves that it sends no query. The fields can still be filled, because they come from
        // the row itself.
        const qsizetype queries = s.fx.backend.queries.size();
        QVERIFY(test::run(s.flow.prepare(other)).ready);
        QCOMPARE(s.fx.backend.queries.size(), queries);
        QCOMPARE(s.flow.fields().remainingAmount, QStringLiteral("7"));
    }

    void savePayment_data()
    {
        using K = PaymentOutcome::Kind;
        QTest::addColumn<SaveCase>("c");
        // Runs on the defaults: 50,000 paid of 50,000 remaining. An amount equal to the remaining
        // sum is accepted, and the next row shows that one dinar more is refused.
        QTest::newRow("the whole remaining") << SaveCase{};
        QTest::newRow("one dinar above the remaining")
            << SaveCase{.amount = "50,001",
                        .kind = K::Refused,
                        .text = "لا يمكن استلام مبلغ اكبر من المبلغ المتبقي!",
                        .called = false};
        // The zero rule is off here, so the refusal comes from a separate check on the sign. A
        // merchant who allows payments of zero still cannot record a negative one.
        QTest::newRow("negative with the zero rule off") << SaveCase{
            .amount = "-5000", .kind = K::Refused, .text = "لا يمكن استلام مبلغ سالب", .called = false};
        // A text that is no number is read as 0, so the zero rule refuses it with the same words
        // as a typed 0. With the rule off, in the next row, that 0 goes to the procedure.
        QTest::newRow("unreadable amount, zero rule on")
            << SaveCase{.amount = "خمسون",
                        .noZeroAmount = true,
                        .kind = K::Refused,
                        .text = "لا يمكن استلام قسط بقيمة صفر .. يمكن تغيير هذه الخاصية من الاعدادات",
                        .called = false};
        QTest::newRow("unreadable amount, zero rule off: 0 is sent") << SaveCase{.amount = "خمسون"};
        QTest::newRow("signed out") << SaveCase{
            .signedIn = false, .kind = K::Notice, .text = "لا يمكن تحديد هوية المستخدم.", .called = false};
        QTest::newRow("no settings row") << SaveCase{.settings = "none",
                                                     .kind = K::Notice,
                                                     .text = "لم يتم العثور على إعدادات المستخدم.",
                                                     .called = false};
        QTest::newRow("settings unreadable")
            << SaveCase{.settings = "fails",
                        .kind = K::Notice,
                        .text = "تعذر قراءة إعدادات المستخدم، حاول مرة أخرى.",
                        .called = false};
        // Shared by the merchant's and the delegate's rows. The test compares the whole text, so a
        // change of a single letter in the message has to be made here as well.
        const QString notToday = "لا يمكن استلام القسط لان تاريخ الاستلام لا يساوي تاريخ اليوم .. يمكنك تغير "
                                 "هذه الخاصية من الاعدادت";
        // The date rule asks for equality with today. Together with the next row it shows that a
        // date one day ahead and a date one day behind are both refused.
        QTest::newRow("payment date tomorrow") << SaveCase{.paymentDate = "2025-07-16",
                                                           .noPastDueDate = true,
                                                           .kind = K::Refused,
                                                           .text = notToday,
                                                           .called = false};
        QTest::newRow("payment date yesterday") << SaveCase{.paymentDate = "2025-07-14",
                                                            .noPastDueDate = true,
                                                            .kind = K::Refused,
                                                            .text = notToday,
                                                            .called = false};
        QTest::newRow("payment date today") << SaveCase{.noPastDueDate = true};
        QTest::newRow("tomorrow with the date rule off") << SaveCase{.paymentDate = "2025-07-16"};
        QTest::newRow("already paid on that day") << SaveCase{
            .onePerDay = true,
            .paidToday = true,
            .kind = K::Refused,
            .text = "لا يمكن استلام دفعة لنفس العميل مرتين في اليوم .. يمكنك تغير هذه الخاصية من الاعدادت",
            .called = false};
        // The payment already stored for that day does no harm by itself. Only together with the
        // limit of one payment per day does it stop the save.
        QTest::newRow("paid that day, rule off") << SaveCase{.paidToday = true};
        // When the check cannot be made the save stops with a notice, and the procedure is not
        // called. Going on would risk a second payment on a day the merchant limited to one.
        QTest::newRow("checking the day fails")
            << SaveCase{.onePerDay = true,
                        .dayCheckFails = true,
                        .kind = K::Notice,
                        .text = "حدث خطأ أثناء فحص دفعات هذا التاريخ، حاول مرة أخرى.",
                        .called = false};
        // This is decided by the store, so called stays true: the procedure ran and its error word
        // was turned into this text.
        QTest::newRow("duplicate reply") << SaveCase{
            .reply = "duplicate",
            .kind = K::Notice,
            .text = "⚠️ تم رفض العملية: تم تسجيل نفس الدفعة مسبقًا."};
        QTest::newRow("other refusal")
            << SaveCase{.reply = "other",
                        .kind = K::Notice,
                        .text = "⚠️ حدث خطأ أثناء تنفيذ العملية."};
        // For the merchant a failed call is a kind of its own and carries no text. The delegate's
        // window reports the same failure as a notice with words of its own, as its last row
        // shows.
        QTest::newRow("the call fails") << SaveCase{.reply = "fails", .kind = K::Failed};
        // An answer that is no object is no success: the store's refusal, not a failed call.
        QTest::newRow("reply is no object")
            << SaveCase{.reply = "text",
                        .kind = K::Notice,
                        .text = "⚠️ حدث خطأ أثناء تنفيذ العملية."};
        // The same-day check writes what it asks and what came back, or why it could not ask.
        QTest::newRow("the day's check in the log")
            << SaveCase{.onePerDay = true,
                        .logs = {"🔍 [HIC] فحص limit_one_payment_per_day ليوم: 2025-07-15",
                                 "🔍 [HIC] نتيجة الاستعلام: []"}};
        QTest::newRow("the day's failed check in the log")
            << SaveCase{.onePerDay = true,
                        .dayCheckFails = true,
                        .kind = K::Notice,
                        .text = "حدث خطأ أثناء فحص دفعات هذا التاريخ، حاول مرة أخرى.",
                        .called = false,
                        .logs = {"❌ [HIC] خطأ أثناء فحص دفعة اليوم: down", "❌ [HIC] Stacktrace: 500"}};

        // The delegate's window: the same checks, the delegate's own words for the store's answers.
        const ReceiveHost d = ReceiveHost::DelegateWindow;
        QTest::newRow("delegate: the whole remaining") << SaveCase{.host = d};
        QTest::newRow("delegate: above the remaining")
            << SaveCase{.amount = "50,001",
                        .kind = K::Refused,
                        .text = "لا يمكن استلام مبلغ اكبر من المبلغ المتبقي!",
                        .called = false,
                        .host = d};
        // The delegate's window needs an id of its own on the device besides the merchant's. The
        // merchant is signed in here, so the missing delegate id alone stops the save, before the
        // procedure is called.
        QTest::newRow("delegate: no delegate stored") << SaveCase{.kind = K::Notice,
                                                                  .text = "لا يمكن تحديد هوية المندوب.",
                                                                  .called = false,
                                                                  .host = d,
                                                                  .delegateStored = false};
        QTest::newRow("delegate: signed out") << SaveCase{.signedIn = false,
                                                          .kind = K::Notice,
                                                          .text = "لا يمكن تحديد هوية المستخدم.",
                                                          .called = false,
                                                          .host = d};
        QTest::newRow("delegate: no settings row") << SaveCase{.settings = "none",
                                                               .kind = K::Notice,
                                                               .text = "لم يتم العثور على إعدادات المستخدم.",
                                                               .called = false,
                                                               .host = d};
        QTest::newRow("delegate: payment date not today") << SaveCase{.paymentDate = "2025-07-14",
                                                                      .noPastDueDate = true,
                                                                      .kind = K::Refused,
                                                                      .text = notToday,
                                                                      .called = false,
                                                                      .host = d};
        // The expected log line opens a list with an object in it, "[{", where the merchant's row
        // on the same check expects the empty "[]". The log thus shows the stored payment that
        // caused the refusal.
        QTest::newRow("delegate: already paid on that day") << SaveCase{
            .onePerDay = true,
            .paidToday = true,
            .kind = K::Refused,
            .text = "لا يمكن استلام دفعة لنفس العميل مرتين في اليوم .. يمكنك تغير هذه الخاصية من الاعدادت",
            .called = false,
            .host = d,
            .logs = {"🔍 [HIC] فحص limit_one_payment_per_day ليوم: 2025-07-15",
                     "🔍 [HIC] نتيجة الاستعلام: [{"}};
        QTest::newRow("delegate: checking the day fails")
            << SaveCase{.onePerDay = true,
                        .dayCheckFails = true,
                        .kind = K::Notice,
                        .text = "حدث خطأ أثناء فحص دفعات هذا التاريخ، حاول مرة أخرى.",
                        .called = false,
                        .host = d};
        QTest::newRow("delegate: nothing to receive")
            << SaveCase{.amount = "0",
                        .noZeroAmount = true,
                        .kind = K::Refused,
                        .text = "لا يمكن استلام قسط بقيمة صفر .. يمكن تغيير هذه الخاصية من الاعدادات",
                        .called = false,
                        .host = d};
        QTest::newRow("delegate: contract gone") << SaveCase{
            .reply = "installment_not_found", .kind = K::Notice, .text = "القسط غير موجود.", .host = d};
        QTest::newRow("delegate: paid elsewhere meanwhile")
            << SaveCase{.reply = "amount_exceeds_remaining",
                        .kind = K::Notice,
                        .text = "المبلغ المدفوع يتجاوز المتبقي.",
                        .host = d};
        QTest::newRow("delegate: other refusal")
            << SaveCase{.reply = "other", .kind = K::Notice, .text = "فشل تنفيذ العملية.", .host = d};
        // The call succeeds but brings back an empty value. That is read as a refusal without a
        // known reason, so the text is the one of the row above and not that of a failed call.
        QTest::newRow("delegate: no answer")
            << SaveCase{.reply = "none", .kind = K::Notice, .text = "فشل تنفيذ العملية.", .host = d};
        // The delegate sees a general text, while the backend's own reason, "connection lost", is
        // expected in the log.
        QTest::newRow("delegate: the call fails") << SaveCase{
            .reply = "fails",
            .kind = K::Notice,
            .text = "حدث خطأ غير متوقع أثناء حفظ الدفعة.",
            .host = d,
            .logs = {"⚠️ حدث خطأ أثناء تنفيذ العملية: connection lost"}};
    }
    void savePayment()
    {
        QFETCH(SaveCase, c);
        Shop s;
        const bool delegate = c.host == ReceiveHost::DelegateWindow;
        if (delegate && c.delegateStored)
            QVERIFY(s.fx.prefs.setText(QStringLiteral("DelegateID"), QStringLiteral("d-1")).ok());
        const QString procedure = delegate ? QStringLiteral("save_payment_delegate") : kProcedure;
        // Built for the host of the row, in place of the flow that Shop carries. DelegateID is
        // stored before this point, but for the delegate's window alone.
        ReceiveInstallmentFlow flow(s.fx.context, c.host);
        if (!c.signedIn)
            (void)s.fx.prefs.remove(QStringLiteral("UserID"));
        // The three rules are written as booleans for each row, so a rule the row does not name is
        // switched off explicitly and does not depend on how the merchant was set up.
        s.settings().insert(QStringLiteral("no_past_due_date"), c.noPastDueDate);
        s.settings().insert(QStringLiteral("limit_one_payment_per_day"), c.onePerDay);
        s.settings().insert(QStringLiteral("no_zero_amount"), c.noZeroAmount);
        if (c.paidToday)
            s.fx.backend.tables[QStringLiteral("payments")].append(RowMap{{"id", "p-1"},
                                                                          {"customer_id", "c-1"},
                                                                          {"installment_id", "i-1"},
                                                                          {"user_id", s.uid},
                                                                          {"payment_date", c.paymentDate},
                                                                          {"amount_paid", 1000}});
        // Also expected to succeed for a signed-out merchant, since without an id the sheet opens
        // without reading the rules. The refusal then comes from the save.
        QVERIFY(test::run(flow.prepare(s.row)).ready);
        // These changes must follow prepare(), which reads the settings too: a failure scripted
        // earlier would be used up there and the sheet would not open. That the save notices them
        // shows it reads the rules again and does not rely on those of the opening.
        if (c.settings == QLatin1String("none"))
            s.fx.backend.tables[QStringLiteral("user_settings")].clear();
        if (c.settings == QLatin1String("fails"))
            s.fx.backend.failNext.insert(QStringLiteral("user_settings:select"), down());
        if (c.dayCheckFails)
            s.fx.backend.failNext.insert(QStringLiteral("payments:select"), down());
        if (c.reply == QLatin1String("fails"))
            s.fx.backend.procedures[procedure] = [](const QVariantMap&) {
                return Result<QVariant>::failure(QStringLiteral("08006"), QStringLiteral("connection lost"));
            };
        else if (c.reply == QLatin1String("text"))
            s.answer(QStringLiteral("ok"), procedure);
        else if (c.reply == QLatin1String("none"))
            s.answer(QVariant(), procedure);
        else if (c.reply == QLatin1String("success"))
            s.answer(QVariantMap{{"success", true}}, procedure);
        else
            s.answer(QVariantMap{{"success", false}, {"error", c.reply}}, procedure);
        // The texts are set after prepare(), which fills the same fields from the row and would
        // overwrite them. They stand for what the merchant typed into the open sheet.
        flow.fields().monthlyAmount = c.amount;
        flow.fields().remainingAmount = c.remaining;
        flow.fields().paymentDate = c.paymentDate;
        const qsizetype queriesBefore = s.fx.backend.queries.size();

        // Records the flag at each changed signal. It is connected after prepare(), so the list
        // holds just what the save emits.
        QList<bool> busy;
        connect(&flow, &ReceiveInstallmentFlow::changed, this, [&] { busy << flow.isSavingPayment(); });
        test::DiagCapture diag;
        const PaymentOutcome out = test::run(flow.savePayment());

        QCOMPARE(out.kind, c.kind);
        QCOMPARE(out.text, c.text);
        for (const QString& line : c.logs)
            QVERIFY2(std::any_of(diag.lines.cbegin(), diag.lines.cend(),
                                 [&line](const QString& written) { return written.startsWith(line); }),
                     qPrintable(line));
        // Exactly two signals, busy and then free, on every outcome in the table, refusals
        // included. An early return that skipped the second one would leave the sheet locked,
        // since a save while busy does nothing.
        QCOMPARE(busy, (QList<bool>{true, false}));
        QCOMPARE(s.fx.backend.rpcCalls.size(), c.called ? 1 : 0);
        // A refusal of the amount is decided before anything is asked of the backend.
        if (c.text.contains(QStringLiteral("اكبر")) || c.text.contains(QStringLiteral("سالب")))
            QCOMPARE(s.fx.backend.queries.size(), queriesBefore);
        if (c.called)
            QCOMPARE(s.sent().value(QStringLiteral("p_amount_paid")).toDouble(), parseAmountOf(c.amount));
    }

    // The store holds the payment rules too (another device may have paid that day, the store's
    // day may not be the screen's): its refusal reads as the screen's own check, in the refusal
    // dialog, for the merchant and the delegate alike.
    void storeRuleRefusals_data()
    {
        QTest::addColumn<ReceiveHost>("host");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        // The error words are plain ASCII and are also used to name the rows, while the texts are
        // Arabic in UTF-8. That is why one is converted with fromLatin1 and the other with
        // fromUtf8.
        const struct
        {
            const char* error;
            const char* text;
        } rules[] = {
            {"zero_amount", "لا يمكن استلام قسط بقيمة صفر .. يمكن تغيير هذه الخاصية من الاعدادات"},
            {"one_payment_per_day",
             "لا يمكن استلام دفعة لنفس العميل مرتين في اليوم .. يمكنك تغير هذه الخاصية من الاعدادت"},
            {"payment_date_not_today", "لا يمكن استلام القسط لان تاريخ الاستلام لا يساوي تاريخ اليوم .. "
                                       "يمكنك تغير هذه الخاصية من الاعدادت"},
            {"payment_date_out_of_range", "تاريخ الدفع غير مقبول: لا يمكن أن يسبق تاريخ بداية القسط."},
        };
        for (const auto& rule : rules) {
            QTest::addRow("merchant: %s", rule.error)
                << ReceiveHost::InstallmentsWindow << QString::fromLatin1(rule.error)
                << QString::fromUtf8(rule.text);
            QTest::addRow("delegate: %s", rule.error)
                << ReceiveHost::DelegateWindow << QString::fromLatin1(rule.error)
                << QString::fromUtf8(rule.text);
        }
    }
    void storeRuleRefusals()
    {
        QFETCH(ReceiveHost, host);
        QFETCH(QString, error);
        QFETCH(QString, text);
        Shop s;
        const bool delegate = host == ReceiveHost::DelegateWindow;
        if (delegate)
            QVERIFY(s.fx.prefs.setText(QStringLiteral("DelegateID"), QStringLiteral("d-1")).ok());
        // The reply refuses the payment although the amount is 1000 and the date is today, so the
        // screen's own checks have nothing to object to.
        const QVariant reply = QVariantMap{{"success", false}, {"error", error}};
        s.fx.backend.procedures[delegate ? QStringLiteral("save_payment_delegate") : kProcedure] =
            [reply](const QVariantMap&) { return Result<QVariant>(reply); };
        ReceiveInstallmentFlow flow(s.fx.context, host);
        QVERIFY(test::run(flow.prepare(s.row)).ready);
        flow.fields().monthlyAmount = QStringLiteral("1000");
        const PaymentOutcome out = test::run(flow.savePayment());
        // One call proves that the save got past the screen's checks and that the refusal was made
        // from the store's answer. Without this line a refusal by the screen itself would pass the
        // test as well.
        QCOMPARE(s.fx.backend.rpcCalls.size(), 1);
        QCOMPARE(out.kind, PaymentOutcome::Kind::Refused);
        QCOMPARE(out.text, text);
        QVERIFY(!flow.isSavingPayment());
    }

    // What the procedure receives, and the receipt of the saved payment.
    void sendsTheFieldsAsTheyStand()
    {
        Shop s;
        // A contract without a group. The checks below ask for the key to be present with a null
        // value, as the parameter must be sent and not left out.
        s.row.insert(QStringLiteral("group_id"), QVariant());
        s.answer(QVariantMap{{"success", true}});
        QVERIFY(test::run(s.flow.prepare(s.row)).ready);
        s.flow.fields().monthlyAmount = QStringLiteral("12,500.5");
        // The blanks around the note are kept, both in what is sent and on the receipt. Trimming
        // happens later, when the WhatsApp message is made.
        s.flow.fields().note = QStringLiteral(" دفعة تموز ");
        // Replaces the date that prepare() proposed. The merchant's own date has to reach the
        // procedure and the receipt, without being worked out again at the save.
        s.flow.fields().dueDate = QStringLiteral("2025-09-01");
        const PaymentOutcome out = test::run(s.flow.savePayment());
        QCOMPARE(out.kind, PaymentOutcome::Kind::Saved);

        const QVariantMap p = s.sent();
        QCOMPARE(p.value(QStringLiteral("p_customer_id")).toString(), QStringLiteral("c-1"));
        QCOMPARE(p.value(QStringLiteral("p_installment_id")).toString(), QStringLiteral("i-1"));
        QCOMPARE(p.value(QStringLiteral("p_payment_date")).toString(), QStringLiteral("2025-07-15"));
        QCOMPARE(p.value(QStringLiteral("p_amount_paid")).toDouble(), 12500.5);
        QCOMPARE(p.value(QStringLiteral("p_notes")).toString(), QStringLiteral(" دفعة تموز "));
        QCOMPARE(p.value(QStringLiteral("p_user_id")).toString(), s.uid);
        QVERIFY(p.contains(QStringLiteral("p_group_id")));
        QVERIFY(p.value(QStringLiteral("p_group_id")).isNull());
        // What is left after this payment: 50,000 less 12,500.5. The flow works it out from the
        // two field texts, whose thousands separators must be removed first.
        QCOMPARE(p.value(QStringLiteral("p_remaining_amount")).toDouble(), 37499.5);
        QCOMPARE(p.value(QStringLiteral("p_due_date")).toString(), QStringLiteral("2025-09-01"));

        const PaymentReceipt& r = out.receipt;
        QCOMPARE(r.customerId, QStringLiteral("c-1"));
        QCOMPARE(r.customerName, QStringLiteral("سارة"));
        QCOMPARE(r.dueDate, QStringLiteral("2025-09-01"));
        QCOMPARE(r.item, QStringLiteral("ثلاجة"));
        QCOMPARE(r.note, QStringLiteral(" دفعة تموز "));
        QCOMPARE(r.amountPaid, QStringLiteral("12500.5"));
        QCOMPARE(r.paymentDate, QStringLiteral("2025-07-15"));
        QCOMPARE(r.remainingAfter, QStringLiteral("37499.5"));

        // A whole amount keeps its ".0"; a row without its customer or item gives the defaults.
        RowMap bare = s.row;
        bare.remove(QStringLiteral("customers"));
        bare.remove(QStringLiteral("item_type"));
        QVERIFY(test::run(s.flow.prepare(bare)).ready);
        s.flow.fields().monthlyAmount = QStringLiteral("50,000");
        const PaymentOutcome all = test::run(s.flow.savePayment());
        QCOMPARE(all.receipt.amountPaid, QStringLiteral("50000.0"));
        QCOMPARE(all.receipt.remainingAfter, QStringLiteral("0.0"));
        QCOMPARE(all.receipt.customerName, QStringLiteral("غير معروف"));
        QCOMPARE(all.receipt.item, QString());
        // The note typed for the first payment is gone: preparing the next row emptied the field.
        // Otherwise it would be stored with a payment it does not belong to.
        QCOMPARE(s.sent().value(QStringLiteral("p_notes")).toString(), QString());
    }

    // A save whose reply was lost is retried from the same sheet with the same request key (the
    // store answers the first payment); the sheet opened again, or the next payment after a saved
    // one, is a new press with a new key.
    // The merchant's press and the delegate's alike: a retry after a failure sends the press's key
    // again, a press after a success or on a sheet opened anew a new one.
    void aRetrySendsTheSameKey_data()
    {
        QTest::addColumn<ReceiveHost>("host");
        QTest::newRow("merchant") << ReceiveHost::InstallmentsWindow;
        QTest::newRow("delegate") << ReceiveHost::DelegateWindow;
    }
    void aRetrySendsTheSameKey()
    {
        QFETCH(ReceiveHost, host);
        Shop s;
        const bool delegate = host == ReceiveHost::DelegateWindow;
        if (delegate)
            QVERIFY(s.fx.prefs.setText(QStringLiteral("DelegateID"), QStringLiteral("d-1")).ok());
        // A failed call reads as the delegate's notice in the delegate's window.
        const PaymentOutcome::Kind failed =
            delegate ? PaymentOutcome::Kind::Notice : PaymentOutcome::Kind::Failed;
        // The first call fails and the later ones succeed. Setting the counter back to 0 further
        // down makes the next call fail once more, so the recorded calls are: 0 fails, 1 its
        // retry, 2 the next payment, 3 fails, 4 after a new opening.
        int calls = 0;
        s.fx.backend.procedures[delegate ? QStringLiteral("save_payment_delegate")
                                         : kProcedure] = [&calls](const QVariantMap&) {
            return ++calls == 1 ? Result<QVariant>(down()) : Result<QVariant>(QVariantMap{{"success", true}});
        };
        const auto keyOf = [&](int call) {
            return s.fx.backend.rpcCalls.at(call).second.value(QStringLiteral("p_request_key")).toString();
        };
        ReceiveInstallmentFlow flow(s.fx.context, host);
        QVERIFY(test::run(flow.prepare(s.row)).ready);
        flow.fields().monthlyAmount = QStringLiteral("1000");
        QCOMPARE(test::run(flow.savePayment()).kind, failed);
        QCOMPARE(test::run(flow.savePayment()).kind, PaymentOutcome::Kind::Saved);
        // The key has to be a readable UUID. Without this check two empty keys would pass the
        // comparison on the next line.
        QVERIFY(!QUuid::fromString(keyOf(0)).isNull());
        QCOMPARE(keyOf(1), keyOf(0));

        // The same sheet and the same amount, but the payment before it was saved. With the old
        // key the store would take this for a repeat and answer with the first payment.
        QCOMPARE(test::run(flow.savePayment()).kind, PaymentOutcome::Kind::Saved);
        QVERIFY(!QUuid::fromString(keyOf(2)).isNull());
        QVERIFY(keyOf(2) != keyOf(1));

        calls = 0;
        QCOMPARE(test::run(flow.savePayment()).kind, failed);
        // Opening the sheet again is what drops the key of the failed attempt. The row and the
        // amount are unchanged, so the different key below can only come from this call.
        QVERIFY(test::run(flow.prepare(s.row)).ready);
        flow.fields().monthlyAmount = QStringLiteral("1000");
        QCOMPARE(test::run(flow.savePayment()).kind, PaymentOutcome::Kind::Saved);
        QVERIFY(keyOf(4) != keyOf(3));
    }

    void secondSaveWhileBusyDoesNothing()
    {
        Shop s;
        // The delay keeps the first save suspended in the backend while the second one is tried.
        // Without it the first could be finished before the overlap happens.
        s.fx.backend.latencyMs = 30;
        s.answer(QVariantMap{{"success", true}});
        QVERIFY(test::run(s.flow.prepare(s.row)).ready);
        s.flow.fields().monthlyAmount = QStringLiteral("1000");
        // A QCoro task starts running when it is called and comes back at its first suspension.
        // The busy flag is therefore already up on the next line, before the event loop has
        // turned.
        QCoro::Task<PaymentOutcome> first = s.flow.savePayment();
        QVERIFY(s.flow.isSavingPayment());
        const PaymentOutcome second = test::run(s.flow.savePayment());
        QCOMPARE(second.kind, PaymentOutcome::Kind::Busy);
        // The task can be moved but not copied. Waiting for it here shows that the rejected second
        // press did not disturb the save in progress, and the single procedure call below shows
        // that nothing was sent twice.
        QCOMPARE(test::run(std::move(first)).kind, PaymentOutcome::Kind::Saved);
        QCOMPARE(s.fx.backend.rpcCalls.size(), 1);
        QVERIFY(!s.flow.isSavingPayment());
    }

    // The screen closed while the procedure ran: the payment is still saved and pushed, and the
    // save touches nothing of the flow that is gone.
    void screenClosedDuringTheSave()
    {
        Shop s;
        s.fx.backend.latencyMs = 20;
        s.fx.backend.tables[QStringLiteral("customer_links")].append(
            RowMap{{"customer_table_id", "c-1"},
                   {"customer_profile_id", "portal-1"},
                   {"user_id", s.uid},
                   {"is_active", true}});
        s.answer(QVariantMap{{"success", true}});
        // Made on the heap so that it can be destroyed in the middle of the save, as happens when
        // its screen is closed.
        auto* flow = new ReceiveInstallmentFlow(s.fx.context, ReceiveHost::InstallmentsWindow);
        bool reloaded = false;
        flow->setReload([&reloaded]() -> QCoro::Task<> {
            reloaded = true;
            co_return;
        });
        QVERIFY(test::run(flow->prepare(s.row)).ready);
        flow->fields().monthlyAmount = QStringLiteral("1000");
        QCoro::Task<PaymentOutcome> saving = flow->savePayment();
        // Turns the event loop until the procedure call has been recorded. Deleted before that,
        // the flow would go away during the earlier checks, which is a different case from a
        // payment already on its way.
        QTRY_COMPARE(s.fx.backend.rpcCalls.size(), 1);
        delete flow;
        const PaymentOutcome out = test::run(std::move(saving));
        QCOMPARE(out.kind, PaymentOutcome::Kind::Saved);
        QCOMPARE(out.receipt.amountPaid, QStringLiteral("1000.0"));
        // The customer is still notified, so the push works from values the save holds itself. The
        // reload, by contrast, must not run, since it belongs to the screen that was closed.
        QCOMPARE(s.fx.backend.m_functions.calls.size(), 1);
        QVERIFY(!reloaded);
    }

    // The window's sheet closes on a fresh list; the customer page's closes at once.
    void reloadOfEachHost_data()
    {
        QTest::addColumn<ReceiveHost>("host");
        QTest::addColumn<bool>("freshWhenSaved");
        QTest::newRow("installments window waits") << ReceiveHost::InstallmentsWindow << true;
        QTest::newRow("customer page does not") << ReceiveHost::CustomerPage << false;
    }
    void reloadOfEachHost()
    {
        QFETCH(ReceiveHost, host);
        QFETCH(bool, freshWhenSaved);
        Shop s;
        ReceiveInstallmentFlow flow(s.fx.context, host);
        bool reloaded = false;
        // The reload suspends for 20 ms before it sets the flag, so right after the save the flag
        // tells whether the host waited. The lambda refers to a local variable, which has to
        // outlive the reload.
        flow.setReload([&reloaded]() -> QCoro::Task<> {
            co_await pause(20);
            reloaded = true;
        });
        s.answer(QVariantMap{{"success", true}});
        QVERIFY(test::run(flow.prepare(s.row)).ready);
        QCOMPARE(test::run(flow.savePayment()).kind, PaymentOutcome::Kind::Saved);
        QCOMPARE(reloaded, freshWhenSaved);
        QVERIFY(!flow.isSavingPayment());
        // For the customer page the reload is still running here. Waiting for it proves that it
        // does take place, and keeps it from writing to the flag after the test has returned.
        QTRY_VERIFY(reloaded);
    }

    // The push goes only through this merchant's approved link; its failure leaves the payment
    // saved and is only logged.
    void pushToTheLinkedCustomer_data()
    {
        // An invalid value means that no link row is stored at all, which differs from a link
        // whose is_active is false. The pushed column says whether the push function was called,
        // not whether it succeeded.
        QTest::addColumn<QVariant>("active");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("pushed");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<ReceiveHost>("host");
        const ReceiveHost m = ReceiveHost::InstallmentsWindow;
        QTest::newRow("approved link") << QVariant(true) << true << 200 << true << false << m;
        QTest::newRow("link not approved") << QVariant(false) << true << 200 << false << false << m;
        QTest::newRow("another merchant's link") << QVariant(true) << false << 200 << false << false << m;
        QTest::newRow("no link") << QVariant() << true << 200 << false << false << m;
        // The function is called and answers with status 500. The call itself succeeded, so the
        // save has to look at the status to notice the refusal. The payment stays saved and one
        // warning is logged.
        QTest::newRow("push refused") << QVariant(true) << true << 500 << true << true << m;
        QTest::newRow("delegate's payment")
            << QVariant(true) << true << 200 << true << false << ReceiveHost::DelegateWindow;
    }
    void pushToTheLinkedCustomer()
    {
        QFETCH(QVariant, active);
        QFETCH(bool, mine);
        QFETCH(int, status);
        QFETCH(bool, pushed);
        QFETCH(bool, logged);
        QFETCH(ReceiveHost, host);
        Shop s;
        const bool delegate = host == ReceiveHost::DelegateWindow;
        if (delegate)
            QVERIFY(s.fx.prefs.setText(QStringLiteral("DelegateID"), QStringLiteral("d-1")).ok());
        ReceiveInstallmentFlow flow(s.fx.context, host);
        if (active.isValid())
            s.fx.backend.tables[QStringLiteral("customer_links")].append(
                RowMap{{"customer_table_id", "c-1"},
                       {"customer_profile_id", "portal-1"},
                       {"user_id", mine ? s.uid : QStringLiteral("someone-else")},
                       {"is_active", active}});
        // Scripted for each row, including those without a push, where the empty list of calls
        // shows that the function was left alone.
        s.fx.backend.m_functions.answer = [status](const QString&, const QJsonObject&) {
            return Result<FunctionResponse>(FunctionResponse{status, QByteArrayLiteral("{}")});
        };
        s.answer(QVariantMap{{"success", true}},
                 delegate ? QStringLiteral("save_payment_delegate") : kProcedure);
        QVERIFY(test::run(flow.prepare(s.row)).ready);
        flow.fields().monthlyAmount = QStringLiteral("12,500");
        test::DiagCapture diag;
        QCOMPARE(test::run(flow.savePayment()).kind, PaymentOutcome::Kind::Saved);

        const auto& calls = s.fx.backend.m_functions.calls;
        QCOMPARE(calls.size(), pushed ? 1 : 0);
        if (pushed) {
            const QJsonObject body = calls.first().second;
            // The push is addressed to the customer's portal profile taken from the link, not to
            // the merchant's id or the customer's id in the merchant's own table.
            QCOMPARE(body.value(QStringLiteral("user_id")).toString(), QStringLiteral("portal-1"));
            QCOMPARE(body.value(QStringLiteral("title")).toString(), QStringLiteral("تم الدفع بنجاح 💸"));
            // 50,000 less the 12,500 typed leaves 37,500. The expected text comes from the same
            // function the flow is meant to use, so this line checks the numbers and the host
            // passed to it. The wording is checked in pushText().
            QCOMPARE(body.value(QStringLiteral("message")).toString(),
                     paymentPushMessage(s.row, 12500, 37500, host));
        }
        QCOMPARE(diag.text().contains(
                     QStringLiteral("⚠️ فشل إرسال إشعار للعميل بعد الدفع: ")),
                 logged);
    }

    void pushLinkQueryFailsAfterSave()
    {
        Shop s;
        // The failure comes one step earlier than a refused push, while looking for the link. It
        // ends the same way: the outcome is still Saved and the same warning is logged.
        s.fx.backend.failNext.insert(QStringLiteral("customer_links:select"), down());
        s.answer(QVariantMap{{"success", true}});
        QVERIFY(test::run(s.flow.prepare(s.row)).ready);
        test::DiagCapture diag;
        QCOMPARE(test::run(s.flow.savePayment()).kind, PaymentOutcome::Kind::Saved);
        QVERIFY(diag.text().contains(
            QStringLiteral("⚠️ فشل إرسال إشعار للعميل بعد الدفع: ")));
    }

    void pushText_data()
    {
        QTest::addColumn<QVariant>("item");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<ReceiveHost>("host");
        // The closing part is the same for the merchant and the delegate. Their messages differ in
        // the blank and the quote after the item's name.
        const QString tail = QStringLiteral(" د.ع 💰\nشكراً لتسديدك، تابع تفاصيل أقساطك داخل التطبيق.📱\n");
        QTest::newRow("item and thousands")
            << QVariant(QStringLiteral("ثلاجة")) << 1250000.0 << 37500.0
            << QStringLiteral(
                   "لقد تم دفع مبلغ : 1,250,000 د.ع، من قسط المنتج \"ثلاجة\" 🧾\nالمبلغ الباقي عليك: 37,500") +
                   tail
            << ReceiveHost::InstallmentsWindow;
        // 999.6 is rounded to a whole number before it is grouped, which gives 1,000. Without an
        // item the general word for a product stands between the quotes.
        QTest::newRow("no item, fraction rounded")
            << QVariant() << 999.6 << 500.0
            << QStringLiteral(
                   "لقد تم دفع مبلغ : 1,000 د.ع، من قسط المنتج \"المنتج\" 🧾\nالمبلغ الباقي عليك: 500") +
                   tail
            << ReceiveHost::InstallmentsWindow;
        // The delegate's message: a blank, then the closing quote right against the receipt mark.
        QTest::newRow("delegate: item and thousands")
            << QVariant(QStringLiteral("ثلاجة")) << 1250000.0 << 37500.0
            << QStringLiteral(
                   "لقد تم دفع مبلغ : 1,250,000 د.ع، من قسط المنتج \"ثلاجة \"🧾\nالمبلغ الباقي عليك: 37,500") +
                   tail
            << ReceiveHost::DelegateWindow;
        // A contract paid off completely shows a plain 0 and not the "0.0" of the receipt.
        QTest::newRow("delegate: no item")
            << QVariant() << 25000.0 << 0.0
            << QStringLiteral(
                   "لقد تم دفع مبلغ : 25,000 د.ع، من قسط المنتج \"المنتج \"🧾\nالمبلغ الباقي عليك: 0") +
                   tail
            << ReceiveHost::DelegateWindow;
    }
    void pushText()
    {
        QFETCH(QVariant, item);
        QFETCH(double, amount);
        QFETCH(double, remaining);
        QFETCH(QString, expected);
        QFETCH(ReceiveHost, host);
        RowMap row{{"id", "i-1"}};
        if (item.isValid())
            row.insert(QStringLiteral("item_type"), item);
        QCOMPARE(paymentPushMessage(row, amount, remaining, host), expected);
    }

    // The saved dialog's WhatsApp action reads the note from the field map as it is now, trimmed,
    // not the one the receipt was made with.
    void savedDialogReadsTheNoteAfresh()
    {
        // No sheet is prepared and no payment saved here. The message is built from the receipt
        // handed over, the flow's note field and the two table rows below.
        Shop s;
        s.fx.backend.tables[QStringLiteral("customers")].append(
            RowMap{{"id", "c-1"}, {"user_id", s.uid}, {"cust_phone", QStringLiteral("07701112233")}});
        // The merchant's template with two placeholders, one for the note and one for the amount
        // paid. The blanks and the slash between them have to come through unchanged.
        s.fx.backend.tables[QStringLiteral("WhatsappMesseges_tasded")].append(
            RowMap{{"user_id", s.uid}, {"messege", QStringLiteral("@الملاحظة / @المبلغ المدفوع")}});
        s.flow.fields().note = QStringLiteral("  كتبت بعد الحفظ ");
        PaymentReceipt r;
        r.customerId = QStringLiteral("c-1");
        r.amountPaid = QStringLiteral("12500.5");
        // A different note on the receipt. If the message were built from it, this text would
        // appear in the link in place of the one in the field.
        r.note = QStringLiteral("ملاحظة قديمة");
        // An empty result goes with a link that was opened, which the next check reads.
        QVERIFY(!test::run(s.flow.sendPaymentMessage(r)).has_value());
        // The query value is decoded completely, so that it can be compared as plain Arabic text.
        // The receipt's 12500.5 appears in the message as 12,501, rounded to a whole number and
        // grouped by thousands.
        QCOMPARE(
            QUrlQuery(s.fx.links.opened.first()).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
            QStringLiteral("كتبت بعد الحفظ / 12,501"));
    }

private:
    // Repeats the reading the save is expected to apply to an amount field: commas are dropped and
    // a text that is no number counts as 0. So "50,000" gives 50000 and the Arabic word gives 0.
    // It works on a copy because remove() changes the string it is called on.
    static double parseAmountOf(const QString& text)
    {
        bool ok = false;
        const double v = QString(text).remove(QLatin1Char(',')).toDouble(&ok);
        return ok ? v : 0;
    }
};

// Runs the tests on a core application without a window system. An event loop is still needed, as
// the timers, the delayed replies and the QTRY checks depend on it.
QTEST_GUILESS_MAIN(ReceiveFlowTest)
#include "ReceiveFlowTest.moc"
