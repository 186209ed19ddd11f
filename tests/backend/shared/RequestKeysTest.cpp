#include "backend/ErrorCodes.h"
#include "support/SharedBackend.h"

#include <QUuid>

#include <map>

using namespace velto;
using namespace velto::test;

namespace {

// One write that adds money, twice: by whom and with which key the second comes.
struct RepeatCase
{
    QString write;  // a table a new row goes into, or the payment procedure
    QString second; // "same key", "other key", "other merchant"
};

// An amount a debt's item or payment takes or refuses.
struct AmountCase
{
    QString table;
    QString column;
    double amount;
    bool update; // written over a stored row, rather than a new one
};

// A debt paid in full with decimal amounts whose sums carry binary noise.
struct SettledCase
{
    QString removed; // debt_pages or debt_books
    QList<double> items;
    QList<double> payments;
};

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

const QString MerchantsPayment = QStringLiteral("save_payment_tx_v2");
// A delegate's payment, through the merchant's session and through the delegate's own.
const QString DelegatesPayment = QStringLiteral("save_payment_delegate");
const QString DelegatesSession = QStringLiteral("save_payment_delegate, the delegate's session");

bool isPayment(const QString& write)
{
    return write == MerchantsPayment || write == DelegatesPayment || write == DelegatesSession;
}

} // namespace

Q_DECLARE_METATYPE(RepeatCase)
Q_DECLARE_METATYPE(AmountCase)
Q_DECLARE_METATYPE(SettledCase)

// A write the device names by its request key: a second request of the same key (a retry after a
// lost reply) gets the first one's answer and writes nothing, a new key writes again, and the key
// is the merchant's own. The debts take amounts above 0 only, and a debt paid in full goes,
// however its decimal amounts add up.
class RequestKeysTest : public QObject
{
    Q_OBJECT

public:
    explicit RequestKeysTest(BackendKind kind) : m_backend(kind) {}

private:
    // A device of `who`'s on which the delegate of its rows signed in, opened once.
    BackendClient& delegateSession(const Shopkeeper& who)
    {
        auto& device = m_delegateDevices[who.uid()];
        if (!device) {
            device = std::make_unique<Device>();
            device->client = m_backend.openClient(device->prefs);
            must(run(device->client->auth().signInWithPassword(who.account.email, who.account.password)),
                 "the merchant's sign-in");
            must(run(device->client->auth().signInDelegate(QStringLiteral("collector"),
                                                           QStringLiteral("delegate-pw"))),
                 "the delegate's sign-in");
        }
        return *device->client;
    }

    // Writes one of `write` for `who` under `key` and answers the written row's id (the payment's
    // for the procedure) with the whole answer; an error fails the test.
    QString writeOnce(Shopkeeper& who, const MerchantRows& rows, const QString& write, const QString& key,
                      double amount, QVariant* answer)
    {
        if (isPayment(write)) {
            QVariantMap params =
                paymentParams(who.uid(), rows.contract, rows.customer, {}, amount, 10000 - amount);
            params.insert(QStringLiteral("p_request_key"), key);
            if (write != MerchantsPayment)
                params.insert(QStringLiteral("p_delegate_id"), rows.delegate);
            BackendClient& client = write == DelegatesSession ? delegateSession(who) : *who.client;
            const QString procedure = write == MerchantsPayment ? MerchantsPayment : DelegatesPayment;
            const QVariant reply = must(run(client.rpc(procedure, params)), "save the payment");
            *answer = reply;
            const QString id = reply.toMap().value(QStringLiteral("payment_id")).toString();
            if (write != MerchantsPayment && !id.isEmpty() &&
                m_backend.valueOf(QStringLiteral("payments"), QStringLiteral("delegate_id"), id) !=
                    rows.delegate)
                QTest::qFail("the payment is not in the delegate's name", __FILE__, __LINE__);
            return id;
        }
        RowMap row{{"user_id", who.uid()}, {"request_key", key}};
        if (write == QLatin1String("debt_payments")) {
            row.insert(QStringLiteral("page_id"), rows.page);
            row.insert(QStringLiteral("client_id"), rows.customer);
            row.insert(QStringLiteral("amount_paid"), amount);
            row.insert(QStringLiteral("payment_date"), QStringLiteral("2025-07-15"));
        } else if (write == QLatin1String("debt_entries")) {
            row.insert(QStringLiteral("page_id"), rows.page);
            row.insert(QStringLiteral("client_id"), rows.customer);
            row.insert(QStringLiteral("item_name"), QStringLiteral("سكر"));
            row.insert(QStringLiteral("amount"), amount);
        } else {
            row.insert(QStringLiteral("customer_id"), rows.customer);
            row.insert(QStringLiteral("item_type"), QStringLiteral("ثلاجة"));
            row.insert(QStringLiteral("total_with_interest"), amount);
            row.insert(QStringLiteral("remaining_amount"), amount);
        }
        const RowMap written = must(
            run(who.from(write).insert(row).select(QStringLiteral("id, user_id")).single()), "write the row");
        *answer = QVariant(written.toVariantMap());
        return written.text(QStringLiteral("id"));
    }
    // What `who` holds of `write`: its rows, or its payments on its contract.
    qint64 stored(const Shopkeeper& who, const MerchantRows& rows, const QString& write)
    {
        if (isPayment(write))
            return m_backend.count(QStringLiteral("payments"), QStringLiteral("installment_id"),
                                   rows.contract);
        const qint64 all = m_backend.count(write, QStringLiteral("user_id"), who.uid());
        // The contract of the merchant's rows is one of its contracts.
        return write == QLatin1String("installments") ? all - 1 : all;
    }

private slots:
    void initTestCase() { VELTO_START_SHARED_BACKEND(m_backend); }

    void repeatedWrite_data()
    {
        QTest::addColumn<RepeatCase>("c");
        const QStringList writes{QStringLiteral("debt_payments"),
                                 QStringLiteral("debt_entries"),
                                 QStringLiteral("installments"),
                                 MerchantsPayment,
                                 DelegatesPayment,
                                 DelegatesSession};
        for (const QString& write : writes)
            for (const char* second : {"same key", "other key", "other merchant"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(write, QLatin1String(second))))
                    << RepeatCase{write, QString::fromLatin1(second)};
    }

    void repeatedWrite()
    {
        QFETCH(RepeatCase, c);
        auto a = m_backend.newMerchant();
        auto b = m_backend.newMerchant();
        const MerchantRows rowsA = addMerchantRows(*a->client, a->uid());
        const MerchantRows rowsB = addMerchantRows(*b->client, b->uid());
        const QString key = newKey();
        QVariant firstAnswer;
        const QString first = writeOnce(*a, rowsA, c.write, key, 1000, &firstAnswer);
        QVERIFY(!first.isEmpty());

        QVariant secondAnswer;
        if (c.second == QLatin1String("same key")) {
            // A retry: the same press sent again.
            const QString again = writeOnce(*a, rowsA, c.write, key, 1000, &secondAnswer);
            QCOMPARE(again, first);
            QCOMPARE(secondAnswer, firstAnswer);
            QCOMPARE(stored(*a, rowsA, c.write), 1);
        } else if (c.second == QLatin1String("other key")) {
            const QString other = writeOnce(*a, rowsA, c.write, newKey(), 2000, &secondAnswer);
            QVERIFY(other != first);
            QCOMPARE(stored(*a, rowsA, c.write), 2);
        } else {
            // Another merchant's key is its own, whatever it is: both are written, each sees its own.
            const QString theirs = writeOnce(*b, rowsB, c.write, key, 1000, &secondAnswer);
            QVERIFY(theirs != first);
            QCOMPARE(stored(*a, rowsA, c.write), 1);
            QCOMPARE(stored(*b, rowsB, c.write), 1);
        }
        if (isPayment(c.write))
            QCOMPARE(m_backend
                         .valueOf(QStringLiteral("installments"), QStringLiteral("remaining_amount"),
                                  rowsA.contract)
                         .toDouble(),
                     c.second == QLatin1String("other key") ? 7000.0 : 9000.0);
    }

    // A key set free or moved would let a retry write again: it is the insert's alone.
    void requestKeyIsWrittenOnce_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("clear");
        for (const char* table : {"debt_payments", "debt_entries", "installments"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, cleared").arg(QLatin1String(table))))
                << QString::fromLatin1(table) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, moved").arg(QLatin1String(table))))
                << QString::fromLatin1(table) << false;
        }
    }

    void requestKeyIsWrittenOnce()
    {
        QFETCH(QString, table);
        QFETCH(bool, clear);
        auto a = m_backend.newMerchant();
        const MerchantRows rows = addMerchantRows(*a->client, a->uid());
        const QString key = newKey();
        QVariant answer;
        const QString id = writeOnce(*a, rows, table, key, 1000, &answer);
        const RowMap change{{"request_key", clear ? QVariant() : QVariant(newKey())}};
        const auto refused = attempt(a->from(table).update(change).eq(QStringLiteral("id"), id));
        QVERIFY(!refused.ok());
        QCOMPARE(refused.error().code, QString(errc::PermissionDenied));
        QCOMPARE(m_backend.valueOf(table, QStringLiteral("request_key"), id), key);
    }

    void debtAmountsAboveZero_data()
    {
        QTest::addColumn<AmountCase>("c");
        for (const auto& [table, column] :
             {std::pair{"debt_entries", "amount"}, std::pair{"debt_payments", "amount_paid"}})
            for (const double amount : {0.0, -5.0})
                for (const bool update : {false, true})
                    QTest::newRow(
                        qPrintable(QStringLiteral("%1 %2 %3")
                                       .arg(QLatin1String(table))
                                       .arg(amount)
                                       .arg(update ? QStringLiteral("update") : QStringLiteral("insert"))))
                        << AmountCase{QString::fromLatin1(table), QString::fromLatin1(column), amount,
                                      update};
    }

    void debtAmountsAboveZero()
    {
        QFETCH(AmountCase, c);
        auto a = m_backend.newMerchant();
        const MerchantRows rows = addMerchantRows(*a->client, a->uid());
        QVariant answer;
        const QString kept = writeOnce(*a, rows, c.table, newKey(), 250, &answer);
        Result<RowList> refused = RowList();
        if (c.update) {
            const RowMap change{{c.column, c.amount}};
            refused = attempt(a->from(c.table).update(change).eq(QStringLiteral("id"), kept));
        } else {
            RowMap row{{"user_id", a->uid()}, {"page_id", rows.page}, {c.column, c.amount}};
            refused = attempt(a->from(c.table).insert(row));
        }
        QVERIFY(!refused.ok());
        QCOMPARE(refused.error().code, QString(errc::CheckViolation));
        QCOMPARE(m_backend.count(c.table, QStringLiteral("user_id"), a->uid()), 1);
        QCOMPARE(m_backend.valueOf(c.table, c.column, kept).toDouble(), 250.0);
    }

    void paidInFullGoes_data()
    {
        QTest::addColumn<SettledCase>("c");
        QTest::newRow("page: 0.3 paid by 0.1 and 0.2") << SettledCase{"debt_pages", {0.3}, {0.1, 0.2}};
        QTest::newRow("page: 0.1 and 0.2 paid by 0.3") << SettledCase{"debt_pages", {0.1, 0.2}, {0.3}};
        QTest::newRow("book: 0.3 paid by 0.1 and 0.2") << SettledCase{"debt_books", {0.3}, {0.1, 0.2}};
        QTest::newRow("book: 0.1, 0.2 and 0.4 paid by 0.7")
            << SettledCase{"debt_books", {0.1, 0.2, 0.4}, {0.7}};
    }

    void paidInFullGoes()
    {
        QFETCH(SettledCase, c);
        auto a = m_backend.newMerchant();
        const MerchantRows rows = addMerchantRows(*a->client, a->uid());
        for (const double amount : c.items)
            a->seed(QStringLiteral("debt_entries"), {{"page_id", rows.page}, {"amount", amount}});
        for (const double amount : c.payments)
            a->seed(QStringLiteral("debt_payments"), {{"page_id", rows.page}, {"amount_paid", amount}});
        const QString id = c.removed == QLatin1String("debt_pages") ? rows.page : rows.book;
        const auto removed = attempt(a->from(c.removed).remove().eq(QStringLiteral("id"), id));
        QVERIFY2(removed.ok(), removed.ok() ? "" : qPrintable(removed.error().toString()));
        QCOMPARE(m_backend.count(c.removed, QStringLiteral("id"), id), 0);
    }

    // What a page owes by more than the tolerance still keeps it.
    void owingKeepsThePage()
    {
        auto a = m_backend.newMerchant();
        const MerchantRows rows = addMerchantRows(*a->client, a->uid());
        a->seed(QStringLiteral("debt_entries"), {{"page_id", rows.page}, {"amount", 0.31}});
        a->seed(QStringLiteral("debt_payments"), {{"page_id", rows.page}, {"amount_paid", 0.3}});
        const auto refused =
            attempt(a->from(QStringLiteral("debt_pages")).remove().eq(QStringLiteral("id"), rows.page));
        QVERIFY(!refused.ok());
        QCOMPARE(refused.error().code, QString(errc::CheckViolation));
    }

private:
    struct Device
    {
        FakePreferenceStore prefs;
        std::unique_ptr<BackendClient> client;
    };
    SharedBackend m_backend;
    std::map<QString, std::unique_ptr<Device>> m_delegateDevices; // by merchant
};

VELTO_SHARED_BACKEND_MAIN(RequestKeysTest)
#include "RequestKeysTest.moc"
