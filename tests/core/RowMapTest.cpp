/*
 * Checks a row type that maps column names to values, keeps its columns in insertion order and can
 * share one column list between rows. The tests cover what sharing must not leak: a change to one
 * row may not show in its copies, in a copy held by a QVariant, or in another row built on the
 * same columns. The rest follows rows nested inside rows, and the trip to JSON and back, where
 * number types are the delicate part.
 */
#include "core/RowMap.h"

#include <QJsonDocument>
#include <QTest>

using namespace velto;

namespace {

// The changes that copiesChangeAlone applies. Each one reaches the row through apply, so a shared
// and an unshared row go through identical steps.
enum class Change
{
    SetValue,
    AddKey,
    AddOwnValue,
    RemoveKey,
    RemoveAll
};

// Expects a row with id at index 0 and name at index 1, as copiesChangeAlone builds it;
// AddOwnValue depends on that order.
void apply(Change change, RowMap& row)
{
    switch (change) {
    case Change::SetValue:
        row.insert("name", "z");
        break;
    case Change::AddKey:
        row.insert("extra", true);
        break;
    // The inserted value comes out of the row that is being changed. The insert must not lose it
    // while the row detaches from its copies or grows; index 1 holds "x", so copy must be "x" too.
    case Change::AddOwnValue:
        row.insert("copy", row.valueAt(1));
        break;
    case Change::RemoveKey:
        row.remove("id");
        break;
    case Change::RemoveAll:
        row.remove("id");
        row.remove("name");
        break;
    }
}

} // namespace

class RowMapTest : public QObject
{
    Q_OBJECT
private slots:
    void keepsInsertionOrder()
    {
        RowMap row{{"z", 1}, {"a", 2}, {"m", 3}};
        QCOMPARE(row.keys(), (QStringList{"z", "a", "m"}));
        // Setting an existing key replaces the value in place: a stays second and does not move to
        // the end.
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
        // Compares addresses, not contents, because the point is that both rows hold the very same
        // list object.
        QCOMPARE(a.columns().get(), b.columns().get());
        // Changing a value keeps the shared keys; adding a key detaches only that row.
        a.insert("name", "z");
        QCOMPARE(a.columns().get(), columns.get());
        b.insert("extra", true);
        QVERIFY(b.columns().get() != columns.get());
        QCOMPARE(a.keys(), (QStringList{"id", "name"}));
        QCOMPARE(b.keys(), (QStringList{"id", "name", "extra"}));
    }

    // A copy shares its row until one of them changes; the change is the changed row's alone, also
    // beside a copy kept in a QVariant. A row no one shares changes the same way.
    void copiesChangeAlone_data()
    {
        // The enum travels through the table as an int and is cast back just before apply.
        QTest::addColumn<int>("change");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QVariantList>("values");
        struct Case
        {
            const char* name;
            Change change;
            QStringList keys;
            QVariantList values;
        };
        const Case cases[] = {
            {"a value set", Change::SetValue, {"id", "name"}, {1, "z"}},
            {"a key added", Change::AddKey, {"id", "name", "extra"}, {1, "x", true}},
            {"a key added with the row's own value",
             Change::AddOwnValue,
             {"id", "name", "copy"},
             {1, "x", "x"}},
            {"a key removed", Change::RemoveKey, {"name"}, {"x"}},
            {"every key removed", Change::RemoveAll, {}, {}},
        };
        for (const Case& c : cases)
            QTest::newRow(c.name) << int(c.change) << c.keys << c.values;
    }

    void copiesChangeAlone()
    {
        QFETCH(int, change);
        QFETCH(QStringList, keys);
        QFETCH(QVariantList, values);
        const RowMap original{{"id", 1}, {"name", "x"}};
        const QVariant held = QVariant::fromValue(original);
        RowMap copy = original;
        RowMap alone{{"id", 1}, {"name", "x"}};
        // copy still shares its data with original and held, while alone shares with no one. Both
        // must end up the same, whether or not the change had to detach first.
        for (RowMap* row : {&copy, &alone}) {
            apply(Change(change), *row);
            QCOMPARE(row->keys(), keys);
            // Reading by index checks that the values still line up with their keys after an
            // insert or a removal.
            QVariantList got;
            for (int i = 0; i < row->size(); ++i)
                got.append(row->valueAt(i));
            QCOMPARE(got, values);
        }
        QCOMPARE(original.keys(), (QStringList{"id", "name"}));
        QCOMPARE(original.value("name"), QVariant("x"));
        // original was just found unchanged, so equality with it shows that the copy inside the
        // QVariant is unchanged as well.
        QCOMPARE(held.value<RowMap>(), original);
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
        // A null value under an existing key reads as an empty embedded row, while toJson still
        // writes the key, as JSON null.
        QVERIFY(row.embedded("groups").isEmpty());
        QCOMPARE(row.embeddedList("payments").size(), 2);
        const QJsonObject json = row.toJson();
        QCOMPARE(json.value("customers").toObject().value("cust_name").toString(), QStringLiteral("سارة"));
        QVERIFY(json.value("groups").isNull());
        const RowMap back = RowMap::fromJson(json);
        // The id went in as an int and comes back as a 64-bit integer, so code that checks the
        // exact type must not expect int after a JSON trip.
        QCOMPARE(back.value("id").metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(back.value("amount").toDouble(), 2.5);
    }

    // JSON has one number type: a whole one comes back as an integer (exactly, when it was
    // written as one), any other (a fraction, or a size no integer holds) as the double it is.
    void jsonNumbers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("whole") << QByteArray("1500000") << QVariant(qint64(1500000));
        QTest::newRow("negative whole") << QByteArray("-7") << QVariant(qint64(-7));
        QTest::newRow("whole, written with a point") << QByteArray("25.0") << QVariant(qint64(25));
        QTest::newRow("fraction") << QByteArray("2.5") << QVariant(2.5);
        // Doubles are exact for whole numbers only up to 2^53, about 9.007e15. At this size
        // neighbouring doubles lie 128 apart, so a detour through double would change this odd
        // number.
        QTest::newRow("integer beyond 53 bits")
            << QByteArray("900719925471719925") << QVariant(qint64(900719925471719925));
        // The largest qint64 is about 9.22e18, so 2e20 has to stay a double; converting it to an
        // integer would overflow.
        QTest::newRow("beyond any integer") << QByteArray("2e20") << QVariant(2e20);
        QTest::newRow("far below any integer") << QByteArray("-1e300") << QVariant(-1e300);
    }

    void jsonNumbers()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, expected);
        const QJsonObject object = QJsonDocument::fromJson("{\"n\": " + json + "}").object();
        const QVariant back = RowMap::fromJson(object).value("n");
        // QVariant treats numbers of different types as equal if their values match, so without
        // this check a double 25.0 would pass for the integer 25.
        QCOMPARE(back.metaType(), expected.metaType());
        QCOMPARE(back, expected);
    }
};

// No window system is needed here. The moc include below must stay, since the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(RowMapTest)
#include "RowMapTest.moc"
