#include "backend/local/LocalBackendClient.h"

#include "backend/ErrorCodes.h"
#include "backend/local/query/QueryEngine.h"
#include "backend/local/query/RowSecurity.h"
#include "backend/local/services/InternalSchema.h"
#include "backend/local/services/LocalAuth.h"
#include "backend/local/services/LocalFunctions.h"
#include "backend/local/services/OtpService.h"
#include "backend/local/services/Procedures.h"
#include "backend/local/services/RealtimeFeed.h"
#include "backend/local/store/Database.h"
#include "backend/local/store/Schema.h"
#include "core/Diagnostics.h"

#include <future>
#include <mutex>
#include <optional>

namespace velto::local {

namespace {

// A request of a session the store has ended (a delegate switched off), refused as the server
// refuses a token it no longer knows.
Error endedSession()
{
    return Error::of(errc::Unauthorized, QStringLiteral("the session is unknown or has run out"));
}

// Everything opening a store does to its file: open and migrate, bring the change capture up to
// date, name the public key in the configuration row. No state of a client is touched.
Status openStoreFile(Database& db, const QString& path, const QString& anonKey, const QByteArray& vfs = {})
{
    if (auto st = db.open(path, vfs); !st)
        return st;
    // The triggers follow the schema of this build; the configuration row names this store.
    Status st = installChangeCapture(db);
    if (st)
        st = ensureAppConfigRow(db, anonKey);
    if (!st)
        db.close();
    return st;
}

struct AheadOpening
{
    QString path;
    QString anonKey;
    std::future<std::unique_ptr<Database>> opened; // nothing when the opening failed
};

std::mutex aheadLock;
std::optional<AheadOpening> ahead;

// The store opened ahead for `path` and `anonKey`, once; nothing when none was, or it failed.
std::unique_ptr<Database> takeAhead(const QString& path, const QString& anonKey)
{
    std::optional<AheadOpening> taken;
    {
        const std::lock_guard<std::mutex> lock(aheadLock);
        if (!ahead)
            return nullptr;
        taken = std::move(ahead);
        ahead.reset();
    }
    std::unique_ptr<Database> db = taken->opened.get();
    if (taken->path != path || taken->anonKey != anonKey)
        return nullptr; // opened for another client: closed here
    return db;
}

} // namespace

void LocalBackendClient::openAhead(const QString& path, const QString& anonKey)
{
    const std::lock_guard<std::mutex> lock(aheadLock);
    if (ahead)
        return;
    ahead = AheadOpening{path, anonKey, std::async(std::launch::async, [path, anonKey] {
                             auto db = std::make_unique<Database>();
                             if (!openStoreFile(*db, path, anonKey))
                                 db.reset();
                             return db;
                         })};
}

struct LocalBackendClient::Impl
{
    Impl(LocalBackendClient* q, Options o, PreferenceStore& p, const Clock& c)
        : options(std::move(o)), prefs(p), clock(c),
          auth(db, prefs, clock,
               QStringLiteral("sb-") + options.storageLabel + QStringLiteral("-auth-token")),
          otp(db, clock), functions(db, otp, clock, [this] { return auth.caller(); }),
          feed(db, [q](const ChangePayload& change) { q->deliverVisible(change); })
    {
        auth.setPhoneProof([this](const QString& phone, const QString& proof) {
            return otp.claimVerification(phone, proof, SignUpProofLifetimeMs);
        });
    }

    // How long a verified phone may wait for its sign-up: the wizard's last page in between.
    static constexpr qint64 SignUpProofLifetimeMs = 30 * 60 * 1000;

    Options options;
    PreferenceStore& prefs;
    const Clock& clock;
    Database db;
    LocalAuth auth;
    OtpService otp;
    LocalFunctions functions;
    RealtimeFeed feed;
    std::unique_ptr<QueryEngine> engine;
    std::unique_ptr<Procedures> procedures;
};

LocalBackendClient::LocalBackendClient(Options options, PreferenceStore& prefs, const Clock& clock,
                                       QObject* parent)
    : BackendClient(parent), d(std::make_unique<Impl>(this, std::move(options), prefs, clock))
{}

LocalBackendClient::~LocalBackendClient()
{
    d->feed.stop();
    d->db.setCommitHook({});
}

Status LocalBackendClient::open()
{
    if (d->db.isOpen())
        return {};
    // Only the system's file layer opens ahead.
    std::unique_ptr<Database> opened =
        d->options.vfs.isEmpty() ? takeAhead(d->options.path, d->options.anonKey) : nullptr;
    if (opened) {
        d->db = std::move(*opened);
    } else if (Status st = openStoreFile(d->db, d->options.path, d->options.anonKey, d->options.vfs); !st) {
        return st;
    }
    d->engine = std::make_unique<QueryEngine>(d->db, d->clock, QueryEngine::Options{d->options.appKey});
    d->procedures = std::make_unique<Procedures>(d->db, *d->engine, d->clock, Schema::instance());
    d->auth.restore();
    d->db.setCommitHook([this] { d->feed.onLocalCommit(); });
    for (RealtimeChannel* ch : channels())
        if (ch->isSubscribed()) {
            d->feed.start();
            break;
        }
    return {};
}

QCoro::Task<Result<RowList>> LocalBackendClient::executeQuery(Query query)
{
    if (!d->engine)
        co_return storeNotOpen();
    const Caller caller = d->auth.caller();
    if (caller.ended)
        co_return endedSession();
    co_return d->engine->execute(query, caller);
}

QCoro::Task<Result<QVariant>> LocalBackendClient::rpc(const QString& name, const QVariantMap& params)
{
    if (!d->procedures)
        co_return storeNotOpen();
    // The session is looked up inside the transaction the procedure writes in (its own becomes a
    // savepoint): one lock and one snapshot for both, so a sign-out elsewhere cannot fall between
    // the check and the work, and the lookup starts no read of its own.
    Result<QVariant> reply = QVariant();
    if (Status st = d->db.transaction([&]() -> Status {
            const Caller caller = d->auth.caller();
            reply =
                caller.ended ? Result<QVariant>(endedSession()) : d->procedures->call(name, params, caller);
            return {};
        });
        !st)
        co_return st.error();
    // The account and its sessions are gone; so is the sign-in on this device.
    if (reply && name == QLatin1String("delete_user_account") &&
        reply->toMap().value(QStringLiteral("success")).toBool())
        d->auth.forgetSession();
    co_return reply;
}

AuthClient& LocalBackendClient::auth()
{
    return d->auth;
}

FunctionsClient& LocalBackendClient::functions()
{
    return d->functions;
}

Database& LocalBackendClient::database()
{
    return d->db;
}

void LocalBackendClient::setOtpDelivery(std::function<void(QString phone, QString code)> delivery)
{
    d->otp.setDelivery([delivery = std::move(delivery)](const QString& phone, const QString& code) {
        if (delivery)
            delivery(phone, code);
    });
}

const Clock& LocalBackendClient::clock() const
{
    return d->clock;
}

bool LocalBackendClient::realtimeActive() const
{
    return d->feed.isRunning();
}

void LocalBackendClient::channelSubscribed(RealtimeChannel*)
{
    if (d->db.isOpen())
        d->feed.start();
}

void LocalBackendClient::channelRemoved(RealtimeChannel*)
{
    for (RealtimeChannel* ch : channels())
        if (ch->isSubscribed())
            return;
    d->feed.stop();
}

void LocalBackendClient::deliverVisible(const ChangePayload& change)
{
    bool wanted = false;
    bool anySubscribed = false;
    for (RealtimeChannel* ch : channels()) {
        if (!ch->isSubscribed())
            continue;
        anySubscribed = true;
        for (const RealtimeChannel::Binding& b : ch->bindings())
            if (RealtimeChannel::matches(b, change))
                wanted = true;
    }
    if (!anySubscribed) {
        d->feed.stop();
        return;
    }
    if (!wanted)
        return;
    // Row security decides, as for a query: the row as it now is, or as it was for a delete.
    const TableDef* table = Schema::instance().table(change.table);
    const RowMap& row = change.type == ChangeEvent::Delete ? change.oldRow : change.newRow;
    const Caller caller = d->auth.caller();
    if (!table || !RowSecurity::canSeeRow(d->db, caller, *table, row))
        return;
    // Columns a query would hide from this caller (another account's profile details) stay
    // hidden in the change too.
    ChangePayload visible = change;
    visible.newRow = RowSecurity::maskColumns(d->db, caller, *table, change.newRow);
    visible.oldRow = RowSecurity::maskColumns(d->db, caller, *table, change.oldRow);
    deliverChange(visible);
}

} // namespace velto::local
