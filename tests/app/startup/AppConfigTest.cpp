/*
 * Checks how start-up finds its data: a first client reads one configuration row, the row is
 * parsed into an AppConfig, and the factory then makes the data client from it. Parsing and the
 * query are tested by themselves; connectDataBackend runs the whole chain, either with a scripted
 * factory that records what it was asked for or with the real LocalBackendFactory and a settings
 * file in a temporary directory. Failures must stop the chain before the data client, and the log
 * capture shows which lines were written.
 */
#include "app/startup/AppConfig.h"

#include "app/startup/BackendConnection.h"
#include "app/startup/LocalBackendFactory.h"
#include "backend/remote/RemoteBackendClient.h"
#include "core/Diagnostics.h"
#include "support/FakeContext.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velto;
using namespace velto::app;

namespace {

// A row that passes the parser and matches the load's filters on app_name and env. Each call
// returns a fresh one, so a test can change a single column and know that this column decides the
// result.
RowMap configRow()
{
    return RowMap{{"id", qint64(1)},
                  {"app_name", "velto"},
                  {"env", "production"},
                  {"supabase_url", "local:default"},
                  {"supabase_anon_key", "anon-key"},
                  {"min_app_version", "1.0.0"},
                  {"force_update", false}};
}

// Hands out fake clients and remembers whether the data client was asked for.
class ScriptedFactory : public BackendFactory
{
public:
    // Copied into the configuration client when it is made, so the rows must be set before
    // connecting.
    RowList configRows;
    // Does not own the client. It is null before a client is made and again once that client is
    // destroyed.
    test::FakeBackend* lastConfig = nullptr;
    // Keeps its false when no data client is requested, so a true value also proves that the
    // request came.
    bool configDestroyedBeforeData = false;
    int dataRequests = 0;
    AppConfig dataConfig;

    Result<std::unique_ptr<BackendClient>> configBackend(const BuildSettings&) override
    {
        auto client = std::make_unique<test::FakeBackend>();
        client->tables.insert("app_config", configRows);
        // The raw pointer is taken while the unique_ptr still holds the client; the return below
        // moves the ownership away.
        lastConfig = client.get();
        // The connection has no receiver object and captures the factory, so the factory must
        // outlive the client. The tests keep it as a local for the whole connection.
        QObject::connect(client.get(), &QObject::destroyed, [this] { lastConfig = nullptr; });
        // C++ applies at most one user-defined conversion implicitly, so the pointer is turned
        // into one to the base class first, and Result then takes that.
        return std::unique_ptr<BackendClient>(std::move(client));
    }
    Result<std::unique_ptr<BackendClient>> dataBackend(const AppConfig& config, const BuildSettings&) override
    {
        ++dataRequests;
        dataConfig = config;
        // Read at the moment of the request: null means that the configuration client is already
        // gone.
        configDestroyedBeforeData = lastConfig == nullptr;
        return std::unique_ptr<BackendClient>(std::make_unique<test::FakeBackend>());
    }
};

// A settings file with `ini` in `dir`; empty when it could not be written.
QString writeSettings(const QTemporaryDir& dir, const QString& ini)
{
    // The directory deletes its contents when it is destroyed, so the caller must keep it alive
    // while the path is in use.
    const QString path = dir.filePath(QStringLiteral("velto.ini"));
    QFile file(path);
    // An empty text writes 0 bytes and still succeeds; only a negative count is an error. The row
    // without file keys relies on this.
    if (!file.open(QIODevice::WriteOnly) || file.write(ini.toUtf8()) < 0)
        return {};
    return path;
}

} // namespace

class AppConfigTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_diag.emplace(); }
    void cleanup() { m_diag.reset(); }

    void checksTheRowsTypes_data()
    {
        // Says how the row is changed: an empty name leaves it alone, a leading '-' removes the
        // column, and any other name stores the value, where an invalid QVariant stands for an
        // empty column.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value"); // invalid: the column is left out
        QTest::addColumn<bool>("accepted");

        QTest::newRow("as stored") << QString() << QVariant() << true;
        QTest::newRow("extra column") << "notes" << QVariant("anything") << true;
        // Empty and absent are treated alike: both are accepted for this column, while both are
        // refused for supabase_url below.
        QTest::newRow("force_update empty") << "force_update" << QVariant() << true;
        QTest::newRow("force_update absent") << "-force_update" << QVariant() << true;
        QTest::newRow("min_app_version empty") << "min_app_version" << QVariant() << true;
        // A value of another type is refused and not converted, so the number 2 is no version text
        // and the text "true" is no flag.
        QTest::newRow("min_app_version a number") << "min_app_version" << QVariant(qint64(2)) << false;
        QTest::newRow("force_update a text") << "force_update" << QVariant("true") << false;
        QTest::newRow("url missing") << "-supabase_url" << QVariant() << false;
        QTest::newRow("url null") << "supabase_url" << QVariant() << false;
        QTest::newRow("key a number") << "supabase_anon_key" << QVariant(qint64(5)) << false;
    }

    void checksTheRowsTypes()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        RowMap row = configRow();
        // For "-force_update", mid(1) drops the sign and removes force_update.
        if (column.startsWith('-'))
            row.remove(column.mid(1));
        else if (!column.isEmpty())
            row.insert(column, value);

        const auto config = parseAppConfigRow(row);
        QCOMPARE(config.ok(), accepted);
        // The parsed fields exist only in a successful result, so refused rows end with the check
        // above.
        if (accepted) {
            QCOMPARE(config->url, QStringLiteral("local:default"));
            QCOMPARE(config->anonKey, QStringLiteral("anon-key"));
        }
    }

    void readsOneRowWithTheAppKey()
    {
        test::FakeBackend config;
        config.tables.insert("app_config", {configRow()});
        const auto loaded = test::run(loadAppConfig(config, QStringLiteral("the-app-key")));
        QVERIFY(loaded.ok());
        // value(0) gives a default query when none was recorded, so a missing query fails the
        // comparison below and does not index an empty list.
        const Query q = config.queries.value(0);
        QCOMPARE(q.table, QStringLiteral("app_config"));
        // The app key travels as a request header and is not among the filters.
        QCOMPARE(q.headers.value("x-app-key"), QStringLiteral("the-app-key"));
        // The size is checked before the filters are read by index, as a failed QCOMPARE leaves
        // the function. Their order counts too: app_name first, then env.
        QCOMPARE(q.filters.size(), 2);
        QCOMPARE(q.filters[0].column, QStringLiteral("app_name"));
        QCOMPARE(q.filters[0].value.toString(), QStringLiteral("velto"));
        QCOMPARE(q.filters[1].column, QStringLiteral("env"));
        QCOMPARE(q.filters[1].value.toString(), QStringLiteral("production"));
    }

    // Every way the configuration load can stop start-up: the two diagnostic lines are written and
    // no data client is made.
    void aFailedLoadStopsStartUp_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QString>("message");
        RowList other{configRow()};
        // The table is not empty here, but the filter on env passes over this row, so the result
        // is the same as with no row.
        other[0].insert("env", "staging");
        RowList numberVersion{configRow()};
        // The fault is in the row's content, so this case gets through the query and is stopped by
        // the parser.
        numberVersion[0].insert("min_app_version", 3.5);

        QTest::newRow("no row") << RowList{}
                                << QStringLiteral("لم يتم العثور على إعدادات التطبيق من جدول app_config");
        QTest::newRow("only another environment")
            << other << QStringLiteral("لم يتم العثور على إعدادات التطبيق من جدول app_config");
        // An empty message column means that the error's wording is not compared; the other checks
        // still apply.
        QTest::newRow("two rows") << RowList{configRow(), configRow()} << QString();
        QTest::newRow("min_app_version a number") << numberVersion << QString();
    }

    void aFailedLoadStopsStartUp()
    {
        QFETCH(RowList, rows);
        QFETCH(QString, message);
        ScriptedFactory factory;
        factory.configRows = rows;
        // Default settings are enough, because the scripted factory ignores them.
        const auto data = test::run(connectDataBackend(factory, BuildSettings{}));
        QVERIFY(!data.ok());
        if (!message.isEmpty())
            QCOMPARE(data.error().message, message);
        QCOMPARE(factory.dataRequests, 0);
        QCOMPARE(m_diag->lines.size(), 2);
        // The first line is a fixed opening followed by the error's own message. The second has to
        // be present, but its text is left open.
        QCOMPARE(m_diag->lines[0],
                 QStringLiteral("❌ فشل في تحميل الكونفيگ من الجدول الوسيط: ") + data.error().message);
        QVERIFY(!m_diag->lines[1].isEmpty());
    }

    void twoRowsIsTheMaybeSingleError()
    {
        ScriptedFactory factory;
        factory.configRows = {configRow(), configRow()};
        const auto data = test::run(connectDataBackend(factory, BuildSettings{}));
        QVERIFY(!data.ok());
        // Two matching rows are an error with a code of its own; neither row is picked over the
        // other.
        QCOMPARE(data.error().code, QString::fromLatin1(errc::SingleRow));
    }

    void aLoadedRowMakesTheDataClient()
    {
        ScriptedFactory factory;
        RowList rows{configRow()};
        // An empty flag is accepted by the parser, and this carries such a row through the whole
        // chain.
        rows[0].insert("force_update", QVariant());
        factory.configRows = rows;
        const auto data = test::run(connectDataBackend(factory, BuildSettings{}));
        QVERIFY(data.ok());
        // A successful result could still hold a null pointer, so the client itself is checked as
        // well.
        QVERIFY(*data);
        QCOMPARE(factory.dataRequests, 1);
        QCOMPARE(factory.dataConfig.url, QStringLiteral("local:default"));
        QCOMPARE(factory.dataConfig.anonKey, QStringLiteral("anon-key"));
        // The configuration client served its one query and is gone before the data client comes.
        QVERIFY(factory.configDestroyedBeforeData);
        // The exact list allows one line, which names the address and leaves out the anon key.
        QCOMPARE(m_diag->lines,
                 QStringList{QStringLiteral("✅ تم تحميل إعدادات Supabase من الجدول الوسيط: local:default")});
    }

    void sessionLabelIsTheHostsFirstLabel()
    {
        // The host is abcd.supabase.co, and its part before the first dot is abcd.
        QCOMPARE(sessionStorageLabel("https://abcd.supabase.co"), QStringLiteral("abcd"));
        // Text such as local:default or postgres: has a scheme but no host, so there is no first
        // label and "local" takes its place.
        QCOMPARE(sessionStorageLabel("local:default"), QStringLiteral("local"));
        QCOMPARE(sessionStorageLabel("postgres:"), QStringLiteral("local"));
    }

    // The settings file points Velto at velto-server: both clients of start-up are its client
    // then (a configuration row of a database migrated for the direct connection, "postgres:",
    // names that same server). A file that still names the database directly, or a server
    // reached in the clear from another machine, stops the start with a clear error instead of
    // trying the embedded store.
    void theSettingsFilePicksTheServer_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("remote");
        // What the start-up's error (the debug log's line) must say when it stops there.
        QTest::addColumn<QStringList>("says");
        // What the failure screen says when start-up stops there: in the merchant's words, never
        // the library's English.
        QTest::addColumn<QString>("reason");
        const QString unreadable =
            QStringLiteral("تعذر قراءة إعدادات الاتصال. أعد المحاولة أو تواصل مع الدعم.");
        // An empty reason means that the whole start is not tried for this row; the kind of
        // configuration client is checked alone.
        QTest::newRow("no file keys: the embedded store") << QString() << false << QStringList() << QString();
        // Plain http is accepted for the own machine. The client is made without contacting the
        // server, so the failure shows later, when the configuration is loaded.
        QTest::newRow("the server on this machine, nobody answers")
            << QStringLiteral("[config]\nurl=http://127.0.0.1:1\n") << true << QStringList()
            << QStringLiteral("تعذر الوصول إلى خادم البيانات. تحقق من الاتصال ثم أعد المحاولة.");
        QTest::newRow("the database named directly")
            << QStringLiteral("[config]\nurl=postgres:\n[postgres]\nconninfo=host=/nowhere dbname=velto\n")
            << false << QStringList{"velto-server", "https://"} << unreadable;
        QTest::newRow("http to another machine") << QStringLiteral("[config]\nurl=http://velto.example.iq\n")
                                                 << false << QStringList{"https://"} << unreadable;
        // With no texts listed, this row asks for a failure without fixing its wording; the
        // failure screen's text is still compared.
        QTest::newRow("a CA file without a certificate")
            << QStringLiteral("[config]\nurl=https://velto.example.iq\ncaFile=/nowhere/ca.pem\n") << false
            << QStringList() << unreadable;
    }
    void theSettingsFilePicksTheServer()
    {
        QFETCH(QString, ini);
        QFETCH(bool, remote);
        QFETCH(QStringList, says);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = writeSettings(dir, ini);
        QVERIFY(!path.isEmpty());
        BuildSettings settings = BuildSettings::load(path);
        // Set after loading, so that it replaces whatever the settings hold and an embedded store
        // stays inside the temporary directory.
        settings.dataFile = dir.filePath(QStringLiteral("velto.db"));
        test::FakePreferenceStore prefs;
        test::FakeClock clock;
        LocalBackendFactory factory(prefs, clock);
        auto config = factory.configBackend(settings);
        // The result is tested before its pointer is read. qobject_cast gives null for another
        // kind of client, so an embedded store counts as not remote.
        const bool isRemote = config.ok() && qobject_cast<remote::RemoteBackendClient*>(config->get());
        QCOMPARE(isRemote, remote);
        if (remote) {
            // Once the settings name a server, the address in the configuration row does not
            // change the kind of client: a direct database name and an https address both give the
            // remote one.
            for (const char* url : {"postgres:", "https://velto.example.iq"}) {
                auto data =
                    factory.dataBackend(AppConfig{QString::fromLatin1(url), QStringLiteral("k")}, settings);
                QVERIFY2(data.ok() && qobject_cast<remote::RemoteBackendClient*>(data->get()), url);
            }
        } else if (!settings.usesEmbeddedConfig()) {
            // Settings that ask for neither the embedded store nor a usable server must fail when
            // the configuration client is made, without falling back.
            QVERIFY(!config.ok());
            for (const QString& text : std::as_const(says))
                QVERIFY2(config.error().message.contains(text), qPrintable(config.error().message));
        }
        if (!reason.isEmpty()) {
            // Runs the whole chain with the same factory. For the server that does not answer,
            // this is where the error first appears, since making its client succeeded above.
            const auto started = test::run(connectDataBackend(factory, settings));
            QVERIFY(!started.ok());
            QCOMPARE(startupFailureReason(started.error()), reason);
        }
    }

    // The embedded store's configuration names the database directly: that is no data backend
    // any more.
    void aRowNamingTheDatabaseNeedsTheServer()
    {
        QTemporaryDir dir;
        BuildSettings settings;
        settings.dataFile = dir.filePath(QStringLiteral("velto.db"));
        test::FakePreferenceStore prefs;
        test::FakeClock clock;
        LocalBackendFactory factory(prefs, clock);
        // Asks for the data client directly, without a configuration client first, so the row's
        // address alone decides.
        const auto data =
            factory.dataBackend(AppConfig{QStringLiteral("postgres:"), QStringLiteral("k")}, settings);
        QVERIFY(!data.ok());
        // The error has to name velto-server, so that the log tells what is needed in place of the
        // direct connection.
        QVERIFY2(data.error().message.contains(QLatin1String("velto-server")),
                 qPrintable(data.error().message));
    }

    void aMissingRowIsToldAsSuch()
    {
        // No rows are set, so the table is empty. The error for a missing row keeps its own
        // message on the failure screen and is not replaced by the general text about unreadable
        // settings.
        ScriptedFactory factory;
        const auto data = test::run(connectDataBackend(factory, BuildSettings{}));
        QVERIFY(!data.ok());
        QCOMPARE(startupFailureReason(data.error()), appConfigMissingMessage);
    }

private:
    // Filled in init and emptied in cleanup. The tests that compare the exact number of lines
    // depend on starting without any from an earlier row.
    std::optional<test::DiagCapture> m_diag;
};

QTEST_GUILESS_MAIN(AppConfigTest)
#include "AppConfigTest.moc"
