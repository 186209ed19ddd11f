// Deleting a finished contract into the archive: the store decides on its stored row (what
// remains, whose it is, whether it is still there), copies every payment and the contract into
// the archive tables with names in place of keys, deletes the live rows, and undoes all of it
// when any step fails.
#include "support/SharedBackend.h"

using namespace velto;
using namespace velto::test;

namespace {

// Kept in one place because deleteAs and aFailureUndoesEveryStep both call the procedure; the
// latter calls it directly, since deleteAs aborts the run on an error reply.
const QString Delete = QStringLiteral("delete_installment_with_archive");

// What the stored remaining amount is, and whether the store deletes the contract with it.
struct Guard
{
    // A QVariant so that one column of test data can carry an integer, a text or a null;
    // theStoredRemainingDecides binds it unchanged into its UPDATE.
    QVariant stored; // written as it is, past the column's type
    bool deleted = false;
};

// A step of the deletion made to fail.
struct Failure
{
    // Compared word for word in aFailureUndoesEveryStep; a value that matches neither of the two
    // "archived before" texts takes the branch that makes the contract's DELETE fail.
    QString how; // "payment archived before", "contract archived before", "contract delete"
};

} // namespace

// Needed by addColumn and QFETCH, which carry both structs through QVariant. The macro specializes
// a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Guard)
Q_DECLARE_METATYPE(Failure)

// Two merchants on one store, each signed in on a client of its own. Every test makes the
// contracts it deletes and pays them off through the payment procedures.
class InstallmentArchiveTest : public QObject
{
    Q_OBJECT

public:
    explicit InstallmentArchiveTest(BackendKind kind) : m_backend(kind) {}

private:
    // Declared ahead of the preference stores and the clients: members are destroyed in reverse
    // order, so the clients go before what they were opened with.
    SharedBackend m_backend;
    FakePreferenceStore m_prefsA, m_prefsB;
    std::unique_ptr<BackendClient> m_a, m_b;
    Account m_merchantA, m_merchantB;
    // Filled once in initTestCase and shared by the tests, which make their own contracts but
    // leave these rows in place.
    QString m_customerA, m_groupA, m_delegateA;

    // A count in the SQL both stores read.
    qint64 count(const QString& sql, const QStringList& params = {})
    {
        return m_backend.scalar(sql, params).toLongLong();
    }
    qint64 rowsOf(const QString& table, const QString& key, const QString& value)
    {
        return m_backend.count(table, key, value);
    }

    // A contract of 100,000 paid off in two payments, the second one taken by a delegate.
    QString paidOffContract(const QVariant& group, const QString& customer = {})
    {
        // An empty customer stands for merchant A's own one; the payments below must name the same
        // customer as the contract, so the same choice is made again for the payer.
        const QString id =
            addContract(*m_a, m_merchantA.id, customer.isEmpty() ? m_customerA : customer, 100000, group);
        const QString payer = customer.isEmpty() ? m_customerA : customer;
        // The two amounts are what is paid and what is then left: 40,000 of 100,000 leaves 60,000,
        // and the second payment of 60,000 leaves 0. Other tests rely on these figures: they sort
        // by amount_paid to get the payments in this order and pick the second one by its 60,000.
        QVariantMap first = paymentParams(m_merchantA.id, id, payer, group, 40000, 60000);
        first.insert(QStringLiteral("p_notes"), QStringLiteral("دفعة أولى"));
        auto paid = run(m_a->rpc(QStringLiteral("save_payment_tx_v2"), first));
        // Checked twice because a call can go through and still be refused with success set to
        // false. It ends in qFatal because QVERIFY leaves with a bare return, which a function
        // returning a QString can't use.
        if (!paid || !paid->toMap().value(QStringLiteral("success")).toBool())
            qFatal("the first payment was not saved");
        m_backend.advanceClock(10'000);
        QVariantMap second = paymentParams(m_merchantA.id, id, payer, group, 60000, 0);
        // Only this payment names a delegate, so theArchiveHoldsTheCopies can expect a null taker
        // on the first archived row and this id on the second.
        second.insert(QStringLiteral("p_delegate_id"), m_delegateA);
        paid = run(m_a->rpc(QStringLiteral("save_payment_delegate"), second));
        if (!paid || !paid->toMap().value(QStringLiteral("success")).toBool())
            qFatal("the delegate's payment was not saved");
        return id;
    }

    // The user is passed apart from the client so that a test can sign in as one merchant and name
    // another. A refusal comes back as a map with success false and an error code; only a call
    // that fails outright aborts the run.
    QVariantMap deleteAs(BackendClient& client, const QString& contract, const QString& user)
    {
        const QVariantMap params{{QStringLiteral("p_installment_id"), contract},
                                 {QStringLiteral("p_user_id"), user}};
        auto reply = run(client.rpc(Delete, params));
        if (!reply)
            qFatal("the deletion failed: %s", qPrintable(reply.error().toString()));
        return reply->toMap();
    }

    // Everything the store holds about one contract, to compare before and after.
    QStringList footprint(const QString& contract)
    {
        // The first three entries belong to this contract, the last two count the whole archive
        // tables, so a row archived under any id shows. Those totals also hold what earlier tests
        // archived and mean something only as a before and after pair: a successful deletion of a
        // paid off contract adds 2 and 1.
        return {
            m_backend.valueOf(QStringLiteral("installments"), QStringLiteral("remaining_amount"), contract),
            QString::number(rowsOf(QStringLiteral("installments"), QStringLiteral("id"), contract)),
            QString::number(rowsOf(QStringLiteral("payments"), QStringLiteral("installment_id"), contract)),
            QString::number(m_backend.count(QStringLiteral("payments_delete"))),
            QString::number(m_backend.count(QStringLiteral("installments_delete")))};
    }

private slots:
    void initTestCase()
    {
        // Has to come first, since the clients are opened on the running store. The accounts
        // follow, then the customer, group and delegate, which need merchant A's id.
        VELTO_START_SHARED_BACKEND(m_backend);
        m_a = m_backend.openClient(m_prefsA);
        m_b = m_backend.openClient(m_prefsB);
        m_merchantA = signUpMerchant(*m_a, QStringLiteral("7701234567"));
        m_merchantB = signUpMerchant(*m_b, QStringLiteral("7809876543"));
        m_customerA = addCustomer(*m_a, m_merchantA.id, QStringLiteral("علي حسن"));
        m_groupA = addGroup(*m_a, m_merchantA.id, QStringLiteral("سوق الشورجة"));
        m_delegateA = addDelegate(*m_a, m_merchantA.id, QStringLiteral("ahmed"), true);
    }

    // Qt Test runs this before every test function and again for each data row, so the contracts
    // of one row are made at a later clock time than those of the row before.
    void init() { m_backend.advanceClock(60'000); }

    // Only what the store holds counts: a contract the screen thought finished but that still
    // owes is refused with nothing written; no number at all counts as nothing left.
    void theStoredRemainingDecides_data()
    {
        QTest::addColumn<Guard>("guard");
        // Less than one and stored as text: cut down to a whole number it would read as 0 and the
        // contract would be deleted, so the refusal shows that the fraction counts.
        QTest::newRow("half a dinar left") << Guard{QStringLiteral("0.5"), false};
        QTest::newRow("one dinar left") << Guard{1, false};
        QTest::newRow("nothing left") << Guard{0, true};
        // Only an amount above zero holds a contract back; a negative one is deleted like a zero.
        QTest::newRow("overpaid") << Guard{-250, true};
        QTest::newRow("no remaining amount") << Guard{QVariant(), true};
        QTest::newRow("not a number") << Guard{QStringLiteral("غير معروف"), true};
    }
    void theStoredRemainingDecides()
    {
        QFETCH(Guard, guard);
        bool number = true;
        // Only texts are tried as numbers: "0.5" converts and leaves the flag true, a word sets it
        // to false, and the integers and the null never get here.
        if (guard.stored.typeId() == QMetaType::QString)
            guard.stored.toString().toDouble(&number);
        // Skips this data row alone; the other rows still run on the server.
        if (m_backend.kind() == BackendKind::Postgres && !number)
            QSKIP("the server's column holds numbers only");
        // The payments bring the remaining amount to zero first; the UPDATE then overwrites it
        // without touching the payments, so two of them exist whatever the guard says.
        const QString id = paidOffContract(m_groupA);
        QString why;
        // Written straight into the table, past the payment procedures. The id is cast to text so
        // that the string parameter compares the same way whatever type the store gives the
        // column.
        QVERIFY2(m_backend.plant(QStringLiteral("UPDATE installments SET remaining_amount = $1 WHERE "
                                                "CAST(id AS text) = $2"),
                                 {guard.stored, id}, &why),
                 qPrintable(why));
        // Taken after the planted amount, so the comparison below also catches a refusal that
        // altered it.
        const QStringList before = footprint(id);

        const QVariantMap reply = deleteAs(*m_a, id, m_merchantA.id);

        // A refusal is an ordinary reply, not an error, and must leave the live rows and both
        // archive totals as they were. The return keeps the checks for a deleted contract from
        // running.
        if (!guard.deleted) {
            QCOMPARE(reply.value(QStringLiteral("success")).toBool(), false);
            QCOMPARE(reply.value(QStringLiteral("error")).toString(), QStringLiteral("remaining_not_zero"));
            QCOMPARE(footprint(id), before);
            return;
        }
        QVERIFY2(reply.value(QStringLiteral("success")).toBool(),
                 qPrintable(reply.value("error").toString()));
        // The two payments made by paidOffContract, counted by the store itself.
        QCOMPARE(reply.value(QStringLiteral("archived_payments")).toInt(), 2);
        QCOMPARE(rowsOf(QStringLiteral("installments"), QStringLiteral("id"), id), 0);
        QCOMPARE(rowsOf(QStringLiteral("payments"), QStringLiteral("installment_id"), id), 0);
        QCOMPARE(rowsOf(QStringLiteral("installments_delete"), QStringLiteral("id"), id), 1);
    }

    // The archive rows as the merchant reads them back: the contract's stored values, names in
    // place of keys, the merchant, the deletion's local time; one row per payment with its
    // taker. The live rows are gone, and realtime tells the other screens.
    void theArchiveHoldsTheCopies()
    {
        const QString id = paidOffContract(m_groupA);
        // Gives these columns real values, because two nulls would compare equal below even if the
        // deletion never copied the column.
        const RowMap image{{QStringLiteral("image_base64"), QStringLiteral("/9j/4AAQSkZJRg==")},
                           {QStringLiteral("sponsor_name"), QStringLiteral("حسن كريم")},
                           {QStringLiteral("notes"), QStringLiteral("يدفع بداية الشهر")}};
        must(run(m_a->from(QStringLiteral("installments"))
                     .update(image)
                     .eq(QStringLiteral("id"), id)
                     .execute()),
             "give the contract its photo");
        // Read while the live row still exists; after the deletion this copy is all there is to
        // compare the archive with.
        const RowMap stored = must(
            run(m_a->from(QStringLiteral("installments")).select(QStringLiteral("*")).eq("id", id).single()),
            "read the contract");
        // Sorted by amount, as the archived rows are further down, so index 0 is the 40,000
        // payment and index 1 the delegate's 60,000 in both lists.
        const RowList payments = must(run(m_a->from(QStringLiteral("payments"))
                                              .select(QStringLiteral("*"))
                                              .eq(QStringLiteral("installment_id"), id)
                                              .order(QStringLiteral("amount_paid"))
                                              .execute()),
                                      "read the payments");
        QCOMPARE(payments.size(), 2);
        // The embedded store's clock and its change log; the server's clock runs on, and its
        // changes go out as notifications the realtime tests follow.
        const bool embedded = m_backend.kind() == BackendKind::Embedded;
        // Null when the store has no clock a test can set, as with the server; the date check
        // below then falls back to today's date.
        if (FakeClock* clock = m_backend.clock()) {
            // A QDateTime built from a date and a time is local time, which is what date_delete is
            // compared with. Nothing sets the clock back, so later tests go on from this date.
            clock->set(QDateTime(QDate(2025, 9, 1), QTime(14, 30, 5, 250)));
            // Weeks later the devices' sessions have run out: the merchants sign in again.
            must(run(m_a->auth().signInWithPassword(m_merchantA.email, m_merchantA.password)), "sign in");
            // Merchant B needs a valid session as well, for the read of the archive at the end of
            // this test.
            must(run(m_b->auth().signInWithPassword(m_merchantB.email, m_merchantB.password)), "sign in");
        }
        const QString deletes =
            QStringLiteral("SELECT COUNT(*) FROM realtime_changes WHERE op = 'DELETE' AND "
                           "table_name IN ('payments', 'installments')");
        // Earlier deletions are in the log too, so only the growth from here on counts. The log is
        // queried on the embedded store alone.
        const qint64 deletesBefore = embedded ? count(deletes) : 0;

        const QVariantMap reply = deleteAs(*m_a, id, m_merchantA.id);
        QVERIFY(reply.value(QStringLiteral("success")).toBool());

        const RowMap contract = must(run(m_a->from(QStringLiteral("installments_delete"))
                                             .select(QStringLiteral("*"))
                                             .eq(QStringLiteral("id"), id)
                                             .single()),
                                     "read the archived contract");
        // These columns keep their name and value in the archive, so each is compared with the row
        // read before the deletion.
        for (const char* column :
             {"sponsor_name", "item_type", "notes", "sale_price", "interest_rate", "total_with_interest",
              "monthly_payment", "remaining_amount", "start_date", "due_date", "created_at", "image_base64"})
            QCOMPARE(contract.value(QLatin1String(column)), stored.value(QLatin1String(column)));
        QCOMPARE(contract.text(QStringLiteral("customer_name")), QStringLiteral("علي حسن"));
        QCOMPARE(contract.text(QStringLiteral("group_name")), QStringLiteral("سوق الشورجة"));
        QCOMPARE(contract.text(QStringLiteral("user_id")), m_merchantA.id);
        // A prefix match: on the embedded store the time must agree to the second and the fraction
        // is left open, while on the server only the day is compared.
        QVERIFY(contract.text(QStringLiteral("date_delete"))
                    .startsWith(embedded ? QStringLiteral("2025-09-01T14:30:05")
                                         : QDate::currentDate().toString(Qt::ISODate)));
        // With every column selected, a key missing from the row means the archive table has no
        // such column, not that its value is null.
        for (const char* key : {"installment_id", "customer_id", "group_id", "installment_type"})
            QVERIFY2(!contract.contains(QLatin1String(key)), key);

        // Archived payments keep the id of the live payment, so the ids read before the deletion
        // find them.
        const RowList archived =
            must(run(m_a->from(QStringLiteral("payments_delete"))
                         .select(QStringLiteral("*"))
                         .in(QStringLiteral("id"), {payments.at(0).value("id"), payments.at(1).value("id")})
                         .order(QStringLiteral("amount_paid"))
                         .execute()),
                 "read the archived payments");
        QCOMPARE(archived.size(), 2);
        for (int i = 0; i < 2; ++i) {
            for (const char* column :
                 {"id", "payment_date", "amount_paid", "notes", "created_at", "delegate_id"})
                QCOMPARE(archived.at(i).value(QLatin1String(column)),
                         payments.at(i).value(QLatin1String(column)));
            // The store writes this text into each payment it archives; aFailureUndoesEveryStep
            // uses the same column to tell the store's copies from a row it planted itself.
            QCOMPARE(archived.at(i).text(QStringLiteral("type")), QStringLiteral("حذف القسط بالكامل"));
            QCOMPARE(archived.at(i).text(QStringLiteral("customer_name")), QStringLiteral("علي حسن"));
            QCOMPARE(archived.at(i).text(QStringLiteral("group_name")), QStringLiteral("سوق الشورجة"));
            QCOMPARE(archived.at(i).text(QStringLiteral("item_type")),
                     stored.text(QStringLiteral("item_type")));
            QCOMPARE(archived.at(i).text(QStringLiteral("user_id")), m_merchantA.id);
            QVERIFY(!archived.at(i).text(QStringLiteral("date_delete")).isEmpty());
        }
        // The first payment was taken without a delegate, and that must stay null rather than be
        // filled in from the other payment.
        QVERIFY(archived.at(0).value(QStringLiteral("delegate_id")).isNull());
        QCOMPARE(archived.at(1).text(QStringLiteral("delegate_id")), m_delegateA);

        QCOMPARE(rowsOf(QStringLiteral("payments"), QStringLiteral("installment_id"), id), 0);
        QCOMPARE(rowsOf(QStringLiteral("installments"), QStringLiteral("id"), id), 0);
        // Two payments and one contract make three logged deletes.
        if (embedded)
            QCOMPARE(count(deletes), deletesBefore + 3);
        // The other merchant sees none of it.
        const RowList seen =
            must(run(m_b->from(QStringLiteral("installments_delete")).select(QStringLiteral("id")).execute()),
                 "the other merchant reads the archive");
        // Merchant B has no deletion of its own that succeeds in these tests, so any row here
        // would be one of merchant A's.
        QVERIFY(seen.isEmpty());
    }

    // A contract without a group, or without a customer, keeps null there in every archive row.
    void missingNamesAreNull()
    {
        // The null group goes into the contract and both of its payments.
        const QString id = paidOffContract(QVariant());
        // Inserted directly, since paidOffContract always fills in a customer. With 0 remaining it
        // may be deleted, and having no payments it also shows that a contract without any can be
        // archived.
        const QString noName = insertReturningId(*m_a, QStringLiteral("installments"),
                                                 RowMap{{"item_type", QStringLiteral("غسالة")},
                                                        {"remaining_amount", 0},
                                                        {"user_id", m_merchantA.id}});
        QVERIFY(deleteAs(*m_a, id, m_merchantA.id).value(QStringLiteral("success")).toBool());
        QVERIFY(deleteAs(*m_a, noName, m_merchantA.id).value(QStringLiteral("success")).toBool());

        QVERIFY(m_backend.valueOf(QStringLiteral("installments_delete"), QStringLiteral("group_name"), id)
                    .isNull());
        // Joins on the item type and then keeps only rows without a group, which drops payments of
        // the grouped contracts other tests archived. The contract without a customer adds
        // nothing, as it has no payments; what is left is the 2 of this contract.
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM payments_delete p JOIN installments_delete i ON "
                                 "i.item_type = p.item_type WHERE CAST(i.id AS text) = $1 AND p.group_name "
                                 "IS NULL AND p.customer_name = 'علي حسن'"),
                  {id}),
            2);
        QVERIFY(
            m_backend.valueOf(QStringLiteral("installments_delete"), QStringLiteral("customer_name"), noName)
                .isNull());
        QCOMPARE(rowsOf(QStringLiteral("installments"), QStringLiteral("id"), noName), 0);
    }

    // A contract already deleted, one of another merchant, or a call in another merchant's name
    // writes nothing; the first two look the same.
    void nothingIsWrittenForAContractThatIsNotTheCallers()
    {
        const QString deleted = paidOffContract(m_groupA);
        QVERIFY(deleteAs(*m_a, deleted, m_merchantA.id).value(QStringLiteral("success")).toBool());
        // Taken after the first deletion, so a second run that archived anything again would raise
        // the totals.
        const QStringList afterFirst = footprint(deleted);
        QVariantMap again = deleteAs(*m_a, deleted, m_merchantA.id);
        QCOMPARE(again.value(QStringLiteral("error")).toString(), QStringLiteral("installment_not_found"));
        QCOMPARE(footprint(deleted), afterFirst);

        const QString theirs = paidOffContract(m_groupA);
        const QStringList before = footprint(theirs);
        // Merchant B asks in its own name for a contract that exists but is merchant A's; the
        // answer is the one given for a deleted contract, so the reply doesn't tell whether the id
        // exists.
        again = deleteAs(*m_b, theirs, m_merchantB.id);
        QCOMPARE(again.value(QStringLiteral("error")).toString(), QStringLiteral("installment_not_found"));
        QCOMPARE(footprint(theirs), before);
        // The named user does own this contract, yet the call is refused because the signed-in
        // merchant is someone else: ownership is not taken from the parameter alone.
        again = deleteAs(*m_b, theirs, m_merchantA.id);
        QCOMPARE(again.value(QStringLiteral("error")).toString(), QStringLiteral("user_id_mismatch"));
        QCOMPARE(footprint(theirs), before);
    }

    // Whichever step fails, the store holds afterwards exactly what it held before.
    void aFailureUndoesEveryStep_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::newRow("a payment archived before") << Failure{QStringLiteral("payment archived before")};
        QTest::newRow("the contract archived before") << Failure{QStringLiteral("contract archived before")};
        QTest::newRow("the contract's delete") << Failure{QStringLiteral("contract delete")};
    }
    void aFailureUndoesEveryStep()
    {
        QFETCH(Failure, failure);
        // The contract is paid off, so the remaining amount can't be what stops the deletion; only
        // the planted obstacle can.
        const QString id = paidOffContract(m_groupA);
        // The amount picks one payment out of 40,000 and 60,000. Only this one will clash in the
        // archive, so a copy made of the other has to be undone as well.
        const QString payment = m_backend.scalar(
            QStringLiteral(
                "SELECT id FROM payments WHERE CAST(installment_id AS text) = $1 AND amount_paid = 60000"),
            {id});
        const QString trigger = QStringLiteral("refuse_contract_delete");
        QString why;
        if (failure.how == QLatin1String("payment archived before")) {
            // Takes the payment's id in the archive beforehand, so the store's own copy clashes
            // with it. The type is not given, which the last check of this test relies on.
            QVERIFY2(
                m_backend.plant(QStringLiteral("INSERT INTO payments_delete(id, user_id) VALUES ($1, $2)"),
                                {payment, m_merchantA.id}, &why),
                qPrintable(why));
        } else if (failure.how == QLatin1String("contract archived before")) {
            // Here the clash is on the contract's id, so copying the payments meets no obstacle
            // and any copies made must disappear again.
            QVERIFY2(m_backend.plant(
                         QStringLiteral("INSERT INTO installments_delete(id, user_id) VALUES ($1, $2)"),
                         {id, m_merchantA.id}, &why),
                     qPrintable(why));
        } else {
            // Neither copy is hindered in this case; the failure comes when the live contract row
            // is to be deleted.
            QVERIFY2(m_backend.addFailingTrigger(trigger, QStringLiteral("installments"),
                                                 QStringLiteral("DELETE"), &why),
                     qPrintable(why));
        }
        // Counts the planted archive row too, so equal totals afterwards mean that this row is
        // still there and nothing was added.
        const QStringList before = footprint(id);

        const QVariantMap params{{QStringLiteral("p_installment_id"), id},
                                 {QStringLiteral("p_user_id"), m_merchantA.id}};
        // Called without deleteAs, which would end the run on the error this test expects.
        const auto reply = run(m_a->rpc(Delete, params));
        // Removed before the checks below, because a failed check returns at once and would leave
        // the trigger refusing deletes of contracts.
        if (failure.how == QLatin1String("contract delete"))
            QVERIFY2(m_backend.dropFailingTrigger(trigger, QStringLiteral("installments"), &why),
                     qPrintable(why));

        // A step that breaks gives an error reply, unlike a refusal, which is a valid reply with
        // success false.
        QVERIFY(!reply.ok());
        QCOMPARE(footprint(id), before);
        // Looks for copies the store itself wrote: those carry a type, the planted row does not,
        // so the count must be 0. The subquery needs the live payments to find the ids, and the
        // footprint check above has just shown that they are still there.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM payments_delete WHERE type IS NOT NULL AND id IN "
                                      "(SELECT id FROM payments WHERE CAST(installment_id AS text) = $1)"),
                       {id}),
                 0);
    }
};

// The moc output is included after the class because Q_OBJECT is used in a .cpp file, and the
// generated code needs the full class definition.
VELTO_SHARED_BACKEND_MAIN(InstallmentArchiveTest)
#include "InstallmentArchiveTest.moc"
