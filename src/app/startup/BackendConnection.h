#pragma once

#include "app/startup/AppConfig.h"
#include "core/BuildSettings.h"
#include "core/Result.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace velto {
class BackendClient;
} // namespace velto

namespace velto::app {

// The address under which a configuration row names the embedded data backend.
inline constexpr auto embeddedDataBackendUrl = "local:default";

// Makes the two clients of start-up: the one-query client of the configuration backend and the
// data backend's client that every screen then uses.
class BackendFactory
{
public:
    virtual ~BackendFactory() = default;
    virtual Result<std::unique_ptr<BackendClient>> configBackend(const BuildSettings& settings) = 0;
    virtual Result<std::unique_ptr<BackendClient>> dataBackend(const AppConfig& config,
                                                               const BuildSettings& settings) = 0;
};

// The first label of the backend's host, which names the stored session
// ("sb-" + label + "-auth-token"), "velto" for https://velto.example.iq; "local" for the
// embedded store and for "postgres:", the database earlier versions reached directly.
QString sessionStorageLabel(const QString& backendUrl);

// Start-up steps 4 and 5: reads the configuration row and makes the data backend's client from
// it, writing the diagnostic lines of each outcome.
QCoro::Task<Result<std::unique_ptr<BackendClient>>> connectDataBackend(BackendFactory& factory,
                                                                       const BuildSettings& settings);

} // namespace velto::app
