#include "core/RowMap.h"

#include <QTest>

using namespace velto;

class RowMapTest : public QObject
{
    Q_OBJECT
private slots:
    void keepsInsertionOrder()
    {
        RowMap row{{"z", 1}, {"a", 2}, {"m", 3}};
        QCOMPARE(row.keys(), (QStringList{"z", "a", "m"}));
        row.insert("a", 5);
        QCOMPARE(row.keys(), (QStringList{"z", "a", "m"}));
        QCOMPARE(row.value("a").toInt(), 5);
        row.insert("b", 6);
        QCOMPARE(row.keys().last(), QStringLiteral("b"));
        QVERIFY(row.remove("z"));
        QCOMPARE(row.keys(), (QStringList{"a", "m", "b"}));
    }

    void rowsShareOneColumnList()
    {
        auto columns = std::make_shared<const RowColumns>(QStringList{"id", "name"});
        RowMap a(columns, {1, "x"});
        RowMap b(columns, {2, "y"});
        QCOMPARE(a.columns().get(), b.columns().get());
        // Changing a value keeps the shared keys; adding a key detaches only that row.
        a.insert("name", "z");
        QCOMPARE(a.columns().get(), columns.get());
        b.insert("extra", true);
        QVERIFY(b.columns().get() != columns.get());
        QCOMPARE(a.keys(), (QStringList{"id", "name"}));
        QCOMPARE(b.keys(), (QStringList{"id", "name", "extra"}));
    }

    void embedsAndJson()
    {
        RowMap customer{{"cust_name", "سارة"}};
        RowMap row{{"id", 7},
                   {"amount", 2.5},
                   {"customers", QVariant::fromValue(customer)},
                   {"groups", QVariant()},
                   {"payments", QVariant::fromValue(RowList{customer, customer})}};
        QCOMPARE(row.embedded("customers").text("cust_name"), QStringLiteral("سارة"));
        QVERIFY(row.embedded("groups").isEmpty());
        QCOMPARE(row.embeddedList("payments").size(), 2);
        const QJsonObject json = row.toJson();
        QCOMPARE(json.value("customers").toObject().value("cust_name").toString(), QStringLiteral("سارة"));
        QVERIFY(json.value("groups").isNull());
        const RowMap back = RowMap::fromJson(json);
        QCOMPARE(back.value("id").metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(back.value("amount").toDouble(), 2.5);
    }
};

QTEST_GUILESS_MAIN(RowMapTest)
#include "RowMapTest.moc"
