/*
 * Opens the local backend over `store.db` in a temporary directory and fills it with accounts
 * through its own auth and query calls. The in-class initialisers in the header call
 * `openBackend`, so the directory, preferences and clock have to be declared before the backend,
 * and the backend before the context that refers to it. `addAccount` leaves nobody signed in, so
 * `signIn` follows it where a test queries as that user.
 */
#include "EmbeddedStore.h"

#include "support/Await.h"

namespace velto::test {

std::unique_ptr<local::LocalBackendClient> EmbeddedStore::openBackend(const QString& path, PreferenceStore& prefs,
                                                                     const Clock& clock)
{
    local::LocalBackendClient::Options options;
    options.path = path;
    options.appKey = BuildSettings{}.appKey;
    options.anonKey = BuildSettings{}.configBackendKey;
    auto backend = std::make_unique<local::LocalBackendClient>(options, prefs, clock);
    // A failed open is only logged and the pointer is still returned non-null, because the
    // context's initialiser dereferences it at once.
    const Status opened = backend->open();
    if (!opened)
        qWarning("embedded store: %s", qPrintable(opened.error().toString()));
    return backend;
}

EmbeddedStore::EmbeddedStore()
{
    context.appInfo = &appInfo;
}

QString EmbeddedStore::addAccount(const QString& national, const QString& password,
                                  const QString& profileTable, const QString& displayName)
{
    // `7709876543` becomes `+9647709876543` before the login e-mail is derived; `signIn` has to
    // build it the same way to reach the account.
    const QString phone = QStringLiteral("+964") + national;
    const QString email = phoneToLoginEmail(phone, QString::fromLatin1(domain));
    auto user = run(backend->auth().signUp(email, password));
    if (!user) {
        qWarning("signUp: %s", qPrintable(user.error().toString()));
        return {};
    }
    // The profile row carries the auth user's id, which ties it to the account just signed up.
    RowMap profile{{QStringLiteral("id"), user->id},
                   {QStringLiteral("email"), email},
                   {QStringLiteral("phone"), phone},
                   {QStringLiteral("display_name"), displayName},
                   {QStringLiteral("password_hash"), passwordDigest(password)},
                   {QStringLiteral("onesignal_player_id"), user->id}};
    auto inserted = run(backend->from(profileTable).insert(profile).execute());
    if (!inserted)
        qWarning("profile: %s", qPrintable(inserted.error().toString()));
    (void)run(backend->auth().signOut());
    // The store keeps its session in the device's preferences; a test starts from a clean device.
    (void)prefs.clear();
    // When the profile insert fails the id is empty, though the sign-out and the clearing above
    // have still run.
    return inserted ? user->id : QString();
}

bool EmbeddedStore::signIn(const QString& national, const QString& password)
{
    const QString email = phoneToLoginEmail(QStringLiteral("+964") + national, QString::fromLatin1(domain));
    return run(backend->auth().signInWithPassword(email, password)).ok();
}

} // namespace velto::test
