/*
 * Calls the store's payment, restore and phone lookup procedures by name and compares both the
 * reply and the rows stored afterwards. A refusal normally arrives as a successful call whose map
 * carries an `error`, while a malformed argument or unknown procedure fails the call itself. The
 * accounts, customers, groups, merchant B's contract and one delegate are made once and shared by
 * the run; merchant A's contracts are made per test. The payment rules live in merchant A's stored
 * settings and outlast a test, so setRule tracks them and cleanup turns them off. One shared
 * contract is paid on late in the run, so the order of the tests matters.
 */
#include "core/Dates.h"
#include "support/DiagCapture.h"
#include "support/SharedBackend.h"

#include <QTimeZone>

using namespace velto;
using namespace velto::test;

namespace {

// One payment as the receive flow sends it, and what the store makes of it.
struct Payment
{
    // The rows name the fields they set, which the language accepts only in the order declared
    // here; savePayment also unpacks all nine by position.
    QString contract = "own";   // own, theirs (the other merchant's), missing
    QString user = "self";      // self, other
    QString customer = "match"; // match, other
    QString group = "match";    // match, other, none
    double amount = 0;
    // What the client says will be left. The rows send wrong values on purpose to show that the
    // store works out its own.
    double claimedRemaining = 0;
    QString error;        // empty: saved
    double remaining = 0; // stored afterwards
};

// A payment under the merchant's payment rules, by either procedure.
struct RuleCase
{
    // The rows fill these fields by position and leave off the tail, so the order and the defaults
    // are part of the table: RuleCase{p, zero} means today, 1000, nothing paid before, saved.
    QString procedure;
    QString rule;          // the user_settings column turned on; empty: all off
    QString day = "today"; // the payment date: today, yesterday, tomorrow (the merchant's)
    double amount = 1000;
    QString paidBefore; // a payment taken first: "" none, same contract, other contract,
                        // same contract yesterday
    QString error;      // empty: saved
};

// A payment date against the contract's start day, whatever the rules.
struct DateCase
{
    QString procedure;
    QString start; // the contract's start day; empty: none
    QString date;
    // False stands for one particular refusal, payment_date_out_of_range, with nothing written.
    bool taken = true;
};

} // namespace

// Lets the structs be columns of a test table. The macro has to stand at global scope, hence after
// the unnamed namespace closes.
Q_DECLARE_METATYPE(Payment)
Q_DECLARE_METATYPE(RuleCase)
Q_DECLARE_METATYPE(DateCase)

// Two merchants on one store, each signed in on a client of its own; every test makes the
// contracts it pays on.
class ProceduresTest : public QObject
{
    Q_OBJECT

public:
    explicit ProceduresTest(BackendKind kind) : m_backend(kind) {}

private:
    // Asks the backend for the stored value and not the procedure's reply, so a reply that
    // disagrees with the store is noticed.
    double remainingOf(const QString& contract)
    {
        return m_backend.valueOf(QStringLiteral("installments"), QStringLiteral("remaining_amount"), contract)
            .toDouble();
    }
    qint64 paymentsOn(const QString& contract)
    {
        return m_backend.count(QStringLiteral("payments"), QStringLiteral("installment_id"), contract);
    }
    // The last argument makes the lookup go by installment_id instead of the payment's own id. It
    // suits contracts with at most one payment; without a payment the tests expect an empty
    // string.
    QString paymentColumn(const QString& column, const QString& contract)
    {
        return m_backend.valueOf(QStringLiteral("payments"), column, contract,
                                 QStringLiteral("installment_id"));
    }

    // The merchant's calendar day (Iraq's, UTC+3) on the store's clock: the embedded store's fake
    // one, or the server's own, which is this machine's.
    QDate merchantToday() const
    {
        // A null clock means that the store's time cannot be set from here.
        const QDateTime now =
            m_backend.clock() ? m_backend.clock()->nowUtc() : QDateTime::currentDateTimeUtc();
        // The offset is 10800 seconds. At 22:30 UTC on 15 July it is 01:30 on the 16th for the
        // merchant, so taking the UTC day would be wrong for three hours of each day.
        return now.toTimeZone(QTimeZone(3 * 3600)).date();
    }
    // Turns one payment rule of merchant A on (none for an empty name) and the others off.
    void setRule(const QString& column)
    {
        // All three columns are written each time, so a rule left on by an earlier call cannot
        // stay on beside the new one.
        RowMap rules{
            {"no_past_due_date", false}, {"limit_one_payment_per_day", false}, {"no_zero_amount", false}};
        if (!column.isEmpty())
            rules.insert(column, true);
        must(run(m_a->from(QStringLiteral("user_settings"))
                     .update(rules)
                     .eq(QStringLiteral("user_id"), m_merchantA.id)
                     .execute()),
             "payment rules");
        // Tells cleanup whether a rule is still on; a call with an empty name clears it.
        m_rulesChanged = !column.isEmpty();
    }
    // The parameters of `procedure` (a delegate's collection names merchant A's delegate).
    QVariantMap paymentOn(const QString& procedure, const QString& contract, double amount,
                          double remainingAfter, const QDate& day)
    {
        // The customer is fixed to m_customerA and no group is sent, so `contract` has to be one
        // made for that customer.
        QVariantMap params =
            paymentParams(m_merchantA.id, contract, m_customerA, {}, amount, remainingAfter, isoDate(day));
        // Only the delegate's procedure is given this parameter; the rest of the map is the same
        // for both.
        if (procedure == QLatin1String("save_payment_delegate"))
            params.insert(QStringLiteral("p_delegate_id"), m_delegateA);
        return params;
    }
    QString dueDateOf(const QString& contract)
    {
        // Ten characters hold "yyyy-MM-dd", so a time after the day, if the store returns one,
        // does not disturb the comparison.
        return m_backend.valueOf(QStringLiteral("installments"), QStringLiteral("due_date"), contract)
            .left(10);
    }

private slots:
    void initTestCase()
    {
        VELTO_START_SHARED_BACKEND(m_backend);
        m_a = m_backend.openClient(m_prefsA);
        m_b = m_backend.openClient(m_prefsB);
        // emailByPhone looks this account up by the same number in several spellings, so the two
        // places must change together.
        m_merchantA = signUpMerchant(*m_a, QStringLiteral("7701234567"));
        m_merchantB = signUpMerchant(*m_b, QStringLiteral("7809876543"));
        m_customerA = addCustomer(*m_a, m_merchantA.id);
        // A second customer and, below, a second group of the same merchant: both belong to
        // merchant A, so a payment naming them is wrong only in not matching the contract.
        m_otherCustomerA = addCustomer(*m_a, m_merchantA.id, QStringLiteral("حسن"));
        m_groupA = addGroup(*m_a, m_merchantA.id);
        m_otherGroupA = addGroup(*m_a, m_merchantA.id, QStringLiteral("الحي"));
        m_customerB = addCustomer(*m_b, m_merchantB.id);
        // The one contract shared across tests. savePayment expects it to hold the full 50000, and
        // restorePayment later pays 10 on it; Qt Test runs the slots in the order they are
        // declared, which keeps the two apart.
        m_contractB = addContract(*m_b, m_merchantB.id, m_customerB, 50000);
        // Active, as the last argument says, and used by paymentOn for the payments made through
        // the delegate's procedure.
        m_delegateA = addDelegate(*m_a, m_merchantA.id, QStringLiteral("collector"), true);
    }

    // A minute is well beyond the five seconds within which a repeated payment counts as a
    // duplicate, so one test's payments lie apart from the next one's.
    void init() { m_backend.advanceClock(60'000); }
    // A test that failed with a rule on leaves none on for the next.
    void cleanup()
    {
        // Tests that turned no rule on skip the extra request.
        if (m_rulesChanged)
            setRule({});
    }

    // Each row gives what is sent and what must remain stored; for a refusal that is the amount
    // from before the payment.
    void savePayment_data()
    {
        QTest::addColumn<Payment>("sent");
        // Every contract starts at 100000 (the other merchant's at 50000).
        QTest::newRow("part") << Payment{.amount = 25000, .claimedRemaining = 75000, .remaining = 75000};
        // Paying exactly what is left is accepted and brings the contract to 0; the overpayment
        // row goes just 1 beyond this limit.
        QTest::newRow("all of it") << Payment{.amount = 100000, .claimedRemaining = 0, .remaining = 0};
        QTest::newRow("decimal") << Payment{.amount = 0.5, .claimedRemaining = 99999.5, .remaining = 99999.5};
        // Without the merchant's rule against it, a payment of 0 is saved like any other and
        // leaves the remaining amount as it was.
        QTest::newRow("zero") << Payment{.amount = 0, .claimedRemaining = 100000, .remaining = 100000};
        QTest::newRow("stale client remaining: the store decides")
            << Payment{.amount = 25000, .claimedRemaining = 90000, .remaining = 75000};
        QTest::newRow("overpayment") << Payment{.amount = 100001,
                                                .claimedRemaining = -1,
                                                .error = "amount_exceeds_remaining",
                                                .remaining = 100000};
        // Were it accepted, subtracting -5000 would raise the debt to 105000, the figure claimed
        // here.
        QTest::newRow("negative amount") << Payment{
            .amount = -5000, .claimedRemaining = 105000, .error = "invalid_amount", .remaining = 100000};
        // Merchant A's client sends merchant B's id, so the refusal shows that the id in the
        // parameters is held against the signed-in account.
        QTest::newRow("someone else's user id") << Payment{.user = "other",
                                                           .amount = 1000,
                                                           .claimedRemaining = 99000,
                                                           .error = "user_id_mismatch",
                                                           .remaining = 100000};
        QTest::newRow("customer of another contract") << Payment{.customer = "other",
                                                                 .amount = 1000,
                                                                 .claimedRemaining = 99000,
                                                                 .error = "customer_mismatch",
                                                                 .remaining = 100000};
        // The screen's copy of the group may be stale: the stored group is recorded.
        QTest::newRow("other group: the stored one counts")
            << Payment{.group = "other", .amount = 1000, .claimedRemaining = 99000, .remaining = 99000};
        QTest::newRow("group left out: the stored one counts")
            << Payment{.group = "none", .amount = 1000, .claimedRemaining = 99000, .remaining = 99000};
        // The answer is the same as for a contract that does not exist, so the caller does not
        // learn that the id is in use.
        QTest::newRow("another merchant's contract") << Payment{.contract = "theirs",
                                                                .amount = 1000,
                                                                .claimedRemaining = 49000,
                                                                .error = "installment_not_found",
                                                                .remaining = 50000};
        // There is no row whose remaining amount could be read, so the test passes over the 0
        // given here.
        QTest::newRow("missing contract") << Payment{.contract = "missing",
                                                     .amount = 1000,
                                                     .claimedRemaining = 0,
                                                     .error = "installment_not_found",
                                                     .remaining = 0};
    }
    void savePayment()
    {
        QFETCH(Payment, sent);
        // Binds the fields by position: a field added to or moved in Payment has to be followed
        // here.
        const auto& [contract, user, customer, group, amount, claimedRemaining, error, remaining] = sent;

        QString id = addContract(*m_a, m_merchantA.id, m_customerA, 100000, m_groupA);
        QString customerId = m_customerA;
        // The customer changes along with the contract, so the ownership of the contract is the
        // only thing wrong with the payment.
        if (contract == QLatin1String("theirs")) {
            id = m_contractB;
            customerId = m_customerB;
        } else if (contract == QLatin1String("missing")) {
            // Well formed as an id but matching no row, so the refusal is about the missing
            // contract and not about the format.
            id = QStringLiteral("11111111-2222-4333-8444-555555555555");
        }
        // A "match" with merchant B's contract means no group, since that contract was added
        // without one.
        const QVariant groupId = group == QLatin1String("none")        ? QVariant()
                                 : group == QLatin1String("other")     ? QVariant(m_otherGroupA)
                                 : contract == QLatin1String("theirs") ? QVariant()
                                                                       : QVariant(m_groupA);
        // No date is passed, so the helper's default is sent; the saved payment is expected to
        // carry it as 2025-07-15.
        QVariantMap params =
            paymentParams(user == QLatin1String("self") ? m_merchantA.id : m_merchantB.id, id,
                          customer == QLatin1String("match") ? customerId : m_otherCustomerA, groupId, amount,
                          claimedRemaining);
        // Counts the payments of the whole store, so a refused payment written under some other
        // contract would be noticed too.
        const qint64 paymentsBefore = m_backend.count(QStringLiteral("payments"));

        auto reply = run(m_a->rpc(QStringLiteral("save_payment_tx_v2"), params));
        // Holds for refusals as well: they are answers of the procedure, and only a call that
        // failed outright stops here.
        QVERIFY2(reply.ok(), why(reply));
        const QVariantMap map = reply->toMap();
        // Placed before the branch so that it covers saved and refused payments alike.
        if (contract != QLatin1String("missing"))
            QCOMPARE(remainingOf(id), remaining);

        if (!error.isEmpty()) {
            QCOMPARE(map.value(QStringLiteral("error")).toString(), error);
            QVERIFY(!map.value(QStringLiteral("success")).toBool());
            QCOMPARE(m_backend.count(QStringLiteral("payments")), paymentsBefore);
            return;
        }
        QCOMPARE(map.value(QStringLiteral("success")).toBool(), true);
        // Compared with the same figure as the stored row above, so in the stale row both must be
        // 75000 and not the 90000 the client sent.
        QCOMPARE(map.value(QStringLiteral("remaining_amount")).toDouble(), remaining);
        // The payment as the merchant reads it back.
        const RowMap payment = must(run(m_a->from(QStringLiteral("payments"))
                                            .select(QStringLiteral("*"))
                                            .eq(QStringLiteral("id"), map.value(QStringLiteral("payment_id")))
                                            .single()),
                                    "payment");
        QCOMPARE(payment.text(QStringLiteral("installment_id")), id);
        QCOMPARE(payment.text(QStringLiteral("customer_id")), m_customerA);
        // Expected for every saved row, also those that sent another group or none.
        QCOMPARE(payment.text(QStringLiteral("group_id")), m_groupA);
        // This procedure records the merchant's own payments, so no delegate is named on them.
        QVERIFY(payment.value(QStringLiteral("delegate_id")).isNull());
        QCOMPARE(payment.value(QStringLiteral("amount_paid")).toDouble(), amount);
        QCOMPARE(payment.text(QStringLiteral("payment_date")), QStringLiteral("2025-07-15"));
        QCOMPARE(payment.text(QStringLiteral("user_id")), m_merchantA.id);
        const RowMap contractRow = must(run(m_a->from(QStringLiteral("installments"))
                                                .select(QStringLiteral("due_date, remaining_amount"))
                                                .eq(QStringLiteral("id"), id)
                                                .single()),
                                        "contract");
        // A saved payment moves the due date on; paymentRules below shows that an unpaid contract
        // is due on 2025-08-01.
        QCOMPARE(contractRow.text(QStringLiteral("due_date")), QStringLiteral("2025-08-15"));
    }

    // The merchant's payment rules hold in the store, for the merchant's payment and the
    // delegate's alike, whatever the screen checked: a refusal writes nothing.
    void paymentRules_data()
    {
        QTest::addColumn<RuleCase>("c");
        const QString zero = QStringLiteral("no_zero_amount");
        const QString oneADay = QStringLiteral("limit_one_payment_per_day");
        const QString todayOnly = QStringLiteral("no_past_due_date");
        // The eleven cases run against both procedures, so a rule enforced in one of them only
        // would fail here.
        for (const char* name : {"save_payment_tx_v2", "save_payment_delegate"}) {
            const QString p = QString::fromLatin1(name);
            QTest::addRow("%s: zero, rule on", name) << RuleCase{p, zero, "today", 0, "", "zero_amount"};
            QTest::addRow("%s: zero, rule off", name) << RuleCase{p, "", "today", 0};
            // The rest comes from the defaults: 1000, dated today, is accepted because the rule
            // turns away only a zero.
            QTest::addRow("%s: an amount, zero rule on", name) << RuleCase{p, zero};
            QTest::addRow("%s: paid that day, rule on", name)
                << RuleCase{p, oneADay, "today", 1000, "same contract", "one_payment_per_day"};
            // Both payments are entered moments apart and only their dates differ, so the limit
            // goes by the payment date and not by the time of entry.
            QTest::addRow("%s: paid another day, rule on", name)
                << RuleCase{p, oneADay, "today", 1000, "same contract yesterday"};
            QTest::addRow("%s: paid that day, rule off", name)
                << RuleCase{p, "", "today", 1000, "same contract"};
            // Same customer, same day, but another contract: the limit is counted per contract.
            QTest::addRow("%s: customer's other contract paid that day, rule on", name)
                << RuleCase{p, oneADay, "today", 1000, "other contract"};
            QTest::addRow("%s: dated yesterday, rule on", name)
                << RuleCase{p, todayOnly, "yesterday", 1000, "", "payment_date_not_today"};
            // Despite the column's name the rule refuses later days as well; only the merchant's
            // today passes.
            QTest::addRow("%s: dated tomorrow, rule on", name)
                << RuleCase{p, todayOnly, "tomorrow", 1000, "", "payment_date_not_today"};
            QTest::addRow("%s: dated today, rule on", name) << RuleCase{p, todayOnly};
            QTest::addRow("%s: dated yesterday, rule off", name) << RuleCase{p, "", "yesterday"};
        }
    }
    void paymentRules()
    {
        QFETCH(RuleCase, c);
        const QDate today = merchantToday();
        // Days are counted from the merchant's today and not from a fixed date, because the date
        // rule is judged against the store's current day.
        const QDate day = c.day == QLatin1String("yesterday")  ? today.addDays(-1)
                          : c.day == QLatin1String("tomorrow") ? today.addDays(1)
                                                               : today;
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 10000);
        double before = 10000;
        if (!c.paidBefore.isEmpty()) {
            const bool other = c.paidBefore == QLatin1String("other contract");
            // For the other contract the earlier payment goes to a second one of the same
            // customer, and `id` stays unpaid.
            const QString paid = other ? addContract(*m_a, m_merchantA.id, m_customerA, 10000) : id;
            const QDate paidOn =
                c.paidBefore == QLatin1String("same contract yesterday") ? day.addDays(-1) : day;
            const QString merchants = QStringLiteral("save_payment_tx_v2");
            // The amount of 500 differs from the 1000 tested below, so the second payment is not
            // taken for a duplicate and the rule alone decides. It goes through the merchant's
            // procedure even when the delegate's is under test.
            auto first = run(m_a->rpc(merchants, paymentOn(merchants, paid, 500, 9500, paidOn)));
            QVERIFY2(first.ok(), why(first));
            QCOMPARE(first->toMap().value(QStringLiteral("success")).toBool(), true);
            // What `id` still holds before the tested payment: 10000 - 500 = 9500 if the earlier
            // payment was on it, otherwise the full 10000.
            before = other ? 10000 : 9500;
        }
        // Turned on only now, so the earlier payment is taken under no rule.
        setRule(c.rule);
        // 1 if the earlier payment was on this contract, otherwise 0; the due date check below
        // uses it to know which date to expect.
        const qint64 paymentsBefore = paymentsOn(id);

        auto reply = run(m_a->rpc(c.procedure, paymentOn(c.procedure, id, c.amount, before - c.amount, day)));
        QVERIFY2(reply.ok(), why(reply));
        const QVariantMap map = reply->toMap();
        // For a saved payment the map has no error text, which reads as an empty string and equals
        // the case's empty `error`.
        QCOMPARE(map.value(QStringLiteral("error")).toString(), c.error);
        QCOMPARE(map.value(QStringLiteral("success")).toBool(), c.error.isEmpty());
        if (c.error.isEmpty()) {
            QCOMPARE(paymentsOn(id), paymentsBefore + 1);
            QCOMPARE(remainingOf(id), before - c.amount);
            // The date is the same whatever day the payment carries, so it does not follow from
            // the payment date.
            QCOMPARE(dueDateOf(id), QStringLiteral("2025-08-15"));
        } else {
            QCOMPARE(paymentsOn(id), paymentsBefore);
            QCOMPARE(remainingOf(id), before);
            // A refusal leaves the due date where it was: 2025-08-01 if nothing was paid, or
            // 2025-08-15 if the earlier payment had already moved it.
            QCOMPARE(dueDateOf(id),
                     paymentsBefore == 0 ? QStringLiteral("2025-08-01") : QStringLiteral("2025-08-15"));
        }
    }

    // Whatever the rules, a payment is dated no earlier than its contract's start day, and never
    // before 2000.
    void paymentDateBounds_data()
    {
        QTest::addColumn<DateCase>("c");
        for (const char* name : {"save_payment_tx_v2", "save_payment_delegate"}) {
            const QString p = QString::fromLatin1(name);
            QTest::addRow("%s: the day before the start", name)
                << DateCase{p, "2025-07-01", "2025-06-30", false};
            // The bound includes the start day itself; the row above is refused for being one day
            // earlier.
            QTest::addRow("%s: the start day", name) << DateCase{p, "2025-07-01", "2025-07-01"};
            // A valid date in the year 25, so it gets past parsing and is turned away by the
            // bound.
            QTest::addRow("%s: a mistyped year", name) << DateCase{p, "2025-07-01", "0025-07-15", false};
            QTest::addRow("%s: no start, 1999", name) << DateCase{p, "", "1999-12-31", false};
            // Without a start day the first accepted date is 2000-01-01, and the row above is the
            // last refused one.
            QTest::addRow("%s: no start, 2000", name) << DateCase{p, "", "2000-01-01"};
        }
    }
    void paymentDateBounds()
    {
        QFETCH(DateCase, c);
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 10000);
        // The start day is written over whatever addContract gave the contract; an empty text
        // becomes null, which is the case of no start day.
        must(run(m_a->from(QStringLiteral("installments"))
                     .update(RowMap{{"start_date", c.start.isEmpty() ? QVariant() : QVariant(c.start)}})
                     .eq(QStringLiteral("id"), id)
                     .execute()),
             "start day");
        auto reply = run(m_a->rpc(
            c.procedure, paymentOn(c.procedure, id, 1000, 9000, QDate::fromString(c.date, Qt::ISODate))));
        QVERIFY2(reply.ok(), why(reply));
        // A taken payment has no error text, so it compares equal to an empty string.
        QCOMPARE(reply->toMap().value(QStringLiteral("error")).toString(),
                 c.taken ? QString() : QStringLiteral("payment_date_out_of_range"));
        QCOMPARE(paymentsOn(id), c.taken ? 1 : 0);
        // A payment of 1000 leaves 9000; a refused one leaves the full 10000.
        QCOMPARE(remainingOf(id), c.taken ? 9000.0 : 10000.0);
    }

    // Two devices of one merchant (the merchant's and a delegate's) take a payment of one contract
    // at once with one payment a day on: one is saved, the other refused.
    void onePaymentADayOnTwoDevices()
    {
        // A store of its own keeps the second device's session apart from that of merchant A's
        // first client.
        FakePreferenceStore prefs;
        auto second = m_backend.openClient(prefs);
        QVERIFY(run(second->auth().signInWithPassword(m_merchantA.email, m_merchantA.password)).ok());
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 10000);
        // Turned on before either payment is sent, and turned off again by cleanup.
        setRule(QStringLiteral("limit_one_payment_per_day"));
        const QDate today = merchantToday();
        // The amounts differ so that the amount left tells which payment won: 9000 after the
        // merchant's 1000, 8000 after the delegate's 2000.
        const QVariantMap mine = paymentOn(QStringLiteral("save_payment_tx_v2"), id, 1000, 9000, today);
        const QVariantMap theirs = paymentOn(QStringLiteral("save_payment_delegate"), id, 2000, 8000, today);
        // Both calls are made before either is waited for, so the two payments are under way
        // together; waiting for the first before sending the second would not test the race.
        QCoro::Task<Result<QVariant>> first = m_a->rpc(QStringLiteral("save_payment_tx_v2"), mine);
        QCoro::Task<Result<QVariant>> other = second->rpc(QStringLiteral("save_payment_delegate"), theirs);
        const Result<QVariant> a = run(std::move(first));
        const Result<QVariant> b = run(std::move(other));
        QVERIFY2(a.ok(), why(a));
        QVERIFY2(b.ok(), why(b));
        const QStringList errors{a->toMap().value(QStringLiteral("error")).toString(),
                                 b->toMap().value(QStringLiteral("error")).toString()};
        // An empty error marks the saved payment. One empty and one refusal are required, without
        // saying which device gets which.
        QCOMPARE(errors.count(QString()), 1);
        QCOMPARE(errors.count(QStringLiteral("one_payment_per_day")), 1);
        QCOMPARE(paymentsOn(id), 1);
        // The amount left has to fit the payment that reported success, so a refused payment that
        // still lowered the debt would fail.
        QCOMPARE(remainingOf(id), errors.first().isEmpty() ? 9000.0 : 8000.0);
    }

    // A refusal by a rule changes nothing, so the merchant's other device hears nothing of it:
    // the only changes it hears are those of the payment taken after the refusals.
    void refusedPaymentSendsNoChange()
    {
        FakePreferenceStore prefs;
        // Signed in as the same merchant on another client, so it is entitled to hear changes to
        // the merchant's rows.
        auto device = m_backend.openClient(prefs);
        QVERIFY(run(device->auth().signInWithPassword(m_merchantA.email, m_merchantA.password)).ok());
        // Refusals and the accepted payment go to separate contracts, so each change heard can be
        // traced to one or the other.
        const QString refusedOn = addContract(*m_a, m_merchantA.id, m_customerA, 10000);
        const QString takenOn = addContract(*m_a, m_merchantA.id, m_customerA, 10000);
        const QDate today = merchantToday();
        // Gives the one-a-day rule an earlier payment to refuse against. It is made before the
        // channel opens, so its changes are not among those counted.
        QVERIFY(run(m_a->rpc(QStringLiteral("save_payment_tx_v2"),
                             paymentOn(QStringLiteral("save_payment_tx_v2"), refusedOn, 500, 9500, today)))
                    ->toMap()
                    .value(QStringLiteral("success"))
                    .toBool());

        QList<ChangePayload> seen;
        // Declared after `device` and `seen`, so it is destroyed before both.
        QObject owner;
        // Both subscriptions filter on the merchant's id and feed one list, so changes to payments
        // and to contracts are counted together.
        const QString mine = QStringLiteral("user_id=eq.") + m_merchantA.id;
        const auto record = [&seen](const ChangePayload& change) { seen.append(change); };
        device->channel(QStringLiteral("public:payment-rules"), &owner)
            .onPostgresChanges(ChangeEvent::All, QStringLiteral("public"), QStringLiteral("payments"), mine,
                               record)
            .onPostgresChanges(ChangeEvent::All, QStringLiteral("public"), QStringLiteral("installments"),
                               mine, record)
            .subscribe();
        QTest::qWait(300); // listening starts with the channel

        // Each entry breaks the rule it names: an amount of 0, a second payment dated today, and a
        // payment dated yesterday.
        const struct
        {
            const char* rule;
            double amount;
            QDate day;
        } refusals[] = {{"no_zero_amount", 0, today},
                        {"limit_one_payment_per_day", 1000, today},
                        {"no_past_due_date", 1000, today.addDays(-1)}};
        for (const auto& r : refusals) {
            setRule(QString::fromLatin1(r.rule));
            // 9500 is what the first payment of 500 left on this contract, so the claimed
            // remainder is right and the rule is the only reason to refuse.
            auto reply = run(m_a->rpc(QStringLiteral("save_payment_delegate"),
                                      paymentOn(QStringLiteral("save_payment_delegate"), refusedOn, r.amount,
                                                9500 - r.amount, r.day)));
            QVERIFY2(reply.ok(), why(reply));
            // Any refusal will do here, since paymentRules checks the exact codes; a failure
            // prints the rule's name.
            QVERIFY2(!reply->toMap().value(QStringLiteral("error")).toString().isEmpty(), r.rule);
        }
        // With the last rule off, the closing payment is an ordinary one that must be saved.
        setRule({});
        QVERIFY(run(m_a->rpc(QStringLiteral("save_payment_tx_v2"),
                             paymentOn(QStringLiteral("save_payment_tx_v2"), takenOn, 1000, 9000, today)))
                    ->toMap()
                    .value(QStringLiteral("success"))
                    .toBool());
        // One accepted payment makes two changes, the new payment row and its contract's updated
        // row.
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, 5000);
        // Leaves time for a late third change to arrive; without it, the count would be read as
        // soon as it reached 2.
        QTest::qWait(200);
        QCOMPARE(seen.size(), 2);
        for (const ChangePayload& change : seen) {
            // A payment row names its contract in installment_id, a contract row is identified by
            // its own id.
            const QString contract = change.table == QLatin1String("payments")
                                         ? change.newRow.text(QStringLiteral("installment_id"))
                                         : change.newRow.text(QStringLiteral("id"));
            QCOMPARE(contract, takenOn);
        }
    }

    void malformedDateIsAnError()
    {
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 1000);
        // Day, month and year in the wrong order for an ISO date. The call itself fails here,
        // unlike the refusals by a rule, and the contract keeps its 1000.
        auto reply = run(m_a->rpc(
            QStringLiteral("save_payment_tx_v2"),
            paymentParams(m_merchantA.id, id, m_customerA, {}, 100, 900, QStringLiteral("15/07/2025"))));
        QVERIFY(!reply.ok());
        QCOMPARE(remainingOf(id), 1000.0);
    }

    void signedOutCallerPaysNothing()
    {
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 1000);
        FakePreferenceStore prefs;
        // This client does not sign in, so the merchant's id sent with the payment has no account
        // to match and the answer is a mismatch, not a failed call.
        auto anonymous = m_backend.openClient(prefs);
        auto reply = run(anonymous->rpc(QStringLiteral("save_payment_tx_v2"),
                                        paymentParams(m_merchantA.id, id, m_customerA, {}, 100, 900)));
        QVERIFY(reply.ok());
        QCOMPARE(reply->toMap().value(QStringLiteral("error")).toString(),
                 QStringLiteral("user_id_mismatch"));
    }

    void duplicateWithinFiveSeconds_data()
    {
        QTest::addColumn<qint64>("laterMs");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("same moment") << qint64(0) << 1000.0 << "2025-07-15" << true;
        // Together with the next row this fixes the edge of the window: 4900 ms is still a
        // duplicate, 5000 ms no longer is.
        QTest::newRow("4.9 s later") << qint64(4900) << 1000.0 << "2025-07-15" << true;
        QTest::newRow("5 s later") << qint64(5000) << 1000.0 << "2025-07-15" << false;
        // Changing the amount alone, or in the next row the date alone, makes it a payment of its
        // own even at the same moment.
        QTest::newRow("other amount") << qint64(0) << 1500.0 << "2025-07-15" << false;
        QTest::newRow("other payment date") << qint64(0) << 1000.0 << "2025-07-16" << false;
    }
    void duplicateWithinFiveSeconds()
    {
        QFETCH(qint64, laterMs);
        QFETCH(double, amount);
        QFETCH(QString, date);
        QFETCH(bool, duplicate);
        FakeClock* clock = m_backend.clock();
        // Rows that need no time to pass still run against the server; only the two that move the
        // clock are skipped there.
        if (laterMs > 0 && !clock)
            QSKIP("the server keeps its own clock");
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 10000);
        // Sent with the helper's default date, 2025-07-15, which is why the duplicate rows pass
        // that date explicitly the second time.
        auto first = run(m_a->rpc(QStringLiteral("save_payment_tx_v2"),
                                  paymentParams(m_merchantA.id, id, m_customerA, {}, 1000, 9000)));
        QCOMPARE(first->toMap().value(QStringLiteral("success")).toBool(), true);
        if (clock)
            clock->advanceMs(laterMs);
        auto second =
            run(m_a->rpc(QStringLiteral("save_payment_tx_v2"),
                         paymentParams(m_merchantA.id, id, m_customerA, {}, amount, 9000 - amount, date)));
        QVERIFY(second.ok());
        QCOMPARE(second->toMap().value(QStringLiteral("error")).toString(),
                 duplicate ? QStringLiteral("duplicate") : QString());
        // Counted on this contract only: the duplicate adds no second payment.
        QCOMPARE(paymentsOn(id), duplicate ? 1 : 2);
    }

    // The contract was moved to another group (or out of one) after the screen loaded it: the
    // payment is recorded under the group the contract holds now, the difference is noted, and
    // both procedures behave alike.
    void staleGroupTakesStored_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("stored"); // a, none
        QTest::addColumn<QString>("sent");   // a, b, none
        // True where the sent group differs from the stored one, a missing group on just one side
        // included.
        QTest::addColumn<bool>("noted");
        for (const char* name : {"save_payment_tx_v2", "save_payment_delegate"}) {
            const QString proc = QString::fromLatin1(name);
            QTest::addRow("%s: sent the old group", name) << proc << "a"
                                                          << "b" << true;
            QTest::addRow("%s: sent no group", name) << proc << "a"
                                                     << "none" << true;
            QTest::addRow("%s: contract left its group", name) << proc << "none"
                                                               << "a" << true;
            QTest::addRow("%s: same group", name) << proc << "a"
                                                  << "a" << false;
            QTest::addRow("%s: no group either side", name) << proc << "none"
                                                            << "none" << false;
        }
    }
    void staleGroupTakesStored()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, stored);
        QFETCH(QString, sent);
        QFETCH(bool, noted);
        // Turns the table's letters into group ids; "none" becomes a null value, both for creating
        // the contract and for the payment.
        const auto group = [this](const QString& which) {
            return which == QLatin1String("a")   ? QVariant(m_groupA)
                   : which == QLatin1String("b") ? QVariant(m_otherGroupA)
                                                 : QVariant();
        };
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 10000, group(stored));
        QVariantMap params = paymentParams(m_merchantA.id, id, m_customerA, group(sent), 2500, 7500);
        // A fresh delegate for each such row; the running number keeps the names from repeating
        // within the run.
        if (procedure == QLatin1String("save_payment_delegate"))
            params.insert(QStringLiteral("p_delegate_id"),
                          addDelegate(*m_a, m_merchantA.id,
                                      QStringLiteral("g") + QString::number(++m_delegates), true));

        // Created just before the call, so that the note is captured while the procedure runs.
        DiagCapture diag;
        auto reply = run(m_a->rpc(procedure, params));
        QVERIFY2(reply.ok(), why(reply));
        QCOMPARE(reply->toMap().value(QStringLiteral("success")).toBool(), true);
        // Follows the stored group and ignores the sent one: a contract that left its group gives
        // a payment with no group, even when "a" was sent.
        QCOMPARE(paymentColumn(QStringLiteral("group_id"), id),
                 stored == QLatin1String("none") ? QString() : m_groupA);
        QCOMPARE(remainingOf(id), 7500.0);
        // The note goes to the diagnostics of the process that runs the procedure: on the server
        // that is not this one.
        if (m_backend.kind() == BackendKind::Embedded)
            QCOMPARE(diag.text().contains(QStringLiteral("المجموعة المرسلة لا تطابق المخزنة")), noted);
    }

    void delegatePayment_data()
    {
        QTest::addColumn<QString>("delegate"); // active, inactive, theirs, unknown
        QTest::addColumn<QString>("error");
        QTest::newRow("own active delegate") << "active"
                                             << "";
        // The three refused cases share one code, so the caller cannot tell a switched-off
        // delegate from a foreign or unknown one.
        QTest::newRow("switched off") << "inactive"
                                      << "delegate_inactive";
        QTest::newRow("another merchant's delegate") << "theirs"
                                                     << "delegate_inactive";
        QTest::newRow("unknown delegate") << "unknown"
                                          << "delegate_inactive";
    }
    void delegatePayment()
    {
        QFETCH(QString, delegate);
        QFETCH(QString, error);
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 10000);
        // The number is shared with staleGroupTakesStored and the prefixes differ, so no delegate
        // name is used twice.
        const QString n = QString::number(++m_delegates);
        QString delegateId;
        if (delegate == QLatin1String("active"))
            delegateId = addDelegate(*m_a, m_merchantA.id, QStringLiteral("on") + n, true);
        else if (delegate == QLatin1String("inactive"))
            delegateId = addDelegate(*m_a, m_merchantA.id, QStringLiteral("off") + n, false);
        else if (delegate == QLatin1String("theirs"))
            delegateId = addDelegate(*m_b, m_merchantB.id, QStringLiteral("b") + n, true);
        else
            delegateId = QStringLiteral("99999999-2222-4333-8444-555555555555");

        QVariantMap params = paymentParams(m_merchantA.id, id, m_customerA, {}, 2500, 7500);
        params.insert(QStringLiteral("p_delegate_id"), delegateId);
        auto reply = run(m_a->rpc(QStringLiteral("save_payment_delegate"), params));
        QVERIFY2(reply.ok(), why(reply));
        QCOMPARE(reply->toMap().value(QStringLiteral("error")).toString(), error);
        // A refusal leaves no payment on the contract, so the lookup gives an empty string.
        QCOMPARE(paymentColumn(QStringLiteral("delegate_id"), id), error.isEmpty() ? delegateId : QString());
        // 10000 - 2500 = 7500 when saved.
        QCOMPARE(remainingOf(id), error.isEmpty() ? 7500.0 : 10000.0);
    }

    void delegateOverpaymentRefused()
    {
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 1000);
        // 1500 against a debt of 1000: the limit that savePayment checks for the merchant holds
        // for an active delegate too.
        QVariantMap params = paymentParams(m_merchantA.id, id, m_customerA, {}, 1500, -500);
        params.insert(QStringLiteral("p_delegate_id"),
                      addDelegate(*m_a, m_merchantA.id, QStringLiteral("big"), true));
        auto reply = run(m_a->rpc(QStringLiteral("save_payment_delegate"), params));
        QCOMPARE(reply->toMap().value(QStringLiteral("error")).toString(),
                 QStringLiteral("amount_exceeds_remaining"));
    }

    void restorePayment_data()
    {
        QTest::addColumn<QString>("payment"); // own, theirs, missing
        QTest::addColumn<QString>("user");    // self, other
        QTest::addColumn<QString>("error");
        QTest::newRow("own payment") << "own"
                                     << "self"
                                     << "";
        QTest::newRow("someone else's user id") << "own"
                                                << "other"
                                                << "user_id_mismatch";
        // As with contracts, another merchant's payment is answered like one that does not exist.
        QTest::newRow("another merchant's payment") << "theirs"
                                                    << "self"
                                                    << "payment_not_found";
        QTest::newRow("missing payment") << "missing"
                                         << "self"
                                         << "payment_not_found";
    }
    void restorePayment()
    {
        QFETCH(QString, payment);
        QFETCH(QString, user);
        QFETCH(QString, error);
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 10000);
        // Pays 4000 of 10000, so restoring it has to bring 6000 back to 10000.
        auto saved = run(m_a->rpc(QStringLiteral("save_payment_tx_v2"),
                                  paymentParams(m_merchantA.id, id, m_customerA, {}, 4000, 6000)));
        QString paymentId = saved->toMap().value(QStringLiteral("payment_id")).toString();
        QString contractId = id;
        if (payment == QLatin1String("theirs")) {
            contractId = m_contractB;
            // Merchant B pays through its own client. Each such payment gets a new date,
            // 2030-01-01 first, so a repeat is not taken for a duplicate; the pattern has room for
            // nine. The claimed remainder of 0 does not matter, since the store works out its own.
            auto theirs = run(m_b->rpc(QStringLiteral("save_payment_tx_v2"),
                                       paymentParams(m_merchantB.id, m_contractB, m_customerB, {}, 10, 0,
                                                     QStringLiteral("2030-01-0%1").arg(++m_theirPayments))));
            paymentId = theirs->toMap().value(QStringLiteral("payment_id")).toString();
            // Guards the case itself: with an empty id, "payment_not_found" would come back for
            // the wrong reason.
            QVERIFY(!paymentId.isEmpty());
        } else if (payment == QLatin1String("missing")) {
            paymentId = QStringLiteral("11111111-2222-4333-8444-555555555555");
        }
        // Read after the payments above, so it is the amount that a refused restore has to leave
        // alone.
        const double before = remainingOf(contractId);

        auto reply =
            run(m_a->rpc(QStringLiteral("restore_payment_tx"),
                         {{"p_payment_id", paymentId},
                          {"p_user_id", user == QLatin1String("self") ? m_merchantA.id : m_merchantB.id}}));
        QVERIFY(reply.ok());
        QCOMPARE(reply->toMap().value(QStringLiteral("error")).toString(), error);
        const qint64 left = m_backend.count(QStringLiteral("payments"), QStringLiteral("id"), paymentId);
        const double after = remainingOf(contractId);
        if (error.isEmpty()) {
            // Restoring removes the payment row and adds its amount back to the contract.
            QCOMPARE(left, 0);
            QCOMPARE(after, 10000.0);
            // A second try finds nothing to restore.
            auto again = run(m_a->rpc(QStringLiteral("restore_payment_tx"),
                                      {{"p_payment_id", paymentId}, {"p_user_id", m_merchantA.id}}));
            QCOMPARE(again->toMap().value(QStringLiteral("error")).toString(),
                     QStringLiteral("payment_not_found"));
        } else {
            // Refused restores keep the payment; only in the missing case was there none to begin
            // with.
            QCOMPARE(left, payment == QLatin1String("missing") ? 0 : 1);
            QCOMPARE(after, before);
        }
    }

    void emailByPhone_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("who"); // merchant, portal, none
        const QString m = QStringLiteral("get_email_by_phone");
        const QString c = QStringLiteral("get_customer_email_by_phone");
        QTest::newRow("merchant 7…") << m << "7701234567"
                                     << "merchant";
        QTest::newRow("merchant 07…") << m << "07701234567"
                                      << "merchant";
        QTest::newRow("merchant 9647…") << m << "9647701234567"
                                        << "merchant";
        // Blanks around the number, the plus sign, the country code and the leading zero may all
        // vary; the spellings above lead to the same merchant.
        QTest::newRow("merchant +9647…, blanks around") << m << "  +9647701234567 "
                                                        << "merchant";
        QTest::newRow("merchant, unknown phone") << m << "07700000000"
                                                 << "none";
        // A stray letter makes the whole text no phone; it is not dropped to match the digits that
        // are left.
        QTest::newRow("merchant, not a phone") << m << "0770123456x"
                                               << "none";
        QTest::newRow("merchant, too short") << m << "770123456"
                                             << "none";
        // The two procedures search separate kinds of account: each answers null for a phone that
        // belongs to the other kind.
        QTest::newRow("merchant asked with a portal phone") << m << "07501112222"
                                                            << "none";
        QTest::newRow("portal 07…") << c << "07501112222"
                                    << "portal";
        QTest::newRow("portal +9647…") << c << "+9647501112222"
                                       << "portal";
        QTest::newRow("portal asked with a merchant phone") << c << "07701234567"
                                                            << "none";
    }
    void emailByPhone()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, raw);
        QFETCH(QString, who);
        // The portal account is signed up by the first row that runs and kept in m_portal for the
        // rest, since a second sign-up would use the same phone. Its client may go out of scope,
        // because later rows need only the stored email.
        if (m_portal.id.isEmpty()) {
            FakePreferenceStore prefs;
            auto portal = m_backend.openClient(prefs);
            m_portal = signUpPortalCustomer(*portal, QStringLiteral("7501112222"));
        }
        // Callable before anybody signs in.
        FakePreferenceStore prefs;
        auto anonymous = m_backend.openClient(prefs);
        auto reply = run(anonymous->rpc(procedure, {{"p_raw", raw}}));
        QVERIFY(reply.ok());
        // An unknown or malformed phone is a successful call with a null answer, not an error.
        if (who == QLatin1String("none"))
            QVERIFY(reply->isNull());
        else
            QCOMPARE(reply->toString(),
                     who == QLatin1String("merchant") ? m_merchantA.email : m_portal.email);
    }

    void unknownProcedureIsAnError()
    {
        auto reply = run(m_a->rpc(QStringLiteral("drop_everything"), {}));
        QVERIFY(!reply.ok());
        // The failure is reported in the result's error code, not in a map as the payment refusals
        // are.
        QCOMPARE(reply.error().code, QString::fromLatin1(errc::UndefinedFunction));
    }

private:
    // Declared first so that it is destroyed last, after the clients and the preference stores
    // they were opened with.
    SharedBackend m_backend;
    FakePreferenceStore m_prefsA, m_prefsB;
    std::unique_ptr<BackendClient> m_a, m_b;
    // The portal account stays empty until emailByPhone signs it up, and its empty id is the sign
    // to do so.
    Account m_merchantA, m_merchantB, m_portal;
    QString m_customerA, m_otherCustomerA, m_groupA, m_otherGroupA, m_customerB, m_contractB;
    QString m_delegateA;
    // Counts the delegates named by number across tests; it is not reset, so names stay distinct
    // for the whole run.
    int m_delegates = 0;
    int m_theirPayments = 0;
    bool m_rulesChanged = false;
};

VELTO_SHARED_BACKEND_MAIN(ProceduresTest)
#include "ProceduresTest.moc"
