/*
 * Sends each request of a shared test to the store that m_kind names: a StoreFixture on a file, or
 * a PostgreSQL database with a server process in front of it. start() has to succeed first,
 * because the other methods use m_store, m_pg or m_server without checking them. Clients go
 * through the backend's public interface, while the counting, reading, planting and trigger
 * methods reach the database behind them, so a test can compare what a client was told with what
 * is stored.
 */
#include "support/SharedBackend.h"

#include "backend/local/store/Database.h"
#include "backend/remote/RemoteBackendClient.h"

#include <QJsonDocument>

namespace velto::test {

bool SharedBackend::start(QString* why)
{
    if (m_kind == BackendKind::Embedded) {
        // On a file, because each client opened on an in-memory fixture would get a separate
        // store.
        m_store = std::make_unique<StoreFixture>(StoreFixture::File);
        return true;
    }
    // The database comes first, since the server is started with its conninfo. The members are
    // destroyed in reverse, so the server goes before the database it uses.
    m_pg = PostgresDatabase::create(why);
    if (!m_pg)
        return false;
    m_server = std::make_unique<ServerProcess>(m_pg->serverConninfo(), ServerProcess::roomySettings());
    return m_server->start(why);
}

std::unique_ptr<BackendClient> SharedBackend::openClient(PreferenceStore& prefs)
{
    if (m_kind == BackendKind::Embedded)
        return m_store->openClient(prefs, m_store->clock);
    auto client =
        remote::RemoteBackendClient::open(remote::RemoteBackendClient::Options{m_server->url()}, prefs);
    if (!client)
        qFatal("no client of the shared server: %s", qPrintable(client.error().toString()));
    return std::move(client).value();
}

std::unique_ptr<Shopkeeper> SharedBackend::newMerchant()
{
    // The serial is shared by the whole process, so numbering continues when the second backend
    // runs. The first merchant gets 1 padded to seven digits, "7710000001": ten digits, the length
    // provePhone keeps.
    static int serial = 0;
    auto keeper = std::make_unique<Shopkeeper>();
    keeper->client = openClient(keeper->prefs);
    keeper->account =
        signUpMerchant(*keeper->client, QStringLiteral("771%1").arg(++serial, 7, 10, QLatin1Char('0')));
    return keeper;
}

qint64 SharedBackend::count(const QString& table, const QString& key, const QString& value)
{
    if (m_kind == BackendKind::Embedded) {
        QueryBuilder q = StoreFixture::from(table).select(QStringLiteral("id"));
        if (!key.isEmpty())
            q.eq(key, value);
        return m_store->rows(q).size();
    }
    if (key.isEmpty())
        return m_pg->value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(local::sqlIdentifier(table)))
            .toLongLong();
    // Names cannot be bound as parameters, so they go through sqlIdentifier and only the value is
    // bound. The cast to text lets one string match a column of another type, such as a number.
    return m_pg
        ->value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2::text = $1")
                    .arg(local::sqlIdentifier(table), local::sqlIdentifier(key)),
                {value})
        .toLongLong();
}

QString SharedBackend::valueOf(const QString& table, const QString& column, const QString& value,
                               const QString& key)
{
    if (m_kind == BackendKind::Embedded) {
        const RowList rows = m_store->rows(StoreFixture::from(table).select(column).eq(key, value));
        if (rows.isEmpty())
            return {};
        // A JSON column as the server's text of it.
        const QVariant v = rows.first().value(column);
        if (v.metaType() == QMetaType::fromType<RowMap>())
            return QString::fromUtf8(
                QJsonDocument(v.value<RowMap>().toJson()).toJson(QJsonDocument::Compact));
        return rows.first().text(column);
    }
    return m_pg->value(
        QStringLiteral("SELECT %1::text FROM %2 WHERE %3::text = $1")
            .arg(local::sqlIdentifier(column), local::sqlIdentifier(table), local::sqlIdentifier(key)),
        {value});
}

QString SharedBackend::scalar(const QString& sql, const QStringList& params)
{
    if (m_kind == BackendKind::Postgres)
        return m_pg->value(sql, params);
    QVariantList values;
    for (const QString& p : params)
        values.append(p);
    const QVariant value = must(m_store->database().scalar(sql, values), "read the store");
    return value.isNull() ? QString() : value.toString();
}

bool SharedBackend::plant(const QString& sql, const QVariantList& params, QString* why)
{
    if (m_kind == BackendKind::Embedded) {
        const auto written = m_store->database().run(sql, params);
        if (!written && why)
            *why = written.error().toString();
        return written.ok();
    }
    // One session that sets the triggers aside: the values go in as literals, highest number first
    // so that $1 does not take the front of $10.
    QString statement = sql;
    // With "VALUES ($1, $2)" and the values O'Brien and null, $2 becomes NULL first, then $1
    // becomes 'O''Brien'. A number is quoted too, as '5', and PostgreSQL reads the literal in the
    // type of its column.
    for (qsizetype i = params.size(); i > 0; --i) {
        const QVariant& value = params.at(i - 1);
        QString literal = value.toString();
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        statement.replace(QLatin1Char('$') + QString::number(i),
                          value.isNull() ? QStringLiteral("NULL")
                                         : QLatin1Char('\'') + literal + QLatin1Char('\''));
    }
    // In the replica role ordinary triggers do not fire, and foreign keys are enforced by such
    // triggers, so a row may point at nothing. NOT NULL and CHECK constraints still apply.
    return m_pg->admin(QStringLiteral("SET session_replication_role = replica; ") + statement, why);
}

bool SharedBackend::addFailingTrigger(const QString& name, const QString& table, const QString& event,
                                      QString* why)
{
    if (m_kind == BackendKind::Embedded)
        return plant(
            QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(local::sqlIdentifier(name), event, local::sqlIdentifier(table)),
            {}, why);
    // A PostgreSQL trigger needs a function to call, so both are made under one name. The trigger
    // works per row, as on the embedded store: a statement that matches no row does not fail.
    return m_pg->admin(QStringLiteral("CREATE FUNCTION public.%1() RETURNS trigger LANGUAGE plpgsql AS "
                                      "$$BEGIN RAISE EXCEPTION 'refused'; END$$; CREATE TRIGGER %1 BEFORE %2 "
                                      "ON public.%3 FOR EACH ROW EXECUTE FUNCTION public.%1()")
                           .arg(local::sqlIdentifier(name), event, local::sqlIdentifier(table)),
                       why);
}

bool SharedBackend::dropFailingTrigger(const QString& name, const QString& table, QString* why)
{
    if (m_kind == BackendKind::Embedded)
        return plant(QStringLiteral("DROP TRIGGER %1").arg(local::sqlIdentifier(name)), {}, why);
    // The trigger goes first, because PostgreSQL refuses to drop a function that a trigger still
    // depends on. Its name is unique only within a table, hence the table here.
    return m_pg->admin(QStringLiteral("DROP TRIGGER %1 ON public.%2; DROP FUNCTION public.%1()")
                           .arg(local::sqlIdentifier(name), local::sqlIdentifier(table)),
                       why);
}

} // namespace velto::test
