#include "support/SharedBackend.h"

#include "backend/local/store/Database.h"
#include "backend/postgres/PostgresBackendClient.h"

namespace velto::test {

bool SharedBackend::start(QString* why)
{
    if (m_kind == BackendKind::Embedded) {
        m_store = std::make_unique<StoreFixture>(StoreFixture::File);
        return true;
    }
    m_pg = PostgresDatabase::create(why);
    return m_pg != nullptr;
}

std::unique_ptr<BackendClient> SharedBackend::openClient(PreferenceStore& prefs)
{
    if (m_kind == BackendKind::Embedded)
        return m_store->openClient(prefs, m_store->clock);
    return std::make_unique<pg::PostgresBackendClient>(
        pg::PostgresBackendClient::Options{m_pg->clientConninfo()}, prefs);
}

qint64 SharedBackend::count(const QString& table)
{
    if (m_kind == BackendKind::Embedded)
        return m_store->rows(StoreFixture::from(table).select(QStringLiteral("id"))).size();
    return m_pg->value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(local::sqlIdentifier(table)))
        .toLongLong();
}

QString SharedBackend::valueOf(const QString& table, const QString& column, const QString& id)
{
    if (m_kind == BackendKind::Embedded) {
        const RowList rows =
            m_store->rows(StoreFixture::from(table).select(column).eq(QStringLiteral("id"), id));
        return rows.isEmpty() ? QString() : rows.first().text(column);
    }
    return m_pg->value(QStringLiteral("SELECT %1::text FROM %2 WHERE id::text = $1")
                           .arg(local::sqlIdentifier(column), local::sqlIdentifier(table)),
                       {id});
}

} // namespace velto::test
