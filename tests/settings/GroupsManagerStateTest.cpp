// The groups manager over the embedded store: groups added (names need not be unique), renamed
// and deleted; a group a contract is filed under stays, both as this screen's message and as the
// store's own rule, while payments that carry its id do not keep it.
#include "settings/GroupsManagerState.h"

#include "backend/BackendClient.h"
#include "support/MerchantStore.h"

#include <QTest>

using namespace velto;
using namespace velto::settings;

namespace {

// Keeps the order of the rows, so comparing the result checks the position of a group as well as
// its name.
QStringList names(const RowList& rows)
{
    return test::StoreFixture::texts(rows, QStringLiteral("group_name"));
}

} // namespace

// Tests about the store's own rules run on MerchantStore, whose database enforces foreign keys.
// Tests that need a write to fail on demand run on FakeContext, where `failNext` holds the error
// under a "table:operation" key.
class GroupsManagerStateTest : public QObject
{
    Q_OBJECT
private slots:
    void addAndRename()
    {
        test::MerchantStore s;
        GroupsManagerState state(s.fx.context);
        test::run(state.loadManagedGroups());
        QVERIFY(state.hasLoaded());
        QVERIFY(state.groups().isEmpty());

        // A name of spaces alone is refused. The next call keeps the name but drops the spaces
        // around it.
        QVERIFY(!test::run(state.addGroup(QStringLiteral("   "))));
        QVERIFY(test::run(state.addGroup(QStringLiteral(" السوق "))));
        // Both groups end up with the same name, so the clock moves on a second to give the two
        // additions different times.
        s.store.clock.advanceMs(1000);
        QVERIFY(test::run(state.addGroup(QStringLiteral("السوق"))));
        // QTRY_COMPARE keeps the event loop running until the value matches or time runs out, so
        // the list may catch up after the call has finished.
        QTRY_COMPARE(state.groups().size(), 2);
        QCOMPARE(names(state.groups()), (QStringList{QStringLiteral("السوق"), QStringLiteral("السوق")}));

        // A copy, not a reference: the list changes with the rename, and this row is still needed
        // for both calls.
        const RowMap newest = state.groups().first();
        QVERIFY(!test::run(state.renameGroup(newest, QStringLiteral("  "))));
        QVERIFY(test::run(state.renameGroup(newest, QStringLiteral(" الجملة "))));
        QTRY_COMPARE(names(state.groups()).first(), QStringLiteral("الجملة"));
        // The namesake keeps its old name, which shows that the rename picks its row by something
        // other than the name.
        QCOMPARE(names(state.groups()).last(), QStringLiteral("السوق"));
    }

    // The contract's group stays, with the manager's message; a group only payments name goes.
    void deletionRefusedOnlyForContracts()
    {
        test::MerchantStore s;
        BackendClient& client = s.store.client();
        const QString uid = s.merchant.id;
        const QString used = test::addGroup(client, uid, QStringLiteral("بأقساط"));
        const QString paidOnly = test::addGroup(client, uid, QStringLiteral("بتسديدات فقط"));
        const QString customer = test::addCustomer(client, uid);
        const QString contract = test::addContract(client, uid, customer, 1000, used);
        // Filed under no group, so the payment below can name `paidOnly` without any contract
        // naming it too.
        const QString ungrouped = test::addContract(client, uid, customer, 500, QVariant());
        s.store.seed(QStringLiteral("payments"), RowMap{{"installment_id", ungrouped},
                                                        {"customer_id", customer},
                                                        {"group_id", paidOnly},
                                                        {"amount_paid", 100},
                                                        {"payment_date", QStringLiteral("2025-07-15")},
                                                        {"user_id", uid}});
        // Only the row matters: its presence is what holds `used` in place.
        Q_UNUSED(contract);

        GroupsManagerState state(s.fx.context);
        test::run(state.loadManagedGroups());
        QCOMPARE(state.groups().size(), 2);
        // Searches the current list on each call, and gives an empty row when the id is not there.
        auto groupRow = [&](const QString& id) {
            for (const RowMap& g : state.groups())
                if (g.text(QStringLiteral("id")) == id)
                    return g;
            return RowMap();
        };
        const auto notices = test::noticesOf(&state);
        QVERIFY(!test::run(state.deleteGroup(groupRow(used))));
        // Compared before the second deletion, so whatever that one announces does not count here.
        QCOMPARE(*notices, QStringList{GroupsManagerState::inUseText()});
        QVERIFY(test::run(state.deleteGroup(groupRow(paidOnly))));
        QTRY_COMPARE(names(state.groups()), QStringList{QStringLiteral("بأقساط")});

        // The store holds the rule whoever asks: a plain delete of the contract's group fails.
        const Result<RowList> direct = test::run(
            client.from(QStringLiteral("groups")).remove().eq(QStringLiteral("id"), used).execute());
        QVERIFY(!direct.ok());
        // The exact code matters: it is the one the manager has to recognise to show its in-use
        // message, as the next test checks.
        QCOMPARE(direct.error().code, QString(errc::ForeignKeyViolation));
    }

    // A contract filed under the group after the check: the store refuses, the manager says why.
    void storeRefusalReadsAsInUse()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        fx.backend.tables[QStringLiteral("groups")].append(
            RowMap{{"id", QStringLiteral("g1")}, {"group_name", QStringLiteral("أ")}});
        // No contract is stored here, so a check made beforehand finds nothing and the refusal can
        // come only from the delete itself.
        fx.backend.failNext.insert(
            QStringLiteral("groups:delete"),
            Error::of(errc::ForeignKeyViolation, QStringLiteral("violates foreign key")));
        GroupsManagerState state(fx.context);
        const auto notices = test::noticesOf(&state);
        QVERIFY(!test::run(state.deleteGroup(fx.backend.tables[QStringLiteral("groups")].first())));
        QCOMPARE(*notices, QStringList{GroupsManagerState::inUseText()});
    }

    // Every failed write says so; the name stays for another try.
    void failedWritesSaySo_data()
    {
        // `failing` is the key for `failNext` and also decides which method the test calls.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("message");
        QTest::newRow("add") << QStringLiteral("groups:insert")
                             << QStringLiteral("❌ فشل حفظ المجموعة: لا يوجد اتصال بالإنترنت");
        QTest::newRow("rename") << QStringLiteral("groups:update")
                                << QStringLiteral("❌ فشل تعديل المجموعة: لا يوجد اتصال بالإنترنت");
        QTest::newRow("delete") << QStringLiteral("groups:delete")
                                << QStringLiteral("❌ فشل حذف المجموعة: لا يوجد اتصال بالإنترنت");
    }
    void failedWritesSaySo()
    {
        QFETCH(QString, failing);
        QFETCH(QString, message);
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        const RowMap group{{"id", QStringLiteral("g1")}, {"group_name", QStringLiteral("أ")}};
        fx.backend.tables[QStringLiteral("groups")].append(group);
        fx.backend.failNext.insert(failing, Error::of(errc::Network, QStringLiteral("offline")));
        GroupsManagerState state(fx.context);
        const auto notices = test::noticesOf(&state);
        // Starts as true, so the check below passes only if the chosen call reports failure.
        bool done = true;
        // The end of the key picks the call: "groups:insert" leads to addGroup, "groups:update" to
        // renameGroup, and what remains to deleteGroup.
        if (failing.endsWith(QLatin1String("insert")))
            done = test::run(state.addGroup(QStringLiteral("ب")));
        else if (failing.endsWith(QLatin1String("update")))
            done = test::run(state.renameGroup(group, QStringLiteral("ب")));
        else
            done = test::run(state.deleteGroup(group));
        QVERIFY(!done);
        // Exactly one notice is expected. A network error on delete gets the general failure text,
        // not the in-use one.
        QCOMPARE(*notices, QStringList{message});
    }
};

QTEST_GUILESS_MAIN(GroupsManagerStateTest)
#include "GroupsManagerStateTest.moc"
