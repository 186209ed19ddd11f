/*
 * Checks typed key and value stores: a value comes back with the type it was written with, and
 * FilePreferenceStore also keeps it in a JSON file. The persistence tests write through one store
 * object and read through another on the same path, so what they compare came from the disk and
 * not from memory. The typing test runs the same steps on the file store and on the fake, which
 * keeps the two alike. Each test has a folder or store of its own, so their order does not matter.
 */
#include "platform/PreferenceStore.h"

#include "support/FakePlatform.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using namespace velto;

namespace {

// The same typing rules hold for the desktop store and for the fake the other tests use.
enum class StoreKind
{
    File,
    Fake
};

struct StoreUnderTest
{
    // Declared before the store and so destroyed after it: the folder is deleted once the store is
    // gone. The fake makes no use of it.
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
};

std::unique_ptr<StoreUnderTest> makeStore(StoreKind kind)
{
    auto s = std::make_unique<StoreUnderTest>();
    if (kind == StoreKind::File)
        s->store = std::make_unique<FilePreferenceStore>(s->dir.filePath("prefs.json"));
    else
        s->store = std::make_unique<test::FakePreferenceStore>();
    return s;
}

// A failing QVERIFY returns from this helper alone, and the calling test goes on. The file is
// closed when f goes out of scope, so the bytes are written before the caller opens a store on the
// path.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// QTest keeps the values of a data column by their metatype, so addColumn and QFETCH need
// StoreKind declared as one.
Q_DECLARE_METATYPE(StoreKind)

class PreferenceStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void valuesSurviveAReopen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("nested/prefs.json"); // the folder is made on first write
        {
            FilePreferenceStore store(path);
            QVERIFY(store.setText("UserID", "5b1f-مستخدم").ok());
            QVERIFY(store.setBool("isLoggedIn", true).ok());
            QVERIFY(store.setBool("useAppFontSize", false).ok());
            QVERIFY(store.setInt("profile_cache_updated_at_u1", 1752573600123).ok());
            QVERIFY(store.setInt("negative", -7).ok());
            // A double is exact for whole numbers up to 2^53 and cannot hold 2^63 - 1, so a store
            // that passed its numbers through doubles would fail here.
            QVERIFY(store.setInt("largest", std::numeric_limits<qint64>::max()).ok());
            QVERIFY(store.setText("empty", "").ok());
        }
        FilePreferenceStore reopened(path);
        QCOMPARE(reopened.getText("UserID")->value(), QStringLiteral("5b1f-مستخدم"));
        QCOMPARE(reopened.getBool("isLoggedIn")->value(), true);
        QCOMPARE(reopened.getBool("useAppFontSize")->value(), false);
        // Milliseconds since the epoch need more than 32 bits and must stay exact.
        QCOMPARE(reopened.getInt("profile_cache_updated_at_u1")->value(), qint64(1752573600123));
        QCOMPARE(reopened.getInt("negative")->value(), qint64(-7));
        QCOMPARE(reopened.getInt("largest")->value(), std::numeric_limits<qint64>::max());
        // Empty text is a stored value, not a missing one: the type stays Text, and the key counts
        // among the 7 below.
        QCOMPARE(reopened.typeOf("empty"), PreferenceStore::Type::Text);
        QCOMPARE(reopened.getText("empty")->value(), QString());
        QCOMPARE(reopened.keys().size(), 7);
    }

    void removeAndClearPersist()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("prefs.json");
        {
            FilePreferenceStore store(path);
            QVERIFY(store.setText("a", "1").ok());
            QVERIFY(store.setText("b", "2").ok());
            QVERIFY(store.remove("a").ok());
            // Removing an unknown key succeeds, so callers need not ask contains() first.
            QVERIFY(store.remove("never-there").ok());
        }
        {
            FilePreferenceStore store(path);
            QVERIFY(!store.contains("a"));
            QCOMPARE(store.text("b"), QStringLiteral("2"));
            QVERIFY(store.clear().ok());
        }
        FilePreferenceStore store(path);
        QVERIFY(store.keys().isEmpty());
    }

    // Two copies of the program on one account's file: each sees what the other wrote (a renewed
    // session), and a change by one never writes its older view back over the other's newer keys.
    void twoCopiesShareOneFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("prefs.json");
        FilePreferenceStore first(path);
        FilePreferenceStore second(path);
        QVERIFY(first.setText("session", "old").ok());
        // This store was created while no file existed, so it finds the value just by looking at
        // the file again when read.
        QCOMPARE(second.text("session"), QStringLiteral("old"));
        // The file's time may not move within the same moment: the size tells the change too.
        QVERIFY(first.setText("session", "renewed").ok());
        // From "old" to "renewed" the file grows by four bytes, enough to tell the change when the
        // time stamps are equal.
        QCOMPARE(second.text("session"), QStringLiteral("renewed"));
        QVERIFY(second.setBool("locked", true).ok());
        QCOMPARE(first.text("session"), QStringLiteral("renewed"));
        QVERIFY(first.flag("locked"));
        QVERIFY(first.remove("locked").ok());
        QVERIFY(!second.contains("locked"));
        // A fresh store has no earlier view to fall back on, so this shows that the file itself
        // kept the session through the other copy's setBool() and the later remove().
        QCOMPARE(FilePreferenceStore(path).text("session"), QStringLiteral("renewed"));
        QVERIFY(!QFile::exists(path + ".lock"));
    }

    void typesAreKept_data()
    {
        QTest::addColumn<StoreKind>("kind");
        QTest::newRow("file") << StoreKind::File;
        QTest::newRow("fake") << StoreKind::Fake;
    }
    void typesAreKept()
    {
        QFETCH(StoreKind, kind);
        auto s = makeStore(kind);
        PreferenceStore& store = *s->store;
        QVERIFY(store.setBool("isLoggedIn", true).ok());
        QVERIFY(store.setText("UserID", "1").ok());
        QVERIFY(store.setInt("count", 3).ok());

        // A stored "true" is no text and "1" no number: a wrong read is an error, not a conversion.
        const auto asText = store.getText("isLoggedIn");
        QVERIFY(!asText.ok());
        QCOMPARE(asText.error().code, QStringLiteral("type_mismatch"));
        QVERIFY(!store.getInt("UserID").ok());
        QVERIFY(!store.getBool("count").ok());
        QVERIFY(!store.getText("count").ok());
        // The conveniences fall back instead.
        QCOMPARE(store.text("isLoggedIn", "fallback"), QStringLiteral("fallback"));
        QCOMPARE(store.integer("UserID", -1), qint64(-1));
        QCOMPARE(store.flag("count", false), false);

        // Absent is no error.
        const auto missing = store.getBool("missing");
        // A read has three outcomes: an error for a value of another type, success without a value
        // for an absent key, and success with a value.
        QVERIFY(missing.ok());
        QVERIFY(!missing->has_value());
        QCOMPARE(store.typeOf("missing"), PreferenceStore::Type::Absent);

        // Writing another type replaces the value and its type.
        QVERIFY(store.setText("isLoggedIn", "yes").ok());
        QCOMPARE(store.typeOf("isLoggedIn"), PreferenceStore::Type::Text);
        QVERIFY(!store.getBool("isLoggedIn").ok());

        QVERIFY(store.remove("UserID").ok());
        QVERIFY(!store.contains("UserID"));
        QVERIFY(store.clear().ok());
        QVERIFY(store.keys().isEmpty());
    }

    void typesSurviveAReopen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("prefs.json");
        {
            FilePreferenceStore store(path);
            QVERIFY(store.setBool("flag", true).ok());
            // The same digits as text and as a number: after the reopen, only the type recorded in
            // the file tells them apart.
            QVERIFY(store.setText("digits", "42").ok());
            QVERIFY(store.setInt("number", 42).ok());
        }
        FilePreferenceStore store(path);
        QCOMPARE(store.typeOf("flag"), PreferenceStore::Type::Bool);
        QCOMPARE(store.typeOf("digits"), PreferenceStore::Type::Text);
        QCOMPARE(store.typeOf("number"), PreferenceStore::Type::Int);
        QVERIFY(!store.getInt("digits").ok());
        QVERIFY(!store.getText("number").ok());
    }

    void damagedFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut short") << QByteArray("{\"UserID\":\"u1\",\"isLog");
        // The length is given because the content starts with a zero byte; as a C string it would
        // be empty.
        QTest::newRow("not json") << QByteArray("\x00\xff garbage", 10);
        // Valid JSON, but a list at the top level has no keys to read, so it counts as damaged
        // too.
        QTest::newRow("array") << QByteArray("[\"UserID\"]");
    }
    void damagedFileIsSetAside()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("prefs.json");
        writeFile(path, content);

        FilePreferenceStore store(path);
        QVERIFY(store.keys().isEmpty());
        // The damaged bytes are kept for inspection, not overwritten.
        QFile aside(path + ".damaged");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content);
        // The store works on from empty.
        QVERIFY(store.setText("UserID", "u2").ok());
        QCOMPARE(FilePreferenceStore(path).text("UserID"), QStringLiteral("u2"));
    }

    void unknownValueKindsAreSkipped()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("prefs.json");
        // An entry of a kind the store does not hold costs just that entry: "ok" and "n" are still
        // read. A damaged file, in contrast, yields no keys at all.
        writeFile(path, "{\"ok\":\"yes\",\"list\":[1,2],\"map\":{\"a\":1},\"nothing\":null,\"n\":5}");
        FilePreferenceStore store(path);
        QCOMPARE(store.text("ok"), QStringLiteral("yes"));
        QCOMPARE(store.integer("n"), qint64(5));
        QVERIFY(!store.contains("list"));
        QVERIFY(!store.contains("map"));
        QVERIFY(!store.contains("nothing"));
    }

    void unwritableFileReportsTheFailure()
    {
        QTemporaryDir dir;
        // A folder where the file should be: the atomic write cannot replace it.
        const QString path = dir.filePath("prefs.json");
        QVERIFY(QDir().mkpath(path));
        FilePreferenceStore store(path);
        // The constructor returns no status, so the write is where the caller learns that the path
        // cannot be used.
        const Status status = store.setText("UserID", "u1");
        QVERIFY(!status.ok());
        QCOMPARE(status.error().code, QStringLiteral("io"));
    }
};

QTEST_GUILESS_MAIN(PreferenceStoreTest)
#include "PreferenceStoreTest.moc"
