// The store's save of a contract edit: the log row and the update stand or fall together, the
// remaining amount is the store's own sum, and only the merchant's own contract can be edited.
#include "support/SharedBackend.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace velto;
using namespace velto::test;

namespace {

const QString kProcedure = QStringLiteral("save_installment_edit");

// One edit as the form sends it and what the store answers.
struct Edit
{
    QString contract = "own"; // own, theirs (the other merchant's)
    QString user = "self";    // self, other
    QVariant price = 1000000;
    QVariant total = 1200000;
    QVariant startDate = QStringLiteral("2025-07-01");
    QString group = "none"; // none, own, theirs (the other merchant's)
    QString extraColumn;    // a column the edit may not touch
    QString refusal;        // empty: saved
    bool error = false;     // the call fails as a malformed call fails
};

QVariantMap changesOf(const Edit& e, const QVariant& groupId = {})
{
    QVariantMap changes{{QStringLiteral("item_type"), QStringLiteral("غسالة")},
                        {QStringLiteral("sponsor_name"), QStringLiteral("حسن")},
                        {QStringLiteral("group_id"), groupId},
                        {QStringLiteral("sale_price"), e.price},
                        {QStringLiteral("interest_rate"), 20},
                        {QStringLiteral("total_with_interest"), e.total},
                        {QStringLiteral("monthly_payment"), 100000},
                        {QStringLiteral("start_date"), e.startDate},
                        {QStringLiteral("due_date"), QVariant()},
                        {QStringLiteral("notes"), QStringLiteral("بعد التعديل")},
                        {QStringLiteral("remaining_amount"), 1200000}};
    if (!e.extraColumn.isEmpty())
        changes.insert(e.extraColumn, QStringLiteral("x"));
    return changes;
}

// A JSON column as the store keeps it (text) or as a client reads it back (an object or a map).
QJsonObject jsonOf(const QVariant& value)
{
    if (value.canConvert<RowMap>() && value.typeId() == qMetaTypeId<RowMap>())
        return value.value<RowMap>().toJson();
    if (value.typeId() == QMetaType::QJsonObject)
        return value.toJsonObject();
    if (value.typeId() == QMetaType::QVariantMap)
        return QJsonObject::fromVariantMap(value.toMap());
    return QJsonDocument::fromJson(value.toString().toUtf8()).object();
}

// Payments on a contract of 1,000,000, then an edit of its total, and what it owes afterwards.
struct Movement
{
    int payments = 0;
    double each = 0;
    int binned = 0;         // of those payments, moved to the bin before the edit
    bool whileOpen = false; // taken after the form read the contract: it sends the older figures
    double newTotal = 1000000;
    double remaining = 0;
};

} // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Movement)

class ContractEditProcedureTest : public QObject
{
    Q_OBJECT

public:
    explicit ContractEditProcedureTest(BackendKind kind) : m_backend(kind) {}

private slots:
    void initTestCase()
    {
        VELTO_START_SHARED_BACKEND(m_backend);
        m_a = m_backend.openClient(m_prefsA);
        m_b = m_backend.openClient(m_prefsB);
        m_merchantA = signUpMerchant(*m_a, QStringLiteral("7701234567"));
        m_merchantB = signUpMerchant(*m_b, QStringLiteral("7809876543"));
        m_customerA = addCustomer(*m_a, m_merchantA.id);
        m_customerB = addCustomer(*m_b, m_merchantB.id);
        m_groupA = addGroup(*m_a, m_merchantA.id);
        m_groupB = addGroup(*m_b, m_merchantB.id);
    }

    void save_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::newRow("own contract") << Edit{};
        QTest::newRow("total equal to the price") << Edit{.total = 1000000};
        QTest::newRow("price as text") << Edit{.price = QStringLiteral("1000000")};
        QTest::newRow("price zero wipes no debt")
            << Edit{.price = 0, .total = 0, .refusal = "invalid_amount"};
        QTest::newRow("price below zero") << Edit{.price = -5, .refusal = "invalid_amount"};
        QTest::newRow("no total") << Edit{.total = QVariant(), .refusal = "invalid_amount"};
        QTest::newRow("total below the price") << Edit{.total = 900000, .refusal = "invalid_amount"};
        QTest::newRow("another merchant's contract")
            << Edit{.contract = "theirs", .refusal = "installment_not_found"};
        QTest::newRow("someone else's user id") << Edit{.user = "other", .refusal = "user_id_mismatch"};
        QTest::newRow("a column the edit does not own")
            << Edit{.extraColumn = "customer_id", .refusal = "invalid_changes"};
        QTest::newRow("own group") << Edit{.group = "own"};
        QTest::newRow("another merchant's group") << Edit{.group = "theirs", .error = true};
        QTest::newRow("date that is no calendar day")
            << Edit{.startDate = QStringLiteral("1/7/2025"), .error = true};
    }
    void save()
    {
        QFETCH(Edit, edit);
        const QString own = addContract(*m_a, m_merchantA.id, m_customerA, 500000);
        const QString theirs = addContract(*m_b, m_merchantB.id, m_customerB, 500000);
        const QString id = edit.contract == QLatin1String("theirs") ? theirs : own;
        const qint64 logsBefore = logCount();
        const QVariantMap params{{QStringLiteral("p_installment_id"), id},
                                 {QStringLiteral("p_user_id"),
                                  edit.user == QLatin1String("self") ? m_merchantA.id : m_merchantB.id},
                                 {QStringLiteral("p_changes"),
                                  changesOf(edit, edit.group == QLatin1String("own")      ? QVariant(m_groupA)
                                                  : edit.group == QLatin1String("theirs") ? QVariant(m_groupB)
                                                                                          : QVariant())}};

        auto reply = run(m_a->rpc(kProcedure, params));
        if (edit.error) {
            QVERIFY(!reply.ok());
        } else {
            QVERIFY2(reply.ok(), why(reply));
            const QVariantMap map = reply->toMap();
            QCOMPARE(map.value(QStringLiteral("error")).toString(), edit.refusal);
            QCOMPARE(map.value(QStringLiteral("success")).toBool(), edit.refusal.isEmpty());
        }
        const QString item = column(QStringLiteral("item_type"), id);
        if (edit.error || !edit.refusal.isEmpty()) {
            QCOMPARE(logCount(), logsBefore);
            QCOMPARE(item, QStringLiteral("ثلاجة"));
            return;
        }
        QCOMPARE(logCount(), logsBefore + 1);
        QCOMPARE(item, QStringLiteral("غسالة"));
    }

    // The remaining amount is the new total less what the store holds as paid, whatever the form
    // showed, and never below zero.
    void remainingIsTheStoresOwn_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("remaining");
        QTest::newRow("payments taken") << 1200000.0 << 300000.0 << 900000.0;
        QTest::newRow("nothing paid") << 1200000.0 << 0.0 << 1200000.0;
        QTest::newRow("total below what was paid") << 1000000.0 << 1100000.0 << 0.0;
    }
    void remainingIsTheStoresOwn()
    {
        QFETCH(double, total);
        QFETCH(double, paid);
        QFETCH(double, remaining);
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 2000000);
        if (paid > 0) {
            m_backend.advanceClock(60'000);
            auto payment =
                run(m_a->rpc(QStringLiteral("save_payment_tx_v2"),
                             paymentParams(m_merchantA.id, id, m_customerA, {}, paid, 2000000 - paid)));
            QVERIFY2(payment.ok() && payment->toMap().value(QStringLiteral("success")).toBool(),
                     why(payment));
        }
        Edit edit{.total = total};
        QVariantMap changes = changesOf(edit);
        changes.insert(QStringLiteral("remaining_amount"), 123); // what a stale form showed
        auto reply = run(m_a->rpc(kProcedure, {{QStringLiteral("p_installment_id"), id},
                                               {QStringLiteral("p_user_id"), m_merchantA.id},
                                               {QStringLiteral("p_changes"), changes}}));
        QVERIFY2(reply.ok(), why(reply));
        QCOMPARE(reply->toMap().value(QStringLiteral("remaining_amount")).toDouble(), remaining);
        QCOMPARE(column(QStringLiteral("remaining_amount"), id).toDouble(), remaining);
        const QJsonObject after =
            jsonOf(m_backend.valueOf(QStringLiteral("installments_edit_log"), QStringLiteral("after_data"),
                                     id, QStringLiteral("installment_id")));
        QCOMPARE(after.value(QStringLiteral("remaining_amount")).toDouble(), remaining);
    }

    // The edit moves what is owed by the change of the total, on the row as stored when it
    // saves: a payment moved to the bin (which gives the customer nothing back) and a payment
    // taken while the form was open keep their effect, whatever figures the form sends.
    void anEditMovesWhatIsOwedByTheChangeOfTheTotal_data()
    {
        QTest::addColumn<Movement>("m");
        QTest::newRow("only the note, after a paid-off contract's payment went to the bin")
            << Movement{.payments = 4, .each = 250000, .binned = 1, .remaining = 0};
        QTest::newRow("a payment taken while the form was open")
            << Movement{.payments = 1, .each = 300000, .whileOpen = true, .remaining = 700000};
        QTest::newRow("a raised total, a payment taken while the form was open") << Movement{
            .payments = 1, .each = 300000, .whileOpen = true, .newTotal = 1200000, .remaining = 900000};
        QTest::newRow("a total raised by 100,000 on a paid-off contract")
            << Movement{.payments = 4, .each = 250000, .newTotal = 1100000, .remaining = 100000};
        QTest::newRow("a total raised by 100,000 after a payment went to the bin")
            << Movement{.payments = 4, .each = 250000, .binned = 2, .newTotal = 1100000, .remaining = 100000};
        QTest::newRow("a total lowered by more than is owed")
            << Movement{.payments = 1, .each = 900000, .newTotal = 800000, .remaining = 0};
    }
    void anEditMovesWhatIsOwedByTheChangeOfTheTotal()
    {
        QFETCH(Movement, m);
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 1000000);
        const auto storedRemaining = [&] {
            return column(QStringLiteral("remaining_amount"), id).toDouble();
        };
        // What the form shows once it has read the contract: the stored figure moved by the change.
        double shown = storedRemaining() + m.newTotal - 1000000;
        QStringList paymentIds;
        for (int i = 0; i < m.payments; ++i) {
            // Payments of one amount a moment apart: each of another day, so that none is a
            // double submission on a server whose clock runs on.
            m_backend.advanceClock(60'000);
            auto paid = run(
                m_a->rpc(QStringLiteral("save_payment_tx_v2"),
                         paymentParams(m_merchantA.id, id, m_customerA, {}, m.each,
                                       1000000 - (i + 1) * m.each, QStringLiteral("2025-07-1%1").arg(i))));
            QVERIFY2(paid.ok() && paid->toMap().value(QStringLiteral("success")).toBool(), why(paid));
            paymentIds.append(paid->toMap().value(QStringLiteral("payment_id")).toString());
        }
        for (int i = 0; i < m.binned; ++i) {
            auto binned = run(m_a->rpc(QStringLiteral("move_payment_to_trash"),
                                       {{QStringLiteral("p_payment_id"), paymentIds.at(i)},
                                        {QStringLiteral("p_user_id"), m_merchantA.id}}));
            QVERIFY2(binned.ok() && binned->toMap().value(QStringLiteral("success")).toBool(), why(binned));
        }
        if (!m.whileOpen)
            shown = storedRemaining() + m.newTotal - 1000000;

        QVariantMap changes = changesOf(Edit{.price = 500000, .total = m.newTotal});
        changes.insert(QStringLiteral("remaining_amount"), std::max(0.0, shown));
        auto reply = run(m_a->rpc(kProcedure, {{QStringLiteral("p_installment_id"), id},
                                               {QStringLiteral("p_user_id"), m_merchantA.id},
                                               {QStringLiteral("p_changes"), changes}}));
        QVERIFY2(reply.ok() && reply->toMap().value(QStringLiteral("success")).toBool(), why(reply));
        QCOMPARE(reply->toMap().value(QStringLiteral("remaining_amount")).toDouble(), m.remaining);
        QCOMPARE(storedRemaining(), m.remaining);
        QCOMPARE(column(QStringLiteral("total_with_interest"), id).toDouble(), m.newTotal);
    }

    // The log keeps the stored row as it was, photo included, and the change as sent: a change
    // without a photo carries no photo key.
    void logHoldsBeforeAndAfter()
    {
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 500000);
        auto photo = run(m_a->from(QStringLiteral("installments"))
                             .update(RowMap{{"image_base64", QStringLiteral("aGVsbG8=")}})
                             .eq(QStringLiteral("id"), id)
                             .execute());
        QVERIFY2(photo.ok(), why(photo));
        auto reply = run(m_a->rpc(kProcedure, {{QStringLiteral("p_installment_id"), id},
                                               {QStringLiteral("p_user_id"), m_merchantA.id},
                                               {QStringLiteral("p_changes"), changesOf(Edit{})}}));
        QVERIFY2(reply.ok(), why(reply));
        const RowMap log = must(run(m_a->from(QStringLiteral("installments_edit_log"))
                                        .select(QStringLiteral("*"))
                                        .eq(QStringLiteral("installment_id"), id)
                                        .single()),
                                "log row");
        QCOMPARE(log.text(QStringLiteral("user_id")), m_merchantA.id);
        const QJsonObject before = jsonOf(log.value(QStringLiteral("before_data")));
        const QJsonObject after = jsonOf(log.value(QStringLiteral("after_data")));
        QCOMPARE(before.value(QStringLiteral("item_type")).toString(), QStringLiteral("ثلاجة"));
        QCOMPARE(before.value(QStringLiteral("image_base64")).toString(), QStringLiteral("aGVsbG8="));
        QCOMPARE(after.value(QStringLiteral("item_type")).toString(), QStringLiteral("غسالة"));
        QVERIFY(!after.contains(QStringLiteral("image_base64")));
        QCOMPARE(after.value(QStringLiteral("start_date")).toString(), QStringLiteral("2025-07-01"));
        // The photo the edit did not send stays.
        QCOMPARE(column(QStringLiteral("image_base64"), id), QStringLiteral("aGVsbG8="));
    }

    // A failing update takes its log row with it.
    void failedUpdateLeavesNoLog()
    {
        const QString id = addContract(*m_a, m_merchantA.id, m_customerA, 500000);
        QString why;
        QVERIFY2(m_backend.addFailingTrigger(QStringLiteral("test_refuse_edit"),
                                             QStringLiteral("installments"),
                                             QStringLiteral("UPDATE OF item_type"), &why),
                 qPrintable(why));
        const qint64 logsBefore = logCount();
        auto reply = run(m_a->rpc(kProcedure, {{QStringLiteral("p_installment_id"), id},
                                               {QStringLiteral("p_user_id"), m_merchantA.id},
                                               {QStringLiteral("p_changes"), changesOf(Edit{})}}));
        QVERIFY2(m_backend.dropFailingTrigger(QStringLiteral("test_refuse_edit"),
                                              QStringLiteral("installments"), &why),
                 qPrintable(why));
        QVERIFY(!reply.ok());
        QCOMPARE(logCount(), logsBefore);
        QCOMPARE(column(QStringLiteral("item_type"), id), QStringLiteral("ثلاجة"));
    }

private:
    qint64 logCount() { return m_backend.count(QStringLiteral("installments_edit_log")); }
    // A column of a contract as the store holds it.
    QString column(const QString& name, const QString& contract)
    {
        return m_backend.valueOf(QStringLiteral("installments"), name, contract);
    }

    SharedBackend m_backend;
    FakePreferenceStore m_prefsA, m_prefsB;
    std::unique_ptr<BackendClient> m_a, m_b;
    Account m_merchantA, m_merchantB;
    QString m_customerA, m_customerB;
    QString m_groupA, m_groupB;
};

VELTO_SHARED_BACKEND_MAIN(ContractEditProcedureTest)
#include "ContractEditProcedureTest.moc"
