#pragma once

#include "core/Result.h"

namespace velto::local {

class Database;
class Schema;

// Names of the store's own tables (never reachable by client queries).
namespace internal {
inline constexpr auto AuthUsers = "auth_users";
inline constexpr auto AuthSessions = "auth_sessions";
inline constexpr auto Changes = "realtime_changes";
inline constexpr auto OtpCodes = "otp_codes";
inline constexpr auto Notices = "function_notices";
inline constexpr auto Deletions = "account_deletions";
inline constexpr auto Meta = "store_meta";
} // namespace internal

// The default public key named by the configuration row until the client's options say otherwise.
inline constexpr auto DefaultAnonKey = "velto-local-anon";
inline constexpr auto LocalBackendUrl = "local:default";

void defineInternalTables(Schema& schema);

// (Re)creates the change-capture triggers of every public table when the schema they were made
// from differs from the current one, so a later column change is captured without a new step.
Status installChangeCapture(Database& db);

// Writes the change capture's statements and their signature, the same for every store of this
// build, on a thread of their own: an opening of the store started beside it parses the file's
// schema meanwhile, and then only compares. Once per process; the process waits for the thread
// before it ends.
void prepareChangeCapture();

// Makes sure the configuration row ("velto", "production") exists and names this store with
// `anonKey`. Does nothing while the configuration table is not part of the schema.
Status ensureAppConfigRow(Database& db, const QString& anonKey);

} // namespace velto::local
