#include "app/startup/LocalBackendFactory.h"

#include "backend/local/LocalBackendClient.h"
#include "backend/local/services/InternalSchema.h"
#include "backend/remote/RemoteBackendClient.h"
#include "core/Phone.h"
#include "platform/DesktopNotifications.h"

#include <QThread>

namespace velto::app {

namespace {

using Options = local::LocalBackendClient::Options;

Result<std::unique_ptr<local::LocalBackendClient>> openLocal(Options options, PreferenceStore& prefs,
                                                             const Clock& clock)
{
    auto client = std::make_unique<local::LocalBackendClient>(std::move(options), prefs, clock);
    if (Status opened = client->open(); !opened)
        return opened.error();
    return client;
}

// Opening a store with these options does the same as opening it with those: same file, same key
// checked, same stored session, same key written to the configuration row.
bool sameOpening(const Options& a, const Options& b)
{
    return a.path == b.path && a.appKey == b.appKey && a.anonKey == b.anonKey &&
           a.storageLabel == b.storageLabel;
}

// The configuration query's client: the kept store seen through its interface, so the store
// outlives the query.
class ConfigurationClient : public BackendClient
{
public:
    explicit ConfigurationClient(local::LocalBackendClient& store) : m_store(store) {}

    QCoro::Task<Result<RowList>> executeQuery(Query query) override
    {
        return m_store.executeQuery(std::move(query));
    }
    QCoro::Task<Result<QVariant>> rpc(const QString& name, const QVariantMap& params) override
    {
        return m_store.rpc(name, params);
    }
    AuthClient& auth() override { return m_store.auth(); }
    FunctionsClient& functions() override { return m_store.functions(); }

private:
    local::LocalBackendClient& m_store;
};

// velto-server's client at `url` (https, or http on this machine).
Result<std::unique_ptr<BackendClient>> openRemote(const QString& url, const BuildSettings& settings,
                                                  PreferenceStore& prefs)
{
    remote::RemoteBackendClient::Options options;
    options.url = url;
    options.storageLabel = sessionStorageLabel(url);
    options.caFile = settings.caFile;
    auto client = remote::RemoteBackendClient::open(std::move(options), prefs);
    if (!client)
        return client.error();
    return std::unique_ptr<BackendClient>(std::move(*client));
}

bool namesServer(const QString& url)
{
    return url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

// The database itself, as the settings of an earlier version named it ("postgres:" with a
// [postgres] connection string) and as a database migrated then still names itself in its
// configuration row.
bool namesDatabase(const QString& url)
{
    return url.startsWith(QLatin1String("postgres:"));
}

Error databaseNotReached(const QString& url)
{
    return Error{
        QStringLiteral("backend"),
        QStringLiteral("%1 names the PostgreSQL server directly, which devices no longer reach: run "
                       "velto-server beside the database and set [config] url= in the settings file to "
                       "its https address (https://host[:port])")
            .arg(url),
        {}};
}

Error noRemoteClient(const QString& url)
{
    return Error{QStringLiteral("backend"),
                 QStringLiteral("there is no client for the backend at %1; the embedded store (%2) and "
                                "velto-server (https://host[:port]) are available")
                     .arg(url, QLatin1String(embeddedDataBackendUrl)),
                 {}};
}

} // namespace

LocalBackendFactory::LocalBackendFactory(PreferenceStore& prefs, const Clock& clock,
                                         DesktopNotifications* notifications)
    : m_prefs(prefs), m_clock(clock), m_notifications(notifications)
{}

LocalBackendFactory::~LocalBackendFactory() = default;

namespace {

// The options of the store a configuration query of these settings opens.
Options configOptions(const BuildSettings& settings)
{
    return Options{settings.resolvedDataFile(), settings.appKey, settings.configBackendKey,
                   sessionStorageLabel(settings.configBackendUrl)};
}

} // namespace

void LocalBackendFactory::openAhead(const BuildSettings& settings)
{
    if (!settings.usesEmbeddedConfig())
        return;
    // Qt takes the first thread that makes one of its objects for its main thread, and only the
    // main thread's objects pass the application's event filters (the input direction, the
    // navigator's back button). The opening makes some (its file) and could come first, before
    // the application object: this thread is named first.
    QThread::currentThread();
    const Options options = configOptions(settings);
    local::prepareChangeCapture();
    local::LocalBackendClient::openAhead(options.path, options.anonKey);
}

Result<std::unique_ptr<BackendClient>> LocalBackendFactory::configBackend(const BuildSettings& settings)
{
    if (namesDatabase(settings.configBackendUrl))
        return databaseNotReached(settings.configBackendUrl);
    if (namesServer(settings.configBackendUrl))
        return openRemote(settings.configBackendUrl, settings, m_prefs);
    if (!settings.usesEmbeddedConfig())
        return noRemoteClient(settings.configBackendUrl);
    Options options = configOptions(settings);
    if (m_configClient || !m_opened || !sameOpening(options, m_openedOptions)) {
        auto opened = openLocal(options, m_prefs, m_clock);
        if (!opened)
            return opened.error();
        if (m_configClient) // an earlier query's client still uses the kept store
            return std::unique_ptr<BackendClient>(std::move(*opened));
        m_opened = std::move(*opened);
        m_openedOptions = std::move(options);
    }
    auto client = std::make_unique<ConfigurationClient>(*m_opened);
    m_configClient = client.get();
    return std::unique_ptr<BackendClient>(std::move(client));
}

Result<std::unique_ptr<BackendClient>> LocalBackendFactory::dataBackend(const AppConfig& config,
                                                                        const BuildSettings& settings)
{
    if (namesServer(config.url))
        return openRemote(config.url, settings, m_prefs);
    // The row of a database migrated for devices that reached it directly: its data is the
    // server's that answered the row.
    if (namesDatabase(config.url))
        return namesServer(settings.configBackendUrl)
                   ? openRemote(settings.configBackendUrl, settings, m_prefs)
                   : databaseNotReached(config.url);
    if (config.url != QLatin1String(embeddedDataBackendUrl))
        return noRemoteClient(config.url);
    Options options{settings.resolvedDataFile(), settings.appKey, config.anonKey,
                    sessionStorageLabel(config.url)};
    std::unique_ptr<local::LocalBackendClient> client;
    if (m_opened && !m_configClient && sameOpening(options, m_openedOptions)) {
        client = std::move(m_opened);
    } else {
        if (!m_configClient)
            m_opened.reset();
        auto opened = openLocal(std::move(options), m_prefs, m_clock);
        if (!opened)
            return opened.error();
        client = std::move(*opened);
    }
    if (m_notifications)
        client->setOtpDelivery([notifications = m_notifications](const QString& phone, const QString& code) {
            notifyOtpCode(*notifications, phone, code);
        });
    return std::unique_ptr<BackendClient>(std::move(client));
}

void notifyOtpCode(DesktopNotifications& notifications, const QString& phone, const QString& code)
{
    notifications.notify(QStringLiteral("رمز التحقق"),
                         QStringLiteral("رمز التحقق لرقم %1 هو: %2").arg(phoneForDisplay(phone), code));
}

} // namespace velto::app
