#include "support/DiagCapture.h"
#include "support/SharedBackend.h"

using namespace velto;
using namespace velto::test;

namespace {

// One payment as the receive flow sends it, and what the store makes of it.
struct Payment
{
    QString contract = "own";   // own, theirs (the other merchant's), missing
    QString user = "self";      // self, other
    QString customer = "match"; // match, other
    QString group = "match";    // match, other, none
    double amount = 0;
    double claimedRemaining = 0;
    QString error;        // empty: saved
    double remaining = 0; // stored afterwards
};

} // namespace

Q_DECLARE_METATYPE(Payment)

// Two merchants on one store, each signed in on a client of its own; every test makes the
// contracts it pays on.
class ProceduresTest : public QObject
{
    Q_OBJECT

public:
    explicit ProceduresTest(BackendKind kind) : m_backend(kind) {}

private:
    double remainingOf(const QString& contract)
    {
        return m_backend.valueOf(QStringLiteral("installments"), QStringLiteral("remaining_amount"), contract)
            .toDouble();
    }
    qint64 paymentsOn(const QString& contract)
    {
        return m_backend.count(QStringLiteral("payments"), QStringLiteral("installment_id"), contract);
    }
    QString paymentColumn(const QString& column, const QString& contract)
    {
        return m_backend.valueOf(QStringLiteral("payments"), column, contract,
                                 QStringLiteral("installment_id"));
    }

private slots:
    void initTestCase()
    {
        VELTO_START_SHARED_BACKEND(m_backend);
        m_a = m_backend.openClient(m_prefsA);
        m_b = m_backend.openClient(m_prefsB);
        m_merchantA = signUpMerchant(*m_a, QStringLiteral("7701234567"));
        m_merchantB = signUpMerchant(*m_b, QStringLiteral("7809876543"));
        m_customerA = addCustomer(*m_a, m_merchantA.id);
        m_otherCustomerA = addCustomer(*m_a, m_merchantA.id, QStringLiteral("حسن"));
        m_groupA = addGroup(*m_a, m_merchantA.id);
        m_otherGroupA = addGroup(*m_a, m_merchantA.id, QStringLiteral("الحي"));
        m_customerB = addCustomer(*m_b, m_merchantB.id);
        m_contractB = addContract(*m_b, m_merchantB.id, m_customerB, 50000);
    }

    void init() { m_backend.advanceClock(60'000); }

    void savePayment_data()
    {
        QTest::addColumn<Payment>("sent");
        // Every contract starts at 100000 (the other merchant's at 50000).
        QTest::newRow("part") << Payment{.amount = 25000, .claimedRemaining = 75000, .remaining = 75000};
        QTest::newRow("all of it") << Payment{.amount = 100000, .claimedRemaining = 0, .remaining = 0};
        QTest::newRow("decimal") << Payment{.amount = 0.5, .claimedRemaining = 99999.5, .remaining = 99999.5};
        QTest::newRow("zero") << Payment{.amount = 0, .claimedRemaining = 100000, .remaining = 100000};
        QTest::newRow("stale client remaining: the store decides")
            << Payment{.amount = 25000, .claimedRemaining = 90000, .remaining = 75000};
        QTest::newRow("overpayment") << Payment{.amount = 100001,
                                                .claimedRemaining = -1,
                                                .error = "amount_exceeds_remaining",
                                                .remaining = 100000};
        QTest::newRow("negative amount") << Payment{
            .amount = -5000, .claimedRemaining = 105000, .error = "invalid_amount", .remaining = 100000};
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
        QTest::newRow("another merchant's contract") << Payment{.contract = "theirs",
                                                                .amount = 1000,
                                                                .claimedRemaining = 49000,
                                                                .error = "installment_not_found",
                                                                .remaining = 50000};
        QTest::newRow("missing contract") << Payment{.contract = "missing",
                                                     .amount = 1000,
                                                     .claimedRemaining = 0,
                                                     .error = "installment_not_found",
                                                     .remaining = 0};
    }
    void savePayment()
    {
        QFETCH(Payment, sent);
        const auto& [contract, user, customer, group, amount, claimedRemaining, error, remaining] = sent;

        QString id = addContract(*m_a, m_merchantA.id, m_customerA, 100000, m_groupA);
        QString customerId = m_customerA;
        if (contract == QLatin1String("theirs")) {
            id = m_contractB;
            customerId = m_customerB;
        } else if (contract == QLatin1String("missing")) {
            id = QStringLiteral("11111111-2222-4333-8444-555555555555");
        }
        const QVariant groupId = group == QLatin1String("none")        ? QVariant()
                                 : group == QLatin1String("other")     ? QVariant(m_otherGroupA)
                                 : contract == QLatin1String("theirs") ? QVariant()
                                                                       : QVariant(m_groupA);
        QVariantMap params =
            paymentParams(user == QLatin1String("self") ? m_merchantA.id : m_merchantB.id, id,
                          customer == QLatin1String("match") ? customerId : m_otherCustomerA, groupId, amount,
                          claimedRemaining);
        const qint64 paymentsBefore = m_backend.count(QStringLiteral("payments"));

        auto reply = run(m_a->rpc(QStringLiteral("save_payment_tx_v2"), params));
        QVERIFY2(reply.ok(), why(reply));
        const QVariantMap map = reply->toMap();
        if (contract != QLatin1String("missing"))
            QCOMPARE(remainingOf(id), remaining);

        if (!error.isEmpty()) {
            QCOMPARE(map.value(QStringLiteral("error")).toString(), error);
            QVERIFY(!map.value(QStringLiteral("success")).toBool());
            QCOMPARE(m_backend.count(QStringLiteral("payments")), paymentsBefore);
            return;
        }
        QCOMPARE(map.value(QStringLiteral("success")).toBool(), true);
        QCOMPARE(map.value(QStringLiteral("remaining_amount")).toDouble(), remaining);
        // The payment as the merchant reads it back.
        const RowMap payment = must(run(m_a->from(QStringLiteral("payments"))
                                            .select(QStringLiteral("*"))
                                            .eq(QStringLiteral("id"), map.value(QStringLiteral("payment_id")))
                                            .single()),
                                    "payment");
        QCOMPARE(payment.text(QStringLiteral("installment_id")), id);
        QCOMPARE(payment.text(QStringLiteral("customer_id")), m_customerA);
        QCOMPARE(payment.text(QStringLiteral("group_id")), m_groupA);
        QVERIFY(payment.value(QStringLiteral("delegate_id")).isNull());
        QCOMPARE(payment.value(QStringLiteral("amount_paid")).toDouble(), amount);
        QCOMPARE(payment.text(QStringLiteral("payment_date")), QStringLiteral("2025-07-15"));
        QCOMPARE(payment.text(QStringLiteral("user_id")), m_merchantA.id);
        const RowMap contractRow = must(run(m_a->from(QStringLiteral("installments"))
                                                .select(QStringLiteral("due_date, remaining_amount"))
                                                .eq(QStringLiteral("id"), id)
                                                .single()),
                                        "contract");
        QCOMPARE(contractRow.text(QStringLiteral("due_date")), QStringLiteral("2025-08-15"));
    }

    void malformedDateIsAnError()
    {
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 1000);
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
        QTest::newRow("4.9 s later") << qint64(4900) << 1000.0 << "2025-07-15" << true;
        QTest::newRow("5 s later") << qint64(5000) << 1000.0 << "2025-07-15" << false;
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
        if (laterMs > 0 && !clock)
            QSKIP("the server keeps its own clock");
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 10000);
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
        const auto group = [this](const QString& which) {
            return which == QLatin1String("a")   ? QVariant(m_groupA)
                   : which == QLatin1String("b") ? QVariant(m_otherGroupA)
                                                 : QVariant();
        };
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 10000, group(stored));
        QVariantMap params = paymentParams(m_merchantA.id, id, m_customerA, group(sent), 2500, 7500);
        if (procedure == QLatin1String("save_payment_delegate"))
            params.insert(QStringLiteral("p_delegate_id"),
                          addDelegate(*m_a, m_merchantA.id,
                                      QStringLiteral("g") + QString::number(++m_delegates), true));

        DiagCapture diag;
        auto reply = run(m_a->rpc(procedure, params));
        QVERIFY2(reply.ok(), why(reply));
        QCOMPARE(reply->toMap().value(QStringLiteral("success")).toBool(), true);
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
        QCOMPARE(paymentColumn(QStringLiteral("delegate_id"), id), error.isEmpty() ? delegateId : QString());
        QCOMPARE(remainingOf(id), error.isEmpty() ? 7500.0 : 10000.0);
    }

    void delegateOverpaymentRefused()
    {
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 1000);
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
        auto saved = run(m_a->rpc(QStringLiteral("save_payment_tx_v2"),
                                  paymentParams(m_merchantA.id, id, m_customerA, {}, 4000, 6000)));
        QString paymentId = saved->toMap().value(QStringLiteral("payment_id")).toString();
        QString contractId = id;
        if (payment == QLatin1String("theirs")) {
            contractId = m_contractB;
            auto theirs = run(m_b->rpc(QStringLiteral("save_payment_tx_v2"),
                                       paymentParams(m_merchantB.id, m_contractB, m_customerB, {}, 10, 0,
                                                     QStringLiteral("2030-01-0%1").arg(++m_theirPayments))));
            paymentId = theirs->toMap().value(QStringLiteral("payment_id")).toString();
            QVERIFY(!paymentId.isEmpty());
        } else if (payment == QLatin1String("missing")) {
            paymentId = QStringLiteral("11111111-2222-4333-8444-555555555555");
        }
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
            QCOMPARE(left, 0);
            QCOMPARE(after, 10000.0);
            // A second try finds nothing to restore.
            auto again = run(m_a->rpc(QStringLiteral("restore_payment_tx"),
                                      {{"p_payment_id", paymentId}, {"p_user_id", m_merchantA.id}}));
            QCOMPARE(again->toMap().value(QStringLiteral("error")).toString(),
                     QStringLiteral("payment_not_found"));
        } else {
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
        QTest::newRow("merchant +9647…, blanks around") << m << "  +9647701234567 "
                                                        << "merchant";
        QTest::newRow("merchant, unknown phone") << m << "07700000000"
                                                 << "none";
        QTest::newRow("merchant, not a phone") << m << "0770123456x"
                                               << "none";
        QTest::newRow("merchant, too short") << m << "770123456"
                                             << "none";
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
        QCOMPARE(reply.error().code, QString::fromLatin1(errc::UndefinedFunction));
    }

private:
    SharedBackend m_backend;
    FakePreferenceStore m_prefsA, m_prefsB;
    std::unique_ptr<BackendClient> m_a, m_b;
    Account m_merchantA, m_merchantB, m_portal;
    QString m_customerA, m_otherCustomerA, m_groupA, m_otherGroupA, m_customerB, m_contractB;
    int m_delegates = 0;
    int m_theirPayments = 0;
};

VELTO_SHARED_BACKEND_MAIN(ProceduresTest)
#include "ProceduresTest.moc"
