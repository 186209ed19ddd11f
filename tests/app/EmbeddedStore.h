#pragma once

#include "backend/local/LocalBackendClient.h"
#include "common/AppContext.h"
#include "common/PasswordGate.h"
#include "core/Phone.h"
#include "support/FakePlatform.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <memory>

namespace velto::test {

// The embedded data backend on a temporary file with fakes for the device, and the accounts a
// test needs, created the way the application creates them.
struct EmbeddedStore
{
    static constexpr auto domain = "velto.app";

    QTemporaryDir dir;
    FakePreferenceStore prefs;
    FakeClock clock;
    FakeAppInfo appInfo;
    std::unique_ptr<local::LocalBackendClient> backend = openBackend(path(), prefs, clock);
    AppContext context{*backend, prefs, clock};

    EmbeddedStore();
    static std::unique_ptr<local::LocalBackendClient> openBackend(const QString& path, PreferenceStore& prefs,
                                                                  const Clock& clock);
    QString path() const { return dir.filePath(QStringLiteral("store.db")); }

    // Signs an account up, writes its profile row in `profileTable` and signs out again.
    // Returns the new user's id, empty on failure.
    QString addAccount(const QString& national, const QString& password, const QString& profileTable,
                       const QString& displayName = {});
    QString addMerchant(const QString& national, const QString& password, const QString& displayName = {})
    {
        return addAccount(national, password, QStringLiteral("users_full_profile"), displayName);
    }
    QString addPortalCustomer(const QString& national, const QString& password)
    {
        return addAccount(national, password, QStringLiteral("Customer_full_profile"));
    }
    // Signs in directly (no screen), so that row security lets the test's queries through.
    bool signIn(const QString& national, const QString& password);
};

} // namespace velto::test
